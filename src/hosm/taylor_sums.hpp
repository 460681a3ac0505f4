#pragma once
// The Taylor sums of one order of the HOSM vertical-velocity recursions.
//
// The potential of order m at the free surface z = eta follows from the
// vertical derivatives at z = 0 of the potentials of lower orders. With
// d[n-1] the derivative fields, n = 1..m (D_n of the potential of order
// m-n+1 at every extended-grid point), the sums are
//
//   w    = sum_{n=1..m} eta^(n-1)/(n-1)! d[n-1]       (vertical velocity of order m)
//   next = -sum_{n=1..m} eta^n/n! d[n-1]              (potential of order m+1 at z = 0)
//
// w may be d[0] itself (it is read before it is written at each point; for
// m = 1 it is then left as it is). next may be null when no next order is
// wanted. inv_fact holds 1/n!, n = 0..m. Powers of eta by repeated
// multiplication. The fields are otherwise distinct arrays.

#include <cstddef>
#include <cstdint>

#include "numerics/vector_clones.hpp"

void taylor_sums(std::int32_t m, std::size_t points, const double* eta, const double* const* d,
                 const double* inv_fact, double* w, double* next);

// The sums at point i, for the loops that form them together with other
// terms. Order is m as a compile-time constant (0: m at run time), so the
// loop over n unrolls; next is formed when WithNext.
template <std::int32_t Order, bool WithNext>
inline void taylor_sums_at(std::int32_t m, std::size_t i, double eta, const double* const* d,
                           const double* inv_fact, double& w, double& next) {
  const std::int32_t mm = Order > 0 ? Order : m;
  double p = eta;  // eta^(n-1) for the w term of n = 2, ...
  double acc_w = d[0][i];
  double acc_phi = 0.0;
  if constexpr (WithNext) acc_phi = -(eta * d[0][i]);
  for (std::int32_t n = 2; n <= mm; ++n) {
    acc_w += (p * inv_fact[n - 1]) * d[n - 1][i];
    p *= eta;
    if constexpr (WithNext) acc_phi -= (p * inv_fact[n]) * d[n - 1][i];
  }
  w = acc_w;
  if constexpr (WithNext) next = acc_phi;
}
