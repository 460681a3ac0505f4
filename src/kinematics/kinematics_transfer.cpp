// Vertical transfer of a harmonic field (the velocity potential or its time
// derivative) between the free surface and a horizontal level z, by the
// order-M expansion of the high-order spectral method.
//
// Near the level the field is a sum of modal fields P_1..P_M, each given by
// its values on the level and continued vertically like a free linear wave:
// the l-th height derivative of a mode of wavenumber |k| at the level is the
// mode times |k|^l T for odd l and |k|^l for even l, T = tanh(|k| (z + h))
// (1 over infinite depth). On a surface z + d the field is the Taylor series
// sum_m sum_l d^l/l! Dz^l P_m truncated at total order M; carrying a surface
// field down to the level solves that series for the modal fields order by
// order.

#include <cmath>

#include "kinematics/kinematics.hpp"
#include "numerics/complex.hpp"

namespace {

// The height-derivative multiplier of order l from K = |k|^l.
void derivative_spectrum(const std::vector<double>& K, std::span<const double> T, int l,
                         std::span<const complex> S, std::vector<complex>& out) {
  out.resize(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    const double g = l % 2 == 1 ? K[i] * T[i] : K[i];
    out[i] = complex(g * S[i].real(), g * S[i].imag());
  }
}

// target += sign * (x^l R) / l!, point by point (the product before the
// division, x^l by repeated multiplication).
void add_taylor_term(std::vector<double>& target, std::span<const double> x, int l, const std::vector<double>& R,
                     double sign) {
  double fac = 1.0;
  for (int i = 2; i <= l; ++i) fac *= double(i);
  for (std::size_t i = 0; i < target.size(); ++i) {
    double p = 1.0;
    for (int j = 0; j < l; ++j) p *= x[i];
    target[i] += sign * ((p * R[i]) / fac);
  }
}

void times_k(std::vector<double>& K, const std::vector<double>& k) {
  for (std::size_t i = 0; i < K.size(); ++i) K[i] *= k[i];
}

}  // namespace

std::vector<double> kinematics::modal_potentials(std::span<const double> eta_e, std::span<const complex> psih_e,
                                                 std::int32_t count) const {
  const std::size_t ne = eta_e.size();
  const int n = count;
  std::vector<double> W(ne * std::size_t(std::max(n, 0)), 0.0);
  std::vector<std::vector<complex>> S(std::size_t(std::max(n, 1)));
  S[0].assign(psih_e.begin(), psih_e.end());
  std::vector<complex> spec;
  std::vector<double> K, V, Wj(ne);
  for (int j = 1; j <= n; ++j) {
    K = k_ext_;
    V.assign(ne, 0.0);
    std::fill(Wj.begin(), Wj.end(), 0.0);
    for (int l = 1; l <= j; ++l) {
      if (l >= 2) times_k(K, k_ext_);
      derivative_spectrum(K, tanh_kh_ext_, l, S[std::size_t(j - l)], spec);
      const std::vector<double> R = fft_.backward_ext(spec);
      // eta^(l-1)/(l-1)! R, and -eta^l/l! R for the next modal potential
      add_taylor_term(Wj, eta_e, l - 1, R, 1.0);
      if (j < n) add_taylor_term(V, eta_e, l, R, -1.0);
    }
    std::copy(Wj.begin(), Wj.end(), W.begin() + std::ptrdiff_t(std::size_t(j - 1) * ne));
    if (j < n) S[std::size_t(j)] = fft_.forward_ext(V);
  }
  return W;
}

std::vector<double> kinematics::transfer_to_level(std::span<const double> field, std::span<const double> d,
                                                  std::span<const double> depth_factor, std::int32_t order) const {
  const std::size_t ne = field.size();
  const int M = order;
  std::vector<std::vector<double>> P(std::size_t(std::max(M, 1)), std::vector<double>(ne, 0.0));
  std::vector<std::vector<complex>> S(std::size_t(std::max(M, 1)));
  P[0].assign(field.begin(), field.end());
  std::vector<complex> spec;
  std::vector<double> K;
  for (int j = 2; j <= M; ++j) {
    K = k_ext_;
    S[std::size_t(j - 2)] = fft_.forward_ext(P[std::size_t(j - 2)]);  // S_(j-1)
    for (int l = 1; l <= j - 1; ++l) {
      if (l >= 2) times_k(K, k_ext_);
      derivative_spectrum(K, depth_factor, l, S[std::size_t(j - l - 1)], spec);  // S_(j-l)
      add_taylor_term(P[std::size_t(j - 1)], d, l, fft_.backward_ext(spec), -1.0);
    }
  }
  std::vector<double> result(ne, 0.0);
  for (int m = 0; m < M; ++m)
    for (std::size_t i = 0; i < ne; ++i) result[i] += P[std::size_t(m)][i];
  if (M < 1) result.assign(field.begin(), field.end());
  fft_.dealias_ext(result);
  return result;
}

