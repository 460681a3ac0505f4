#include "hosm/hosm_rhs.hpp"

#include "models/integer_power.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "hosm/taylor_sums.hpp"

namespace {

using scaling = fft_layer::point_count_scaling;

// out = g * in for a real multiplier g of each complex value (both parts).
KEPLI_VECTOR_CLONES void scale_spectrum(const double* __restrict g, const complex* in, complex* out,
                                        std::size_t count) {
  const double* __restrict a = reinterpret_cast<const double*>(in);
  double* __restrict b = reinterpret_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    b[2 * i] = g[i] * a[2 * i];
    b[2 * i + 1] = g[i] * a[2 * i + 1];
  }
}

// scale_spectrum of a spectrum that an unscaled forward transform left, so
// still to be divided by the point count as ByReciprocal and s say
// (fft_layer::point_count_scaling): out = g * (in divided), each part the
// same two IEEE operations as the scaled transform's division followed by
// scale_spectrum, without a pass of its own for the division.
template <bool ByReciprocal>
KEPLI_VECTOR_CLONES void scale_unscaled_spectrum(const double* __restrict g, const complex* in, complex* out,
                                                 std::size_t count, double s) {
  const double* __restrict a = reinterpret_cast<const double*>(in);
  double* __restrict b = reinterpret_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    b[2 * i] = g[i] * scaling::apply<ByReciprocal>(a[2 * i], s);
    b[2 * i + 1] = g[i] * scaling::apply<ByReciprocal>(a[2 * i + 1], s);
  }
}

// The same in place.
template <bool ByReciprocal>
KEPLI_VECTOR_CLONES void scale_unscaled_spectrum_in_place(const double* __restrict g, complex* in_out,
                                                          std::size_t count, double s) {
  double* __restrict b = reinterpret_cast<double*>(in_out);
  for (std::size_t i = 0; i < count; ++i) {
    b[2 * i] = g[i] * scaling::apply<ByReciprocal>(b[2 * i], s);
    b[2 * i + 1] = g[i] * scaling::apply<ByReciprocal>(b[2 * i + 1], s);
  }
}

// out = i k in: (re, im) -> (-k im, k re).
KEPLI_VECTOR_CLONES void derivative_spectrum(const double* __restrict k, const complex* in, complex* out,
                                             std::size_t count) {
  const double* __restrict a = reinterpret_cast<const double*>(in);
  double* __restrict b = reinterpret_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    const double re = a[2 * i], im = a[2 * i + 1];
    b[2 * i] = -(k[i] * im);
    b[2 * i + 1] = k[i] * re;
  }
}

// scale_spectrum and derivative_spectrum of count entries that are zero,
// which are not read: the multiplier times +0 as the full forms give it
// (with its sign, or a NaN of an infinite multiplier).
KEPLI_VECTOR_CLONES void scale_zero_spectrum(const double* __restrict g, complex* out, std::size_t count) {
  double* __restrict b = reinterpret_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    b[2 * i] = g[i] * 0.0;
    b[2 * i + 1] = g[i] * 0.0;
  }
}
KEPLI_VECTOR_CLONES void derivative_zero_spectrum(const double* __restrict k, complex* out,
                                                  std::size_t count) {
  double* __restrict b = reinterpret_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    b[2 * i] = -(k[i] * 0.0);
    b[2 * i + 1] = k[i] * 0.0;
  }
}

// derivative_spectrum and derivative_zero_spectrum with one k for all entries.
KEPLI_VECTOR_CLONES void derivative_spectrum_uniform(double k, const complex* in, complex* out,
                                                     std::size_t count) {
  const double* __restrict a = reinterpret_cast<const double*>(in);
  double* __restrict b = reinterpret_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    const double re = a[2 * i], im = a[2 * i + 1];
    b[2 * i] = -(k * im);
    b[2 * i + 1] = k * re;
  }
}
KEPLI_VECTOR_CLONES void derivative_zero_spectrum_uniform(double k, complex* out, std::size_t count) {
  double* __restrict b = reinterpret_cast<double*>(out);
  const double re = -(k * 0.0), im = k * 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    b[2 * i] = re;
    b[2 * i + 1] = im;
  }
}

