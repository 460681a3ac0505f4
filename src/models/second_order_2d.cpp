/*
 * Adapts the shared second-order pair routines and kernel cores to wave vectors in the plane.
 * Construction goes through setup, and the precalculated and direct paths both hand over to the
 * pair routines. The kernels share one helper that reduces three vectors to the q values and
 * scalar products the cores take.
 */
#include "models/second_order_2d.hpp"

#include <cmath>

second_order_2d::second_order_2d(const grid& sim, std::span<const complex> b0_in, bool precalc) {
  setup(sim, b0_in, precalc, sim.ny >= 2);
}

// 2.7 s counts as 2 here, while the one-dimensional class rounds it to 3, so the two must not be
// merged without changing results.
void second_order_2d::precalculate() {
  // Elapsed seconds truncated toward zero.
  precalculate_pairs([](double s) { return static_cast<long long>(s); });
}

void second_order_2d::superharmonic_direct(std::span<const complex> b, std::span<complex> s, std::span<complex> m) {
  superharmonic_pairs(b, s, m);
}

void second_order_2d::subharmonic_direct(std::span<const complex> b, std::span<complex> d) { subharmonic_pairs(b, d); }

double second_order_2d::dispersion_q(double kx, double ky) const {
  const double k = std::sqrt(kx * kx + ky * ky);
  return h > 0.0 ? k * std::tanh(h * k) : k;
}

// With all y components zero, sqrt(kx * kx) is |kx| and the scalar products become plain products,
// so the cores receive the same arguments as in one dimension. The order q0, q1, q2, then 01, 02,
// 12 must match the cores.
template <class Core>
double second_order_2d::with_vectors(Core core, double k0x, double k0y, double k1x, double k1y, double k2x,
                                     double k2y) const {
  return core(dispersion_q(k0x, k0y), dispersion_q(k1x, k1y), dispersion_q(k2x, k2y), k0x * k1x + k0y * k1y,
              k0x * k2x + k0y * k2y, k1x * k2x + k1y * k2y);
}

double second_order_2d::kernel_a1(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const {
  return with_vectors(core_a1, k0x, k0y, k1x, k1y, k2x, k2y);
}

double second_order_2d::kernel_a2(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const {
  return with_vectors(core_a2, k0x, k0y, k1x, k1y, k2x, k2y);
}

double second_order_2d::kernel_a3(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const {
  return with_vectors(core_a3, k0x, k0y, k1x, k1y, k2x, k2y);
}

double second_order_2d::kernel_v1(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const {
  return with_vectors(core_v1, k0x, k0y, k1x, k1y, k2x, k2y);
}

double second_order_2d::kernel_v3(double k0x, double k0y, double k1x, double k1y, double k2x, double k2y) const {
  return with_vectors(core_v3, k0x, k0y, k1x, k1y, k2x, k2y);
}
