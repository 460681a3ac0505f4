#include "hosm/taylor_sums.hpp"

namespace {

// Order is a compile-time m for the common orders so the loop over the
// points vectorises.
template <std::int32_t Order>
void taylor_pass(std::int32_t m_runtime, std::size_t ne, const double* eta, const double* const* d,
                 const double* inv_fact, double* w, double* next) {
  const std::int32_t m = Order > 0 ? Order : m_runtime;
  for (std::size_t i = 0; i < ne; ++i) {
    const double e = eta[i];
    double p = e;  // eta^(n-1) for the w term of n = 2, ...
    double acc_w = d[0][i];
    double acc_phi = -(e * d[0][i]);
    for (std::int32_t n = 2; n <= m; ++n) {
      acc_w += (p * inv_fact[n - 1]) * d[n - 1][i];
      p *= e;
      acc_phi -= (p * inv_fact[n]) * d[n - 1][i];
    }
    w[i] = acc_w;
    if (next) next[i] = acc_phi;
  }
}

}  // namespace

void taylor_sums(std::int32_t m, std::size_t ne, const double* eta, const double* const* d,
                 const double* inv_fact, double* w, double* next) {
  switch (m) {
    case 1: return taylor_pass<1>(m, ne, eta, d, inv_fact, w, next);
    case 2: return taylor_pass<2>(m, ne, eta, d, inv_fact, w, next);
    case 3: return taylor_pass<3>(m, ne, eta, d, inv_fact, w, next);
    case 4: return taylor_pass<4>(m, ne, eta, d, inv_fact, w, next);
    case 5: return taylor_pass<5>(m, ne, eta, d, inv_fact, w, next);
    case 6: return taylor_pass<6>(m, ne, eta, d, inv_fact, w, next);
    case 7: return taylor_pass<7>(m, ne, eta, d, inv_fact, w, next);
    case 8: return taylor_pass<8>(m, ne, eta, d, inv_fact, w, next);
    default: return taylor_pass<0>(m, ne, eta, d, inv_fact, w, next);
  }
}
