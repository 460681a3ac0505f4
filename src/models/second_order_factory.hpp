#pragma once
// The second-order interaction coefficients of a grid's dimension.

#include <memory>
#include <span>

#include "models/second_order.hpp"
#include "numerics/complex.hpp"

// second_order_1d or second_order_2d for the free waves b0 (nx, ny) on the
// simulation grid; precalc as for their constructors.
std::unique_ptr<second_order> make_second_order(const grid& sim, std::span<const complex> b0,
                                                bool precalc);
