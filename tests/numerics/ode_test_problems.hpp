#pragma once
// Initial-value problems with closed-form solutions for the integrator tests.

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "numerics/ode_solver.hpp"

namespace ode_test {

struct problem {
  std::string name;
  int n;
  double t0;
  double t1;
  std::function<void(double, std::span<const double>, std::span<double>)> rhs;
  std::function<std::vector<double>(double)> exact;
};

inline problem decay(double t1) {
  return {t1 > 0 ? "decay_forward" : "decay_backward", 1, 0.0, t1,
          [](double, std::span<const double> y, std::span<double> yp) { yp[0] = -y[0]; },
          [](double t) { return std::vector<double>{std::exp(-t)}; }};
}

// y1' = y2, y2' = -y1 from (1, 0): cos t, -sin t; over ten periods.
inline problem oscillator() {
  return {"oscillator", 2, 0.0, 20.0 * std::numbers::pi,
          [](double, std::span<const double> y, std::span<double> yp) {
            yp[0] = y[1];
            yp[1] = -y[0];
          },
          [](double t) { return std::vector<double>{std::cos(t), -std::sin(t)}; }};
}

inline problem cosine() {
  return {"cosine", 1, 0.0, 10.0, [](double t, std::span<const double>, std::span<double> yp) { yp[0] = std::cos(t); },
          [](double t) { return std::vector<double>{std::sin(t)}; }};
}

// y = t^4: a quadrature problem that a fifth-order formula integrates exactly.
inline problem quartic() {
  return {"quartic", 1, 0.0, 2.0, [](double t, std::span<const double>, std::span<double> yp) { yp[0] = 4.0 * t * t * t; },
          [](double t) { return std::vector<double>{t * t * t * t}; }};
}

inline std::vector<problem> closed_form_problems() {
  return {decay(5.0), decay(-5.0), oscillator(), cosine(), quartic()};
}

// Largest error relative to the mixed tolerance scale max(1, |y|).
inline double scaled_error(std::span<const double> y, std::span<const double> exact) {
  double e = 0.0;
  for (std::size_t i = 0; i < y.size(); ++i) e = std::max(e, std::abs(y[i] - exact[i]) / std::max(1.0, std::abs(exact[i])));
  return e;
}

// A right-hand side that counts its calls.
struct counted {
  ode_rhs f;
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  ode_rhs operator()() const {
    return [f = f, calls = calls](double t, std::span<const double> y, std::span<double> yp) {
      ++*calls;
      f(t, y, yp);
    };
  }
};

}  // namespace ode_test