// A pass over a padded spectrum, row by row: on_filled(q, first, count) on
// the entries of row q that the padding fills, on_zero(q, first, count) on
// the zeros after them (first: the flat index). The padding's zeros are most
// of the extended spectrum; the pass then reads only the multiplier there.
// With WholeZeros the zeros of consecutive rows go to on_zero at once (q:
// the row of the first), for passes that do not work row by row.
template <bool WholeZeros, class Filled, class Zero>
void padded_pass(const std::vector<std::size_t>& filled, std::size_t row_length, Filled on_filled,
                 Zero on_zero) {
  std::size_t first = 0, zero_row = 0, zero_first = 0, zero_count = 0;
  for (std::size_t q = 0; q < filled.size(); ++q) {
    const std::size_t count = filled[q];
    if (count > 0) {
      if (zero_count > 0) on_zero(zero_row, zero_first, zero_count);
      zero_count = 0;
      on_filled(q, first, count);
    }
    if (count < row_length) {
      if (zero_count == 0) {
        zero_row = q;
        zero_first = first + count;
      }
      zero_count += row_length - count;
      if (!WholeZeros) {
        on_zero(zero_row, zero_first, zero_count);
        zero_count = 0;
      }
    }
    first += row_length;
  }
  if (zero_count > 0) on_zero(zero_row, zero_first, zero_count);
}

// Row of the extended half spectrum that holds row q of the simulation one.
std::size_t ext_row(int q, int ny, int ny_ext) {
  const int nyh = ny / 2 + 1;
  return std::size_t(q < nyh ? q : ny_ext - ny + q);
}

}  // namespace

hosm_rhs::hosm_rhs(const grid& sim, const grid& ext, fft_layer& fft, hosm_module_state state, std::int32_t order,
                   const hosm_rhs_settings& settings)
    : fft_(fft),
      state_(std::move(state)),
      order_(std::max<std::int32_t>(order, 1)),
      ndim_(sim.ndim),
      g_(sim.g),
      ramp_(settings.ramp),
      breaking_model_(sim.ndim == 1 && (settings.breaking == 4 || settings.breaking == 5) ? settings.breaking : 0),
      n_(std::size_t(sim.n)),
      nh_(std::size_t(sim.nxh * sim.ny)),
      n_ext_(std::size_t(ext.n)),
      nh_ext_(std::size_t(ext.nxh * ext.ny)),
      scaling_(fft.ext_scaling()) {
  // |k|^n by repeated multiplication, times tanh(|k| h) for odd n.
  dz_.resize(std::size_t(order_));
  std::vector<double> kn = state_.hosm_k_abs;
  for (std::int32_t n = 1; n <= order_; ++n) {
    if (n > 1)
      for (std::size_t i = 0; i < nh_ext_; ++i) kn[i] = state_.hosm_k_abs[i] * kn[i];
    std::vector<double>& g = dz_[std::size_t(n - 1)];
    g.resize(nh_ext_);
    for (std::size_t i = 0; i < nh_ext_; ++i) g[i] = n % 2 == 1 ? state_.hosm_tanh_kh[i] * kn[i] : kn[i];
  }
  // The linear vertical velocity's multiplier at the simulation grid's modes.
  const int nxh = int(sim.nxh), nxh_ext = int(ext.nxh);
  linear_w_.resize(nh_);
  for (int q = 0; q < int(sim.ny); ++q) {
    const std::size_t qe = ext_row(q, int(sim.ny), int(ext.ny));
    for (int p = 0; p < nxh; ++p) linear_w_[std::size_t(q) * nxh + p] = dz_[0][qe * nxh_ext + p];
  }

  const std::size_t M = std::size_t(order_);
  // One-dimensional grids keep what the breaking models need at any order.
  const bool one_d = ndim_ == 1;
  if (one_d) breaking_ = hosm_breaking(ext, state_.hosm_kx, state_.hosm_k_abs, settings.breaking_terms);
  ws_.etah.resize(nh_);
  ws_.psih.resize(nh_);
  ws_.eta_t_h.resize(nh_);
  ws_.psi_t_h.resize(nh_);
  ws_.etah_ext.resize(nh_ext_);
  ws_.psih_ext.resize(nh_ext_);
  ws_.spec.resize(nh_ext_);
  ws_.eta_ext.resize(n_ext_);
  // Over a bathymetry even the linear vertical velocity is formed on the
  // extended grid.
  const bool vardepth = state_.hosm_vardepth != 0;
  if (vardepth) vardepth_ = hosm_vardepth(ext, state_, order_, settings.mb);
  if (vardepth || state_.hosm_use_influx) ws_.w1_h.resize(nh_);
  if (state_.hosm_use_influx) ws_.w1.resize(n_);
  if (M >= 3) ws_.phih.resize((M - 2) * nh_ext_);
  if (M >= 2 || one_d) {
    ws_.d.resize(std::max<std::size_t>(M - 1, 2) * n_ext_);
    ws_.w_order.resize(M * n_ext_);
    ws_.eta_x.resize(n_ext_);
    ws_.psi_x.resize(n_ext_);
    if (ndim_ == 2) {
      ws_.eta_y.resize(n_ext_);
      ws_.psi_y.resize(n_ext_);
    }
  }
  if (one_d) {
    ws_.eta_t_ext.resize(n_ext_);
    ws_.breaking_term.resize(n_ext_);
    ws_.eta_xx.resize(n_ext_);
    ws_.psi_xx.resize(n_ext_);
  }
  inv_fact_.resize(M + 1);
  double fac = 1.0;
  for (std::size_t n = 0; n <= M; ++n) {
    if (n > 0) fac *= double(n);
    inv_fact_[n] = 1.0 / fac;
  }
  partial_.resize(M + 1);
  w_fields_.resize(M);
  d_fields_.resize(M);

  // The padding, read off the FFT layer's own: in the padded spectrum of one
  // whose mode j is (j + 1, 1), each extended entry shows the mode it holds
  // and, in its imaginary part, how often it was halved (a Nyquist mode split
  // between +N/2 and -N/2); the entries left zero are the padding's zeros.
  const std::size_t nxh_e = std::size_t(ext.nxh);
  std::vector<complex> named(nh_), padded(nh_ext_);
  for (std::size_t j = 0; j < nh_; ++j) named[j] = complex(double(j + 1), 1.0);
  fft_.spectrum_pad(named, padded);
  padded_row_filled_.assign(std::size_t(ext.ny), 0);
  bool runs = true;
  for (std::size_t e = 0; e < nh_ext_; ++e) {
    if (padded[e] == complex()) continue;
    padded_row_filled_[e / nxh_e] = e % nxh_e + 1;
    int halvings = 0;
    for (double part = padded[e].imag(); part > 0.0 && part < 1.0 && halvings < 64; part *= 2.0) ++halvings;
    const double mode = padded[e].real() / padded[e].imag();  // j + 1
    if (!(mode >= 1.0 && mode <= double(nh_) && mode == std::floor(mode))) runs = false;
    if (!runs) continue;
    const std::size_t from = std::size_t(mode) - 1;
    pad_run* last = pad_runs_.empty() ? nullptr : &pad_runs_.back();
    if (last && last->to + last->count == e && last->from + last->count == from && last->halvings == halvings)
      ++last->count;
    else
      pad_runs_.push_back({e, from, 1, halvings});
  }
  // The runs must give the layer's padding bit for bit; else it is used
  // itself.
  std::vector<complex> by_runs(nh_ext_);
  if (runs) pad_by_runs(named.data(), by_runs.data(), true);
  if (!runs || std::memcmp(by_runs.data(), padded.data(), nh_ext_ * sizeof(complex)) != 0) pad_runs_.clear();
  kx_rows_ = wavenumber_rows(state_.hosm_kx, nxh_e);
  ky_rows_ = wavenumber_rows(state_.hosm_ky, nxh_e);
  // Two-dimensional grids carry no breaking model, influx or bathymetry:
  // after the multipliers and tables above nothing reads the wavenumber
  // arrays of the module state, which go (4 arrays as large as the extended
  // half spectrum).
  if (ndim_ == 2 && !state_.hosm_use_influx && state_.hosm_vardepth == 0)
    for (std::vector<double>* k : {&state_.hosm_k_abs, &state_.hosm_tanh_kh, &state_.hosm_kx, &state_.hosm_ky})
      std::vector<double>().swap(*k);
  // The area's size: the buffers laid out without an area (the claim that
  // follows places them in it).
  scratch_layout sizing;
  for_each_buffer([&](auto& b) { b.place(sizing); });
  fft_.scratch().reserve(sizing.size());
  claim_workspace();
}

