/*
 * Computes the vertical velocity at the free surface order by order over a varying bed, in one of
 * two formulations whose tables the constructor builds. Each recursion takes derivatives at z = 0
 * of the potentials known so far, has taylor_sums combine them into the order's velocity, and
 * transforms the resulting surface value into the potential of the next order. The first
 * formulation also solves for a bottom-mode spectrum per potential; the second replaces the odd
 * derivatives by a blended operator. The steps share work arrays, so orders must run upwards and a
 * helper's input must not lie in an array it uses as scratch.
 */
#include "hosm/hosm_vardepth.hpp"

#include <algorithm>
#include <cmath>

#include "hosm/hosm_module_state.hpp"
#include "hosm/taylor_sums.hpp"

namespace {

// out = g in, a real multiplier of each complex value.
void scale(const std::vector<double>& g, const complex* in, complex* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = g[i] * in[i];
}
// out += g in.
void add_scaled(const std::vector<double>& g, const complex* in, complex* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] += g[i] * in[i];
}
// out = i g in: (re, im) -> (-g im, g re).
void scale_i(const std::vector<double>& g, const complex* in, complex* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = complex(-(g[i] * in[i].imag()), g[i] * in[i].real());
}

std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i] * b[i];
  return r;
}

}  // namespace

hosm_vardepth::hosm_vardepth(const grid& ext, const hosm_module_state& state, std::int32_t order,
                             std::int32_t mb)
    : formulation_(state.hosm_vardepth),
      order_(std::max<std::int32_t>(order, 1)),
      ne_(std::size_t(ext.n)),
      nh_(std::size_t(ext.nxh * ext.ny)),
      k_(state.hosm_k_abs) {
  const std::size_t M = std::size_t(order_);
  inv_fact_.resize(M + 1);
  double fac = 1.0;
  for (std::size_t n = 0; n <= M; ++n) {
    if (n > 0) fac *= double(n);
    inv_fact_[n] = 1.0 / fac;
  }
  spec_ = fftw_array<complex>(nh_);
  spec2_ = fftw_array<complex>(nh_);
  // Holds the potentials of orders 2 to M; order 1 is the caller's psih_ext. One slot is kept for
  // M = 1 so that the array is not empty.
  phih_ = fftw_array<complex>((M > 1 ? M - 1 : 1) * nh_);
  // Holds the derivatives n = 2 to M; the first derivative is written straight into the caller's
  // velocity field.
  dw_ = fftw_array<double>((M > 1 ? M - 1 : 1) * ne_);
  phi_next_ = fftw_array<double>(ne_);
  acc_ = fftw_array<double>(ne_);
  field_ = fftw_array<double>(ne_);
  dw_fields_.resize(M);

  // |k|^n by repeated multiplication.
  std::vector<std::vector<double>> kn(M + 1);
  kn[0].assign(nh_, 1.0);
  for (std::size_t n = 1; n <= M; ++n) kn[n] = product(kn[n - 1], k_);

  if (formulation_ == 1) {
    tanh_ = state.hosm_tanh_kh;
    sech_ = state.hosm_sech_kh;
    delta_.resize(ne_);
    // Positive where the bed rises above the reference level: h0 = 20 and h = 15 give 5.
    for (std::size_t i = 0; i < ne_; ++i) delta_[i] = -(state.hosm_depth_ext[i] - state.hosm_h0);
    surface_dz_.resize(M);
    bottom_dz_.resize(M);
    for (std::size_t n = 1; n <= M; ++n) {
      surface_dz_[n - 1] = n % 2 == 1 ? product(tanh_, kn[n]) : kn[n];
      // Entries for even n stay empty because sinh(k z) has no even derivative at z = 0, so
      // readers must test the parity of n first.
      if (n % 2 == 1) bottom_dz_[n - 1] = product(sech_, kn[n]);
    }
    bh_ = fftw_array<complex>(M * nh_);
    prepare_bed_terms(mb);
  } else {
    dz2_.resize(M);
    // For odd n one power of k is left out, since the operator supplies the factor k tanh(k h)
    // itself: n = 3 stores k^2, which over constant depth becomes k^3 tanh(k h).
    for (std::size_t n = 1; n <= M; ++n) dz2_[n - 1] = n % 2 == 1 ? kn[n - 1] : kn[n];
    // Profiles of one reference depth side by side: max, ref, min.
    const auto& c = state.hosm_vardepth2_coef;
    for (std::size_t j = 0; j < 3; ++j) {
      // The state lists min, ref, max, so the index runs backwards: j = 0 takes arrays 2, 5 and 8,
      // the three that belong to the greatest depth.
      over_k_[j] = c[2 - j];
      factor_[j] = c[5 - j];
      w_[j] = c[8 - j];
    }
    ux_ = fftw_array<double>(ne_);
    input_ = fftw_array<complex>(nh_);
  }
}

