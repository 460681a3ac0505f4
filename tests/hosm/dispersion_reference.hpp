#pragma once
// Linear dispersion to rounding, for checks of the wavenumbers, weights and
// group velocities of the variable-depth and wavemaker code.

#include <cmath>

namespace hosm_test {

// k with omega^2 = g k tanh(k h), by bisection to rounding.
inline double exact_k(double omega, double h, double g) {
  double lo = 0.0, hi = omega * omega / g + omega / std::sqrt(g * h) + 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (g * mid * std::tanh(mid * h) < omega * omega ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Group velocity of the waves of wavenumber k and angular frequency omega
// over the depth h.
inline double group_velocity(double omega, double k, double h) {
  return 0.5 * omega / k * (1.0 + 2.0 * k * h / std::sinh(2.0 * k * h));
}

}  // namespace hosm_test