void hosm_rhs::bind_workspace() {
  scratch_layout area(fft_.scratch().data());
  for_each_buffer([&](auto& b) { b.place(area); });
  // The padded spectra of eta and psi keep the padding's zeros while the
  // object holds the area; each call writes only the runs.
  std::fill_n(ws_.etah_ext.data(), ws_.etah_ext.size(), complex{});
  std::fill_n(ws_.psih_ext.data(), ws_.psih_ext.size(), complex{});
}

hosm_rhs::wavenumber_table hosm_rhs::wavenumber_rows(const std::vector<double>& k, std::size_t row_length) {
  auto same = [](const double* a, const double* b, std::size_t n) {
    return std::memcmp(a, b, n * sizeof(double)) == 0;
  };
  wavenumber_table t;
  t.rows.resize(k.size() / row_length);
  for (std::size_t q = 0; q < t.rows.size(); ++q) {
    const double* row = k.data() + q * row_length;
    bool uniform = true;
    for (std::size_t p = 1; p < row_length && uniform; ++p) uniform = same(row, row + p, 1);
    if (!uniform && q > 0 && !t.rows[0].uniform && same(row, k.data(), row_length)) {
      t.rows[q] = {t.rows[0].start, false};
      continue;
    }
    t.rows[q] = {t.values.size(), uniform};
    t.values.insert(t.values.end(), row, row + (uniform ? 1 : row_length));
  }
  return t;
}