void hosm_vardepth::prepare_bed_terms(std::int32_t mb) {
  mb_ = mb;
  const std::size_t n = std::size_t(std::max<std::int32_t>(mb, 0));
  bed_a_.assign(n + 1, {});
  bed_c_.assign(n + 1, {});
  delta_pow_.assign(n + 1, {});
  // Without bed terms no storage for b_m is allocated, and hosm_vardepth1_terms then returns a
  // zero spectrum because its loop does not run.
  if (n == 0) return;
  std::vector<double> kn(nh_, 1.0), dm(ne_, 1.0);
  double fac = 1.0;
  for (std::size_t m = 1; m <= n; ++m) {
    kn = product(kn, k_);
    // Both powers and the factorial grow by one factor per pass, so delta = 2 at m = 3 stores 8/6.
    // Index 0 of the tables stays empty, which lets the index equal the order.
    dm = product(dm, delta_);
    fac *= double(m);
    if (m % 2 == 1) bed_a_[m] = product(sech_, kn);
    bed_c_[m] = kn;
    if (m % 2 == 1)
      for (std::size_t p = 0; p < nh_; ++p) bed_c_[m][p] = -(tanh_[p] * kn[p]);
    delta_pow_[m].resize(ne_);
    for (std::size_t i = 0; i < ne_; ++i) delta_pow_[m][i] = dm[i] / fac;
  }
  bterm_ = fftw_array<complex>(n * nh_);
}

void hosm_vardepth::hosm_vardepth1_terms(fft_layer& fft, std::span<const complex> ah, std::span<complex> bh) {
  // The result is cleared before ah is read, so the two spans must not overlap.
  std::fill(bh.begin(), bh.end(), complex(0.0, 0.0));
  const std::size_t mb = std::size_t(std::max<std::int32_t>(mb_, 0));
  double* acc = acc_.data();
  double* c = field_.data();
  // Each b_m needs the earlier ones, hence the ascending order. For m = 3 the sum takes A with
  // delta^3/6, b_2 with delta and b_1 with delta^2/2; for m = 2 there is no A term, only b_1 with
  // delta.
  for (std::size_t m = 1; m <= mb; ++m) {
    // The bed condition's terms of order m in delta, summed in physical
    // space: one forward transform per order.
    std::fill(acc, acc + ne_, 0.0);
    auto add_term = [&](const std::vector<double>& g, const complex* from, const std::vector<double>& dpow) {
      // The factor i of the bed condition's multipliers is applied here, which lets the tables
      // stay real. The product goes to spec_ because the backward transform destroys its input.
      scale_i(g, from, spec_.data(), nh_);
      fft.backward_ext_destroying({spec_.data(), nh_}, {c, ne_});
      for (std::size_t i = 0; i < ne_; ++i) acc[i] += dpow[i] * c[i];
    };
    if (m % 2 == 1) add_term(bed_a_[m], ah.data(), delta_pow_[m]);
    for (std::size_t j = 1; j < m; ++j) add_term(bed_c_[j], bterm_.data() + (m - j - 1) * nh_, delta_pow_[j]);
    complex* b = bterm_.data() + (m - 1) * nh_;
    fft.forward_ext({acc, ne_}, {spec2_.data(), nh_});
    for (std::size_t p = 0; p < nh_; ++p) {
      b[p] = complex(-spec2_[p].imag(), spec2_[p].real());  // times i
      bh[p] += b[p];
    }
  }
}

void hosm_vardepth::vertical_velocity_vardepth1(fft_layer& fft, std::span<const double> eta_ext,
                                                std::span<const complex> psih_ext, std::int32_t M,
                                                std::span<double> w_order) {
  const std::size_t ne = ne_, nh = nh_;
  // The bottom modes of order 1 must exist before the loop; those of order m + 1 are added at the
  // end of pass m.
  hosm_vardepth1_terms(fft, psih_ext, {bh_.data(), nh});
  for (std::int32_t m = 1; m <= M; ++m) {
    const bool last = m == M;
    double* w = w_order.data() + std::size_t(m - 1) * ne;
    for (std::int32_t n = 1; n <= m; ++n) {
      // The orders of derivative and potential add up to m + 1: at m = 3, n = 1, 2, 3 read the
      // potentials of order 3, 2, 1.
      const std::int32_t src = m - n + 1;  // D_n of the potential of order src
      const complex* a = src == 1 ? psih_ext.data() : phih_.data() + std::size_t(src - 2) * nh;
      const complex* b = bh_.data() + std::size_t(src - 1) * nh;
      double* dw = n == 1 ? w : dw_.data() + std::size_t(n - 2) * ne;
      dw_fields_[std::size_t(n - 1)] = dw;
      // D_n of the whole potential, surface and bottom modes; the bottom
      // modes' even derivatives vanish at z = 0.
      scale(surface_dz_[std::size_t(n - 1)], a, spec_.data(), nh);
      if (n % 2 == 1) add_scaled(bottom_dz_[std::size_t(n - 1)], b, spec_.data(), nh);
      fft.backward_ext_destroying({spec_.data(), nh}, {dw, ne});
    }
    // phi = psi on z = eta holds for the whole potential, so the next order's
    // surface value takes the same derivatives as the vertical velocity.
    taylor_sums(m, ne, eta_ext.data(), dw_fields_.data(), inv_fact_.data(), w, last ? nullptr : phi_next_.data());
    // The last order needs no successor, which saves its transforms and keeps the writes within
    // the M - 1 slots of phih_ and the M slots of bh_.
    if (!last) {
      complex* next = phih_.data() + std::size_t(m - 1) * nh;
      fft.forward_ext({phi_next_.data(), ne}, {next, nh});
      hosm_vardepth1_terms(fft, {next, nh}, {bh_.data() + std::size_t(m) * nh, nh});
    }
  }
}

