/*
 * Adapts the shared second-order pair routines and kernel cores to signed wavenumbers on one axis.
 * Construction goes through setup, and the precalculated and direct paths both hand over to the
 * pair routines. Each kernel turns its three wavenumbers into three q values and three pairwise
 * products, which is all the cores receive.
 */
#include "models/second_order_1d.hpp"

#include <cmath>

second_order_1d::second_order_1d(const grid& sim, std::span<const complex> b0_in, bool precalc) {
  setup(sim, b0_in, precalc, true);
}

// Halves round away from zero, so 2.5 s counts as 3.
void second_order_1d::precalculate() {
  // Elapsed seconds rounded to the nearest whole second.
  precalculate_pairs([](double s) { return std::llround(s); });
}

void second_order_1d::superharmonic_direct(std::span<const complex> b, std::span<complex> s, std::span<complex> m) {
  superharmonic_pairs(b, s, m);
}

void second_order_1d::subharmonic_direct(std::span<const complex> b, std::span<complex> d) { subharmonic_pairs(b, d); }

// Even in k, so the direction of a wave reaches the cores only through the products: k1 = 2 and k2
// = -3 give k1 k2 = -6.
double second_order_1d::dispersion_q(double k) const { return h > 0.0 ? std::abs(k) * std::tanh(h * std::abs(k)) : std::abs(k); }

double second_order_1d::kernel_a1(double k0, double k1, double k2) const {
  return core_a1(dispersion_q(k0), dispersion_q(k1), dispersion_q(k2), k0 * k1, k0 * k2, k1 * k2);
}

double second_order_1d::kernel_a2(double k0, double k1, double k2) const {
  return core_a2(dispersion_q(k0), dispersion_q(k1), dispersion_q(k2), k0 * k1, k0 * k2, k1 * k2);
}

double second_order_1d::kernel_a3(double k0, double k1, double k2) const {
  return core_a3(dispersion_q(k0), dispersion_q(k1), dispersion_q(k2), k0 * k1, k0 * k2, k1 * k2);
}

double second_order_1d::kernel_v1(double k0, double k1, double k2) const {
  return core_v1(dispersion_q(k0), dispersion_q(k1), dispersion_q(k2), k0 * k1, k0 * k2, k1 * k2);
}

double second_order_1d::kernel_v3(double k0, double k1, double k2) const {
  return core_v3(dispersion_q(k0), dispersion_q(k1), dispersion_q(k2), k0 * k1, k0 * k2, k1 * k2);
}