void hosm_rhs::pad_by_runs(const complex* A, complex* R, bool zeros) const {
  std::size_t next = 0;  // the entry after the last run
  for (const pad_run& r : pad_runs_) {
    if (zeros) std::memset(static_cast<void*>(R + next), 0, (r.to - next) * sizeof(complex));  // +0, +0
    const complex* a = A + r.from;
    complex* b = R + r.to;
    if (r.halvings == 0) {
      std::copy(a, a + r.count, b);
    } else {
      for (std::size_t i = 0; i < r.count; ++i) {
        complex c = a[i];
        for (int h = 0; h < r.halvings; ++h) c = complex(c.real() * 0.5, c.imag() * 0.5);
        b[i] = c;
      }
    }
    next = r.to + r.count;
  }
  if (zeros) std::memset(static_cast<void*>(R + next), 0, (nh_ext_ - next) * sizeof(complex));
}

void hosm_rhs::pad_spectrum(std::span<const complex> A, std::span<complex> R, bool zeros) {
  if (pad_runs_.empty())
    fft_.spectrum_pad(A, R);
  else
    pad_by_runs(A.data(), R.data(), zeros);
}

double hosm_rhs::ramp_factor(double t, double ta, std::int32_t na) {
  const double at = std::fabs(t);
  if (!(ta > 0.0) || !(at < ta)) return 1.0;
  // By repeated squaring: a huge exponent costs a few dozen products, not
  // one per unit.
  return 1.0 - std::exp(-integer_power(at / ta, na));
}

void hosm_rhs::derivative(std::span<const complex> spectrum, const wavenumber_table& k, std::span<double> out) {
  const complex* in = spectrum.data();
  complex* spec = ws_.spec.data();
  const std::size_t row_length = nh_ext_ / k.rows.size();
  padded_pass<false>(
      padded_row_filled_, row_length,
      [&](std::size_t q, std::size_t i, std::size_t n) {
        const wavenumber_row& r = k.rows[q];
        const double* kr = k.values.data() + r.start;
        if (r.uniform)
          derivative_spectrum_uniform(*kr, in + i, spec + i, n);
        else
          derivative_spectrum(kr + (i - q * row_length), in + i, spec + i, n);
      },
      [&](std::size_t q, std::size_t i, std::size_t n) {
        const wavenumber_row& r = k.rows[q];
        const double* kr = k.values.data() + r.start;
        if (r.uniform)
          derivative_zero_spectrum_uniform(*kr, spec + i, n);
        else
          derivative_zero_spectrum(kr + (i - q * row_length), spec + i, n);
      });
  fft_.backward_ext_destroying(ws_.spec, out);
}

void hosm_rhs::vertical_velocity(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                 std::int32_t M, std::span<double> w_order) {
  claim_workspace();
  vertical_velocity_recursion(eta_ext, psih_ext, M, w_order, /*padded=*/false, /*last_sums=*/true);
}

void hosm_rhs::vertical_velocity_recursion(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                           std::int32_t M, std::span<double> w_order, bool padded,
                                           bool last_sums) {
  const std::size_t ne = n_ext_, nhe = nh_ext_;
  complex* spec = ws_.spec.data();
  for (std::int32_t m = 1; m <= M; ++m) {
    const bool last = m == M;
    double* w = w_order.data() + std::size_t(m - 1) * ne;
    // The m derivative fields of this order, each transformed back once and
    // used for both the vertical velocity and the next potential.
    for (std::int32_t n = 1; n <= m; ++n) {
      const std::int32_t src_order = m - n + 1;  // D_n of phi^(src_order)
      const double* g = dz_[std::size_t(n - 1)].data();
      const complex* src =
          src_order == 1 ? psih_ext.data() : ws_.phih.data() + std::size_t(src_order - 2) * nhe;
      // The potentials of orders 2 and up are kept as their unscaled
      // forward transforms: the division by the point count comes with
      // their multipliers.
      if (src_order > 1) {
        scaling_.visit([&](auto by_reciprocal) {
          if (src_order == M)  // the last potential, in spec
            scale_unscaled_spectrum_in_place<by_reciprocal>(g, spec, nhe, scaling_.factor);
          else
            scale_unscaled_spectrum<by_reciprocal>(g, src, spec, nhe, scaling_.factor);
        });
      } else if (padded) {
        padded_pass<true>(
            padded_row_filled_, nhe / padded_row_filled_.size(),
            [&](std::size_t, std::size_t i, std::size_t c) { scale_spectrum(g + i, src + i, spec + i, c); },
            [&](std::size_t, std::size_t i, std::size_t c) { scale_zero_spectrum(g + i, spec + i, c); });
      } else {
        scale_spectrum(g, src, spec, nhe);
      }
      double* out = n == 1 ? w : ws_.d.data() + std::size_t(n - 2) * ne;
      d_fields_[std::size_t(n - 1)] = out;
      fft_.backward_ext_destroying(ws_.spec, std::span<double>(out, ne));
    }
    if (m == 1 && last) return;  // order 1: the linear vertical velocity alone
    if (last) {
      if (last_sums) taylor_sums(m, ne, eta_ext.data(), d_fields_.data(), inv_fact_.data(), w, nullptr);
      return;
    }
    // The next potential goes to the derivative field D_(m+1), free until
    // the next order forms it. Its spectrum is kept for the orders after;
    // that of the last order's potential, which only its first derivative
    // field takes, goes straight into the array that field's transform
    // starts from.
    double* next = ws_.d.data() + std::size_t(m - 1) * ne;
    taylor_sums(m, ne, eta_ext.data(), d_fields_.data(), inv_fact_.data(), w, next);
    complex* next_h = m + 1 == M ? spec : ws_.phih.data() + std::size_t(m - 1) * nhe;
    fft_.forward_ext_unscaled(std::span<const double>(next, ne), std::span<complex>(next_h, nhe));
  }
}

