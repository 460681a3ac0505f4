/*
 * Tests values up to the first NaN or infinity; an empty span passes.
 */
#include "numerics/ode_solver.hpp"

#include <algorithm>
#include <cmath>

namespace ode_detail {

bool all_finite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace ode_detail
