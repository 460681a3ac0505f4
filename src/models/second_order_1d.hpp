#pragma once
// Second-order interaction coefficients on a one-dimensional grid (ny = 1):
// signed wavenumbers kx = m dkx, pairs of modes m1, m2 of the x axis.
//
// Pairs whose sum or difference mode falls outside the modes that interact
// (second_order::mode_axis) are left out; the sum pair of a mode with itself
// is taken once with halved coefficients, and every difference pair appears
// twice, once with each component conjugated.

#include <span>

#include "models/second_order.hpp"
#include "numerics/complex.hpp"

class second_order_1d final : public second_order {
 public:
  // b0: initial free-wave amplitudes (nx, 1); its nonzero entries choose the
  // interacting modes. precalc: the owner will call precalculate.
  second_order_1d(const grid& sim, std::span<const complex> b0, bool precalc);

  void precalculate() override;
  void superharmonic_direct(std::span<const complex> b, std::span<complex> s, std::span<complex> m) override;
  void subharmonic_direct(std::span<const complex> b, std::span<complex> d) override;

  // q(k) = |k| tanh(|k| h), |k| over infinite depth.
  double dispersion_q(double k) const;
  // Kernels of signed wavenumbers (dimensionless, g = 1).
  double kernel_a1(double k0, double k1, double k2) const;
  double kernel_a2(double k0, double k1, double k2) const;
  double kernel_a3(double k0, double k1, double k2) const;
  double kernel_v1(double k0, double k1, double k2) const;
  double kernel_v3(double k0, double k1, double k2) const;
};