std::vector<double> kinematics::transfer_between_levels(std::span<const double> field, std::span<const double> a,
                                                        std::span<const double> b,
                                                        std::span<const double> depth_factor,
                                                        std::int32_t order) const {
  const std::size_t ne = field.size();
  const int M = std::max(order, 1);
  std::vector<std::vector<double>> P(static_cast<std::size_t>(M), std::vector<double>(ne, 0.0));
  std::vector<std::vector<double>> D(static_cast<std::size_t>(M));  // D_l = Dz^l P_(m-l), kept from the previous order
  std::vector<std::vector<complex>> S(static_cast<std::size_t>(M));
  P[0].assign(field.begin(), field.end());
  std::vector<double> result(ne, 0.0), Q;
  std::vector<complex> spec;
  std::vector<double> K;
  for (int m = 1; m <= M; ++m) {
    K = k_ext_;
    // The part of total order m of the series on z + b.
    Q = P[std::size_t(m - 1)];
    for (int l = 1; l <= m - 1; ++l) add_taylor_term(Q, b, l, D[std::size_t(l - 1)], 1.0);
    for (std::size_t i = 0; i < ne; ++i) result[i] += Q[i];
    if (m == M) break;
    S[std::size_t(m - 1)] = fft_.forward_ext(P[std::size_t(m - 1)]);  // S_m
    for (int l = 1; l <= m; ++l) {
      if (l >= 2) times_k(K, k_ext_);
      derivative_spectrum(K, depth_factor, l, S[std::size_t(m - l)], spec);  // S_(m+1-l)
      D[std::size_t(l - 1)] = fft_.backward_ext(spec);
      add_taylor_term(P[std::size_t(m)], a, l, D[std::size_t(l - 1)], -1.0);
    }
  }
  fft_.dealias_ext(result);
  return result;
}

std::vector<double> kinematics::potential_at_level(std::span<const double> surface_values,
                                                   std::span<const double> eta_e, double z, std::int32_t order,
                                                   std::int32_t nsteps) const {
  const std::size_t ne = eta_e.size();
  std::vector<double> d(ne), T;
  if (z == 0.0) {
    d.assign(eta_e.begin(), eta_e.end());
    T = tanh_kh_ext_;
  } else {
    for (std::size_t i = 0; i < ne; ++i) d[i] = eta_e[i] - z;
    if (h_ > 0.0) {
      T.resize(k_ext_.size());
      for (std::size_t i = 0; i < T.size(); ++i) T[i] = std::tanh(k_ext_[i] * (z + h_));
    } else {
      T = tanh_kh_ext_;
    }
  }
  std::vector<double> phi;
  if (nsteps == 1) {
    phi = transfer_to_level(surface_values, d, T, order);
  } else {
    // Through the surfaces z + (1 - w/N) d, w = 1..N-1, scaled copies of the
    // free surface that approach the level, then down to the level.
    phi.assign(surface_values.begin(), surface_values.end());
    double a = 1.0;
    std::vector<double> A(ne), B(ne);
    for (std::int32_t w = 1; w <= nsteps - 1; ++w) {
      const double bw = 1.0 - double(w) / double(nsteps);
      for (std::size_t i = 0; i < ne; ++i) {
        A[i] = a * d[i];
        B[i] = bw * d[i];
      }
      phi = transfer_between_levels(phi, A, B, T, order);
      a = bw;
    }
    for (std::size_t i = 0; i < ne; ++i) A[i] = a * d[i];
    phi = transfer_to_level(phi, A, T, order);
  }
  return fft_.restrict_to_grid(phi);
}
