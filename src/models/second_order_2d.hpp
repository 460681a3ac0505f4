#pragma once
// Second-order interaction coefficients on a two-dimensional grid: wave
// vectors (kx, ky) = (mx dkx, my dky), pairs of points of the wavenumber
// plane, scalar products of wave vectors in the kernels.
//
// Points of the zero row and the zero column take part; the mean mode and,
// for even counts, the Nyquist column and row do not. A grid of one row
// forms no pair.

#include <span>

#include "models/second_order.hpp"
#include "numerics/complex.hpp"

class second_order_2d final : public second_order {
 public:
  // b0: initial free-wave amplitudes (nx, ny); its nonzero entries choose the
  // interacting points. precalc: the owner will call precalculate.
  second_order_2d(const grid& sim, std::span<const complex> b0, bool precalc);

  void precalculate() override;
  void superharmonic_direct(std::span<const complex> b, std::span<complex> s, std::span<complex> m) override;
  void subharmonic_direct(std::span<const complex> b, std::span<complex> d) override;

  // q(k) = |k| tanh(|k| h), |k| over infinite depth.
  double dispersion_q(double kx, double ky) const;
  // Kernels of wave vectors k0, k1, k2 (dimensionless, g = 1).
  double kernel_a1(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const;
  double kernel_a2(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const;
  double kernel_a3(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const;
  double kernel_v1(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const;
  double kernel_v3(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const;

 private:
  // Calls core with q0, q1, q2 and the three scalar products.
  template <class Core>
  double with_vectors(Core core, double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const;
};
