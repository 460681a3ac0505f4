#include "hosm/taylor_sums.hpp"

namespace {

// One pass over the points. Order is a compile-time m for the common orders
// so the loop over the points vectorises; the fields do not overlap across
// points (w may be d[0], at the same point), which the loop asserts to the
// compiler instead of testing it at run time.
template <std::int32_t Order, bool WithW, bool WithNext>
KEPLI_VECTOR_CLONES void taylor_pass(std::int32_t m_runtime, std::size_t ne, const double* eta,
                                     const double* const* d, const double* inv_fact, double* w,
                                     double* next) {
#pragma GCC ivdep
  for (std::size_t i = 0; i < ne; ++i) {
    double wi, ni;
    taylor_sums_at<Order, WithNext>(m_runtime, i, eta[i], d, inv_fact, wi, ni);
    if constexpr (WithW) w[i] = wi;
    if constexpr (WithNext) next[i] = ni;
  }
}

template <std::int32_t Order>
void taylor_order(std::int32_t m, std::size_t ne, const double* eta, const double* const* d,
                  const double* inv_fact, double* w, double* next) {
  // Order 1 in place: w is d[0] already, only the next potential is new.
  if (m == 1 && w == d[0]) {
    if (next) taylor_pass<Order, false, true>(m, ne, eta, d, inv_fact, w, next);
    return;
  }
  if (next)
    taylor_pass<Order, true, true>(m, ne, eta, d, inv_fact, w, next);
  else
    taylor_pass<Order, true, false>(m, ne, eta, d, inv_fact, w, next);
}

}  // namespace

void taylor_sums(std::int32_t m, std::size_t ne, const double* eta, const double* const* d,
                 const double* inv_fact, double* w, double* next) {
  switch (m) {
    case 1: return taylor_order<1>(m, ne, eta, d, inv_fact, w, next);
    case 2: return taylor_order<2>(m, ne, eta, d, inv_fact, w, next);
    case 3: return taylor_order<3>(m, ne, eta, d, inv_fact, w, next);
    case 4: return taylor_order<4>(m, ne, eta, d, inv_fact, w, next);
    case 5: return taylor_order<5>(m, ne, eta, d, inv_fact, w, next);
    case 6: return taylor_order<6>(m, ne, eta, d, inv_fact, w, next);
    case 7: return taylor_order<7>(m, ne, eta, d, inv_fact, w, next);
    case 8: return taylor_order<8>(m, ne, eta, d, inv_fact, w, next);
    default: return taylor_order<0>(m, ne, eta, d, inv_fact, w, next);
  }
}