void hosm_rhs::vertical_velocity_vardepth1(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                           std::int32_t M, std::span<double> w_order) {
  claim_workspace();
  vardepth_.vertical_velocity_vardepth1(fft_, eta_ext, psih_ext, M, w_order);
}

void hosm_rhs::vertical_velocity_vardepth2(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                           std::int32_t M, std::span<double> w_order) {
  claim_workspace();
  vardepth_.vertical_velocity_vardepth2(fft_, eta_ext, psih_ext, M, w_order);
}

namespace {

// The fields the nonlinear terms read and write, one value a point each.
struct nonlinear_fields {
  const double* const* w;  // W_1..W_M (W_M: see last_d)
  double* w_last;          // the field of W_M
  const double* ex;
  const double* px;
  const double* ey;  // y slopes (two-dimensional grids)
  const double* py;
  double* n_eta;
  double* n_psi;
  // When the last order's Taylor sums are still to be formed: its
  // derivative fields (last_d[0] is w_last, which receives W_M), with eta
  // and 1/n!.
  const double* const* last_d;
  const double* eta;
  const double* inv_fact;
};

// The nonlinear terms at point i from the vertical velocities W_1..W_M
// (fields w[m-1]) and the slopes. With S_j = W_1 + ... + W_j:
//   n_eta = (W_2 + ... + W_M) - grad eta . grad psi + |grad eta|^2 S_{M-2}
//   n_psi = -1/2 |grad psi|^2 + 1/2 sum_{m1<M} W_m1 S_{M-m1}
//           + 1/2 |grad eta|^2 sum_{m1<M-2} W_m1 S_{M-2-m1}
// With LastSums, W_M is formed here from the last order's derivative fields
// and stored, in the same walk over the points. Order is a compile-time
// constant for the common orders, so the loops over the orders unroll.
template <std::int32_t Order, bool TwoD, bool LastSums>
inline void nonlinear_at(std::int32_t M_runtime, std::size_t i, const nonlinear_fields& f, double* S) {
  const std::int32_t M = Order > 0 ? Order : M_runtime;
  double w_last;
  if constexpr (LastSums) {
    double unused;
    taylor_sums_at<Order, false>(M, i, f.eta[i], f.last_d, f.inv_fact, w_last, unused);
    f.w_last[i] = w_last;
  } else {
    w_last = f.w[M - 1][i];
  }
  S[0] = 0.0;  // S[j] = W_1 + ... + W_j
  double high = 0.0;
  for (std::int32_t m = 1; m <= M; ++m) {
    const double wm = m == M ? w_last : f.w[m - 1][i];
    S[m] = S[m - 1] + wm;
    if (m >= 2) high += wm;
  }
  double quad = 0.0;
  for (std::int32_t m1 = 1; m1 <= M - 1; ++m1) quad += f.w[m1 - 1][i] * S[M - m1];
  double slope_quad = 0.0;
  for (std::int32_t m1 = 1; m1 <= M - 3; ++m1) slope_quad += f.w[m1 - 1][i] * S[M - 2 - m1];
  const double ex = f.ex[i], px = f.px[i];
  double grad_cross = ex * px;
  double grad_psi2 = px * px;
  double slope2 = ex * ex;
  if constexpr (TwoD) {
    const double ey = f.ey[i], py = f.py[i];
    grad_cross += ey * py;
    grad_psi2 += py * py;
    slope2 += ey * ey;
  }
  f.n_eta[i] = high - grad_cross + slope2 * S[M - 2];
  f.n_psi[i] = 0.5 * (quad - grad_psi2) + 0.5 * slope2 * slope_quad;
}

// One walk over the points. The fields do not overlap across points (the
// field of W_M, and the derivative fields that n_eta and n_psi may take, are
// read before they are written at the same point only), which the loop
// asserts to the compiler instead of testing it at run time; the orders
// beyond the compiled ones keep their partial sums in scratch, shared by all
// points.
template <std::int32_t Order, bool TwoD, bool LastSums>
KEPLI_VECTOR_CLONES void nonlinear_kernel(std::int32_t M, std::size_t ne, const nonlinear_fields& f,
                                          double* scratch) {
  if constexpr (Order > 0) {
#pragma GCC ivdep
    for (std::size_t i = 0; i < ne; ++i) {
      double S[Order + 1];
      nonlinear_at<Order, TwoD, LastSums>(M, i, f, S);
    }
  } else {
    for (std::size_t i = 0; i < ne; ++i) nonlinear_at<0, TwoD, LastSums>(M, i, f, scratch);
  }
}

template <bool TwoD, bool LastSums>
void nonlinear_dispatch(std::int32_t M, std::size_t ne, const nonlinear_fields& f, double* scratch) {
  switch (M) {
    case 2: return nonlinear_kernel<2, TwoD, LastSums>(M, ne, f, scratch);
    case 3: return nonlinear_kernel<3, TwoD, LastSums>(M, ne, f, scratch);
    case 4: return nonlinear_kernel<4, TwoD, LastSums>(M, ne, f, scratch);
    case 5: return nonlinear_kernel<5, TwoD, LastSums>(M, ne, f, scratch);
    case 6: return nonlinear_kernel<6, TwoD, LastSums>(M, ne, f, scratch);
    case 7: return nonlinear_kernel<7, TwoD, LastSums>(M, ne, f, scratch);
    case 8: return nonlinear_kernel<8, TwoD, LastSums>(M, ne, f, scratch);
    default: return nonlinear_kernel<0, TwoD, LastSums>(M, ne, f, scratch);
  }
}

}  // namespace

