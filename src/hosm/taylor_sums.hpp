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
// w may be d[0] itself (it is read before it is written at each point).
// next may be null when no next order is wanted. inv_fact holds 1/n!,
// n = 0..m. Powers of eta by repeated multiplication.

#include <cstddef>
#include <cstdint>

void taylor_sums(std::int32_t m, std::size_t points, const double* eta, const double* const* d,
                 const double* inv_fact, double* w, double* next);
