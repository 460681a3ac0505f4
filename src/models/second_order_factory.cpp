/*
 * Picks the coefficient class from ndim: 1 gives the one-dimensional class, any other value the
 * two-dimensional one, owned by the caller.
 */
#include "models/second_order_factory.hpp"

#include "models/second_order_1d.hpp"
#include "models/second_order_2d.hpp"

std::unique_ptr<second_order> make_second_order(const grid& sim, std::span<const complex> b0,
                                                bool precalc) {
  if (sim.ndim == 1) return std::make_unique<second_order_1d>(sim, b0, precalc);
  return std::make_unique<second_order_2d>(sim, b0, precalc);
}