void hosm_rhs::nonlinear_terms(std::span<double> w_order, std::int32_t M,
                               std::span<const double> eta_x, std::span<const double> psi_x,
                               std::span<const double> eta_y, std::span<const double> psi_y,
                               std::span<double> n_eta, std::span<double> n_psi,
                               std::span<const double> eta_ext, bool last_sums) {
  const std::size_t ne = n_ext_;
  for (std::int32_t m = 0; m < M; ++m) w_fields_[std::size_t(m)] = w_order.data() + std::size_t(m) * ne;
  const nonlinear_fields f{w_fields_.data(), w_order.data() + std::size_t(M - 1) * ne,
                           eta_x.data(),     psi_x.data(),
                           eta_y.data(),     psi_y.data(),
                           n_eta.data(),     n_psi.data(),
                           d_fields_.data(), eta_ext.data(),
                           inv_fact_.data()};
  const bool two_d = !eta_y.empty();
  if (last_sums) {
    if (two_d)
      nonlinear_dispatch<true, true>(M, ne, f, partial_.data());
    else
      nonlinear_dispatch<false, true>(M, ne, f, partial_.data());
  } else {
    if (two_d)
      nonlinear_dispatch<true, false>(M, ne, f, partial_.data());
    else
      nonlinear_dispatch<false, false>(M, ne, f, partial_.data());
  }
}

void hosm_rhs::rhs_core_1d(std::span<const double> eta_ext, std::span<const complex> etah_ext,
                           std::span<const complex> psih_ext, std::span<double> w_order,
                           std::span<double> n_eta, std::span<double> n_psi, std::int32_t M,
                           std::span<double> eta_x, std::span<double> psi_x) {
  claim_workspace();
  // Over constant depth the last order's Taylor sums are formed in the same
  // walk as the nonlinear terms.
  const bool last_sums_later = state_.hosm_vardepth == 0 && M >= 2;
  switch (state_.hosm_vardepth) {
    case 1: vertical_velocity_vardepth1(eta_ext, psih_ext, M, w_order); break;
    case 2: vertical_velocity_vardepth2(eta_ext, psih_ext, M, w_order); break;
    default: vertical_velocity_recursion(eta_ext, psih_ext, M, w_order, /*padded=*/true, !last_sums_later);
  }
  if (M < 2) {
    std::fill(n_eta.begin(), n_eta.end(), 0.0);
    std::fill(n_psi.begin(), n_psi.end(), 0.0);
    return;
  }
  derivative(etah_ext, kx_rows_, eta_x);
  derivative(psih_ext, kx_rows_, psi_x);
  nonlinear_terms(w_order, M, eta_x, psi_x, {}, {}, n_eta, n_psi, eta_ext, last_sums_later);
}

