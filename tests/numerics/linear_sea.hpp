#pragma once
// A linear sea on a one-dimensional grid for the integrator tests: the
// state eta then psi evolves by eta_t = k tanh(kh) psi (in the spectrum),
// psi_t = -g eta, whose free modes a cos(kx - wt) with w^2 = g k tanh(kh)
// are exact solutions. It holds an FFT layer of its grid, which its
// right-hand side uses and an integrator's filter may share.

#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"
#include "numerics/ode_solver.hpp"

namespace linear_sea_test {

struct mode {
  double a;  // amplitude
  int j;     // wavenumber index: k = j dkx
};

class linear_sea {
 public:
  // nx points over a domain of length lx, depth h (h <= 0: deep water).
  linear_sea(std::int64_t nx, double lx, double h, double g = 9.81)
      : grid_(nx, 1, std::numbers::pi * static_cast<double>(nx) / lx, 0.0, 1, 1, g, h),
        fft_(std::make_shared<fft_layer>(nx, 1, nx, 1)) {
    const std::vector<double> k = grid_.get_k();
    const std::vector<double> tk = grid_.get_tanh_kh();
    dtn_ = std::make_shared<std::vector<double>>(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) (*dtn_)[i] = k[i] * tk[i];
  }

  const grid& sim() const { return grid_; }
  fft_layer& fft() const { return *fft_; }
  std::size_t n() const { return static_cast<std::size_t>(grid_.n); }
  double omega(int j) const {
    const double k = j * grid_.dkx;
    return std::sqrt(grid_.g * k * (grid_.h > 0 ? std::tanh(k * grid_.h) : 1.0));
  }

  ode_rhs rhs() const {
    auto dtn = dtn_;
    auto fft = fft_;
    const std::size_t n = this->n();
    const double g = grid_.g;
    auto spec = std::make_shared<std::vector<complex>>(dtn->size());
    return [dtn, fft, n, g, spec](double, std::span<const double> y, std::span<double> yp) {
      fft->forward(y.subspan(n, n), *spec);
      for (std::size_t i = 0; i < spec->size(); ++i) (*spec)[i] *= (*dtn)[i];
      fft->backward(*spec, yp.first(n));
      for (std::size_t i = 0; i < n; ++i) yp[n + i] = -g * y[i];
    };
  }

  // The exact state (eta, psi) of a sum of progressive free modes at t.
  std::vector<double> state(std::span<const mode> modes, double t) const {
    std::vector<double> y(2 * n(), 0.0);
    for (const mode& m : modes) {
      const double k = m.j * grid_.dkx, w = omega(m.j);
      for (std::size_t i = 0; i < n(); ++i) {
        const double phase = k * static_cast<double>(i) * grid_.dx - w * t;
        y[i] += m.a * std::cos(phase);
        y[n() + i] += grid_.g * m.a / w * std::sin(phase);
      }
    }
    return y;
  }
  // Its time derivative (eta_t, psi_t).
  std::vector<double> derivative(std::span<const mode> modes, double t) const {
    std::vector<double> yp(2 * n(), 0.0);
    for (const mode& m : modes) {
      const double k = m.j * grid_.dkx, w = omega(m.j);
      for (std::size_t i = 0; i < n(); ++i) {
        const double phase = k * static_cast<double>(i) * grid_.dx - w * t;
        yp[i] += m.a * w * std::sin(phase);
        yp[n() + i] += -grid_.g * m.a * std::cos(phase);
      }
    }
    return yp;
  }

 private:
  grid grid_;
  std::shared_ptr<fft_layer> fft_;
  std::shared_ptr<std::vector<double>> dtn_;
};

}  // namespace linear_sea_test
