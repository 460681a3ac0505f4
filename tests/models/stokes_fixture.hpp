#pragma once
// Test fixtures for the Stokes wave: sums of the per-order terms, and the
// residuals of the exact free-surface conditions of a wave truncated at
// order N,
//   kinematic: eta_t + phi_x eta_x + phi_y eta_y - phi_z = 0       at z = eta
//   dynamic:   phi_t + |grad phi|^2 / 2 + g eta = Bernoulli constant at z = eta,
// with the spatial derivatives taken by eighth-order central differences of
// the theory's own eta and phi (independent of how the theory forms them),
// the time derivatives from eta_t and phi_t. The dynamic residual is taken
// less its mean over one wavelength (the Bernoulli constant). Residuals are
// made dimensionless by sqrt(g / k) (kinematic) and g / k (dynamic), scales
// free of the amplitude, so that a truncation error of order eps^(N+1)
// falls by 2^(N+1) when the steepness halves.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "models/stokes.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"

namespace stokes_test {

// The transforms of a Stokes model and its kinematics: the simulation grid
// serves as their extended grid.
inline fft_layer layer_on(const grid& sim) { return fft_layer(sim.nx, sim.ny, sim.nx, sim.ny); }

// The wave parameters of a "Stokes" run and its grid: 2 N + 1 points over
// one wavelength in each direction, so that every harmonic of the order-N
// wave is a grid mode (harmonic j at the half-spectrum column j, and in two
// dimensions the row j).
struct stokes_run {
  double AC, KCX, KCY, h;
  int order;
  bool two_d;

  grid sim(double g) const {
    const std::int64_t n = 2 * order + 1;
    return two_d ? grid(n, n, 0.5 * n * KCX, 0.5 * n * KCY, 1, 1, g, h) : grid(n, 1, 0.5 * n * KCX, 0.0, 1, 1, g, h);
  }
  // Half-spectrum index of harmonic j (nxh = order + 1).
  std::size_t harmonic_bin(int j) const { return std::size_t(j + (two_d ? j * (order + 1) : 0)); }
};

inline double sum(const stokes::terms& t) { return t[0] + t[1] + t[2] + t[3] + t[4]; }

// Eighth-order central difference of f at u with step d.
template <class F>
double derivative(F f, double u, double d) {
  static constexpr double c[4] = {4.0 / 5.0, -1.0 / 5.0, 4.0 / 105.0, -1.0 / 280.0};
  double r = 0.0;
  for (int m = 1; m <= 4; ++m) r += c[m - 1] * (f(u + m * d) - f(u - m * d));
  return r / d;
}

struct residuals {
  double kinematic = 0.0;
  double dynamic = 0.0;
};

// Largest residuals over `samples` points spread over one wavelength along
// the direction of propagation, at time t.
inline residuals surface_residuals(const stokes& s, int N, double t = 0.37, int samples = 48) {
  const double d = 0.01 / s.k;
  const double ux = s.kx / s.k, uy = s.ky / s.k;
  std::vector<double> kin(samples), dyn(samples);
  for (int m = 0; m < samples; ++m) {
    const double along = (2.0 * std::numbers::pi * m / samples + 0.1) / s.k;
    const double x = along * ux, y = along * uy;
    const double eta = sum(s.eta(t, x, y, N));
    const double eta_x = derivative([&](double u) { return sum(s.eta(t, u, y, N)); }, x, d);
    const double eta_y = derivative([&](double u) { return sum(s.eta(t, x, u, N)); }, y, d);
    const double phi_x = derivative([&](double u) { return sum(s.phi(t, u, y, eta, N)); }, x, d);
    const double phi_y = derivative([&](double u) { return sum(s.phi(t, x, u, eta, N)); }, y, d);
    const double phi_z = derivative([&](double u) { return sum(s.phi(t, x, y, u, N)); }, eta, d);
    kin[m] = sum(s.eta_t(t, x, y, N)) + phi_x * eta_x + phi_y * eta_y - phi_z;
    dyn[m] = sum(s.phi_t(t, x, y, eta, N)) + 0.5 * (phi_x * phi_x + phi_y * phi_y + phi_z * phi_z) + s.g * eta;
  }
  double mean = 0.0;
  for (double v : dyn) mean += v / samples;
  residuals r;
  for (int m = 0; m < samples; ++m) {
    r.kinematic = std::max(r.kinematic, std::abs(kin[m]) / std::sqrt(s.g / s.k));
    r.dynamic = std::max(r.dynamic, std::abs(dyn[m] - mean) / (s.g / s.k));
  }
  return r;
}

}  // namespace stokes_test