void hosm_rhs::rhs_core_2d(std::span<const double> eta_ext, std::span<const complex> etah_ext,
                           std::span<const complex> psih_ext, std::span<double> w_order,
                           std::span<double> n_eta, std::span<double> n_psi, std::int32_t M) {
  claim_workspace();
  const bool last_sums_later = M >= 2;  // formed with the nonlinear terms
  vertical_velocity_recursion(eta_ext, psih_ext, M, w_order, /*padded=*/true, !last_sums_later);
  if (M < 2) {
    std::fill(n_eta.begin(), n_eta.end(), 0.0);
    std::fill(n_psi.begin(), n_psi.end(), 0.0);
    return;
  }
  derivative(etah_ext, kx_rows_, ws_.eta_x);
  derivative(psih_ext, kx_rows_, ws_.psi_x);
  derivative(etah_ext, ky_rows_, ws_.eta_y);
  derivative(psih_ext, ky_rows_, ws_.psi_y);
  nonlinear_terms(w_order, M, ws_.eta_x, ws_.psi_x, ws_.eta_y, ws_.psi_y, n_eta, n_psi, eta_ext,
                  last_sums_later);
}

void hosm_rhs::add_breaking_terms(double t, std::int32_t model, std::int32_t M) {
  const std::size_t ne = n_ext_;
  double* n_e = n_eta().data();
  double* n_p = n_psi().data();
  if (M < 2) {
    // The order-1 core forms no slopes; the breaking models need them.
    derivative(ws_.etah_ext, kx_rows_, ws_.eta_x);
    derivative(ws_.psih_ext, kx_rows_, ws_.psi_x);
  }
  if (model == 4) {
    // d eta/dt before any weighting; the term enters the psi equation only.
    const double* w1 = ws_.w_order.data();
    for (std::size_t i = 0; i < ne; ++i) ws_.eta_t_ext[i] = n_e[i] + w1[i];
    breaking_.breaking_model4(fft_, ws_.eta_ext, ws_.etah_ext, ws_.eta_x, ws_.psi_x, ws_.eta_t_ext,
                              ws_.breaking_term);
    for (std::size_t i = 0; i < ne; ++i) n_p[i] += ws_.breaking_term[i];
    return;
  }
  breaking_.hosm_breaking_model5(fft_, t, ws_.eta_ext, ws_.etah_ext, ws_.eta_x, ws_.psi_x);
  if (!breaking_.any_viscosity()) return;
  // Second x derivatives: -kx^2 times each mode.
  const double* kx = state_.hosm_kx.data();
  auto second_derivative = [&](const buffer<complex>& spectrum, const buffer<double>& out) {
    for (std::size_t i = 0; i < nh_ext_; ++i) ws_.spec[i] = -(kx[i] * kx[i]) * spectrum[i];
    fft_.backward_ext_destroying(ws_.spec, out);
  };
  second_derivative(ws_.etah_ext, ws_.eta_xx);
  second_derivative(ws_.psih_ext, ws_.psi_xx);
  const std::span<const double> nu = breaking_.hosm_breaking5_viscosity();
  for (std::size_t i = 0; i < ne; ++i) {
    n_e[i] = 2.0 * nu[i] * ws_.eta_xx[i] + n_e[i];
    n_p[i] = 2.0 * nu[i] * ws_.psi_xx[i] + n_p[i];
  }
}

double hosm_rhs::influx_source(double t, std::span<const double> time, std::span<const double> signal) {
  // First sample later than t: the segment (k-1, k) holds t.
  const std::size_t k = std::size_t(std::upper_bound(time.begin(), time.end(), t) - time.begin());
  if (k == 0) return signal.front();
  // The adaptive integrators may look slightly past the last sample; the
  // signal is held there rather than extrapolated.
  if (k == time.size()) return signal.back();
  return signal[k] + (t - time[k]) * (signal[k] - signal[k - 1]) / (time[k] - time[k - 1]);
}

void hosm_rhs::add_influx_terms(double t, std::span<const double> eta, std::span<const double> psi,
                                std::span<double> eta_t, std::span<double> psi_t) {
  // eta_t and psi_t hold the weighted, restricted nonlinear terms, ws_.w1
  // the linear vertical velocity: add the linear parts, damp towards calm
  // water at the periodic end and feed the source in at the influx point.
  const double g = g_;
  const double s2 = 2.0 * influx_source(t, state_.hosm_infl_time, state_.hosm_infl_signal);
  const double* damping = state_.hosm_infl_damping.data();
  const double* shape = state_.hosm_infl_shape.data();
  for (std::size_t i = 0; i < n_; ++i) {
    eta_t[i] = eta_t[i] + ws_.w1[i] - damping[i] * eta[i] + s2 * shape[i];
    psi_t[i] = psi_t[i] - g * eta[i] - damping[i] * psi[i];
  }
}