void hosm_vardepth::hosm_vardepth2_terms(fft_layer& fft, std::span<const complex> dh, std::span<double> dz) {
  const std::size_t ne = ne_, nh = nh_;
  double* ux = ux_.data();
  double* acc = acc_.data();
  double* p = field_.data();
  // u_x, then sum_j w_j T_j(u_x) with T_j(u_x) = F^-1(i tanh(k h_j) F(u)).
  scale_i(k_, dh.data(), spec_.data(), nh);
  fft.backward_ext_destroying({spec_.data(), nh}, {ux, ne});
  std::fill(acc, acc + ne, 0.0);
  // T_j(u_x) is formed from tanh(k h_j) directly, as the k of the derivative cancels the 1/k in
  // T_j. dh is read again on each pass, so it must not be spec_, which each backward transform
  // destroys.
  for (std::size_t j = 0; j < 3; ++j) {
    scale_i(factor_[j], dh.data(), spec_.data(), nh);
    fft.backward_ext_destroying({spec_.data(), nh}, {p, ne});
    const double* wj = w_[j].data();
    for (std::size_t i = 0; i < ne; ++i) acc[i] += wj[i] * p[i];
  }
  // The spectrum of s = 1/2 (sum_j w_j T_j(u_x) + sum_j T_j(w_j u_x)): the
  // second sum is formed in wavenumber space.
  complex* s = spec2_.data();
  fft.forward_ext({acc, ne}, {s, nh});
  for (std::size_t q = 0; q < nh; ++q) s[q] *= 0.5;
  for (std::size_t j = 0; j < 3; ++j) {
    const double* wj = w_[j].data();
    // Here the weight comes before the multiplier, the reverse of the first sum; ux must therefore
    // survive until this loop ends. With one weight equal to 1 and the others 0, both halves agree
    // and the operator reduces to k tanh(k h_j).
    for (std::size_t i = 0; i < ne; ++i) p[i] = wj[i] * ux[i];
    fft.forward_ext({p, ne}, {spec_.data(), nh});
    const double* tj = over_k_[j].data();
    for (std::size_t q = 0; q < nh; ++q) s[q] += (0.5 * tj[q]) * spec_[q];
  }
  // dz = -d/dx s.
  for (std::size_t q = 0; q < nh; ++q) s[q] = complex(k_[q] * s[q].imag(), -(k_[q] * s[q].real()));
  // The factor k is zero for the mean mode, so the result has zero mean over the grid.
  fft.backward_ext_destroying({s, nh}, dz);
}

void hosm_vardepth::vertical_velocity_vardepth2(fft_layer& fft, std::span<const double> eta_ext,
                                                std::span<const complex> psih_ext, std::int32_t M,
                                                std::span<double> w_order) {
  const std::size_t ne = ne_, nh = nh_;
  for (std::int32_t m = 1; m <= M; ++m) {
    const bool last = m == M;
    double* w = w_order.data() + std::size_t(m - 1) * ne;
    for (std::int32_t n = 1; n <= m; ++n) {
      const std::int32_t src = m - n + 1;  // D_n of the potential of order src
      const complex* a = src == 1 ? psih_ext.data() : phih_.data() + std::size_t(src - 2) * nh;
      double* d = n == 1 ? w : dw_.data() + std::size_t(n - 2) * ne;
      dw_fields_[std::size_t(n - 1)] = d;
      // The operator works in spec_ and spec2_; its input has an array of its own.
      scale(dz2_[std::size_t(n - 1)], a, input_.data(), nh);
      // Odd derivatives go through the blended operator; even ones are plain powers of k,
      // independent of depth, and need a single backward transform.
      if (n % 2 == 1)
        hosm_vardepth2_terms(fft, {input_.data(), nh}, {d, ne});
      else
        fft.backward_ext_destroying({input_.data(), nh}, {d, ne});
    }
    taylor_sums(m, ne, eta_ext.data(), dw_fields_.data(), inv_fact_.data(), w, last ? nullptr : phi_next_.data());
    // The potential of order m + 1 goes to slot m - 1, where the next pass reads it as src - 2.
    if (!last) fft.forward_ext({phi_next_.data(), ne}, {phih_.data() + std::size_t(m - 1) * nh, nh});
  }
}