void hosm_rhs::rhs(double t, std::span<const double> eta, std::span<const double> psi,
                   std::span<double> eta_t, std::span<double> psi_t, std::int32_t M) {
  claim_workspace();
  const double g = g_;
  M = std::clamp<std::int32_t>(M, 1, order_);
  const std::int32_t breaking_model = breaking_model_;
  const bool influx = state_.hosm_use_influx;
  const bool vardepth = state_.hosm_vardepth != 0;

  fft_.forward(eta, ws_.etah);
  fft_.forward(psi, ws_.psih);

  if (M == 1 && breaking_model == 0 && !vardepth) {
    // Linear waves: the products vanish, nothing is formed on the extended grid.
    for (std::size_t i = 0; i < nh_; ++i) ws_.eta_t_h[i] = linear_w_[i] * ws_.psih[i];
    if (influx) {
      fft_.backward(ws_.eta_t_h, ws_.w1);
      std::fill(eta_t.begin(), eta_t.end(), 0.0);
      std::fill(psi_t.begin(), psi_t.end(), 0.0);
      add_influx_terms(t, eta, psi, eta_t, psi_t);
      return;
    }
    fft_.backward(ws_.eta_t_h, eta_t);
    for (std::size_t i = 0; i < n_; ++i) psi_t[i] = -(g * eta[i]);
    return;
  }

  pad_spectrum(ws_.etah, ws_.etah_ext, false);
  pad_spectrum(ws_.psih, ws_.psih_ext, false);
  // Padded once more straight into the transform's input, the array every
  // extended-grid transform starts from, rather than copied from etah_ext.
  pad_spectrum(ws_.etah, ws_.spec, true);
  fft_.backward_ext_destroying(ws_.spec, ws_.eta_ext);

  if (ndim_ == 1)
    rhs_core_1d(ws_.eta_ext, ws_.etah_ext, ws_.psih_ext, ws_.w_order, n_eta(), n_psi(), M, ws_.eta_x,
                ws_.psi_x);
  else
    rhs_core_2d(ws_.eta_ext, ws_.etah_ext, ws_.psih_ext, ws_.w_order, n_eta(), n_psi(), M);
  if (breaking_model != 0) add_breaking_terms(t, breaking_model, M);

  // Back to the simulation grid once: the nonlinear terms, weighted by the
  // start-up ramp or the influx profile, plus the linear parts (W_1, -g eta).
  // Over constant depth W_1 is formed spectrally on the simulation grid; over
  // a bathymetry it has modes beyond it and is restricted like the rest. The
  // influx ramp weights the terms point by point here, before the
  // restriction (see the header); the start-up ramp is one factor for all
  // points, which the restriction does not change, and comes after it.
  if (influx) {
    const double* ramp = state_.hosm_infl_ramp_ext.data();
    double* ne = n_eta().data();
    double* np = n_psi().data();
    for (std::size_t i = 0; i < n_ext_; ++i) {
      ne[i] *= ramp[i];
      np[i] *= ramp[i];
    }
  }
  // Only the modes the simulation grid keeps are scaled by the point count.
  fft_.forward_truncated(n_eta(), ws_.spec, ws_.eta_t_h);
  fft_.forward_truncated(n_psi(), ws_.spec, ws_.psi_t_h);
  complex* w1_h = ws_.w1_h.data();
  if (vardepth) {
    fft_.forward_truncated(std::span<const double>(ws_.w_order.data(), n_ext_), ws_.spec, ws_.w1_h);
  } else if (influx) {
    for (std::size_t i = 0; i < nh_; ++i) w1_h[i] = linear_w_[i] * ws_.psih[i];
  }
  if (influx) {
    fft_.backward(ws_.w1_h, ws_.w1);
    fft_.backward(ws_.eta_t_h, eta_t);
    fft_.backward(ws_.psi_t_h, psi_t);
    add_influx_terms(t, eta, psi, eta_t, psi_t);
    return;
  }
  const double r = ramp_factor(t, ramp_.ta, ramp_.na);
  // The ramp and the linear vertical velocity in one pass over eta's modes.
  complex* eta_t_h = ws_.eta_t_h.data();
  const complex* psih = ws_.psih.data();
  const double* lw = linear_w_.data();
  if (r != 1.0) {
    for (std::size_t i = 0; i < nh_; ++i) ws_.psi_t_h[i] *= r;
    if (vardepth)
      for (std::size_t i = 0; i < nh_; ++i) eta_t_h[i] = eta_t_h[i] * r + w1_h[i];
    else
      for (std::size_t i = 0; i < nh_; ++i) eta_t_h[i] = eta_t_h[i] * r + lw[i] * psih[i];
  } else if (vardepth) {
    for (std::size_t i = 0; i < nh_; ++i) eta_t_h[i] += w1_h[i];
  } else {
    for (std::size_t i = 0; i < nh_; ++i) eta_t_h[i] += lw[i] * psih[i];
  }
  fft_.backward(ws_.eta_t_h, eta_t);
  fft_.backward(ws_.psi_t_h, psi_t);
  for (std::size_t i = 0; i < n_; ++i) psi_t[i] -= g * eta[i];
}
