#include "hosm/hosm_rhs.hpp"

#include "models/integer_power.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "hosm/taylor_sums.hpp"
#include "state/config.hpp"

namespace {

// A complex value as a pair of doubles in one vector register.
typedef double pair_of_doubles __attribute__((vector_size(16)));
static_assert(sizeof(pair_of_doubles) == sizeof(complex));

// out = g * in for a real multiplier g of each complex value (both parts).
void scale_spectrum(const double* g, const complex* in, complex* out, std::size_t count) {
  const pair_of_doubles* a = reinterpret_cast<const pair_of_doubles*>(in);
  pair_of_doubles* b = reinterpret_cast<pair_of_doubles*>(out);
  for (std::size_t i = 0; i < count; ++i) b[i] = g[i] * a[i];
}

// Row of the extended half spectrum that holds row q of the simulation one.
std::size_t ext_row(int q, int ny, int ny_ext) {
  const int nyh = ny / 2 + 1;
  return std::size_t(q < nyh ? q : ny_ext - ny + q);
}

}  // namespace

hosm_rhs::hosm_rhs(const grid& sim, const grid& ext, hosm_module_state state, std::int32_t order)
    : fft_(sim.nx, sim.ny, ext.nx, ext.ny),
      state_(std::move(state)),
      order_(std::max<std::int32_t>(order, 1)),
      ndim_(sim.ndim),
      n_(std::size_t(sim.n)),
      nh_(std::size_t(sim.nxh * sim.ny)),
      n_ext_(std::size_t(ext.n)),
      nh_ext_(std::size_t(ext.nxh * ext.ny)) {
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
  if (one_d) breaking_ = hosm_breaking(ext, state_.hosm_kx, state_.hosm_k_abs);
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
  if (vardepth) vardepth_ = hosm_vardepth(ext, state_, order_);
  if (vardepth || state_.hosm_use_influx) ws_.w1_h.resize(nh_);
  if (state_.hosm_use_influx) ws_.w1.resize(n_);
  if (M >= 2) {
    ws_.phih.resize((M - 1) * nh_ext_);
    ws_.d.resize((M - 1) * n_ext_);
    ws_.phi_next.resize(n_ext_);
  }
  if (M >= 2 || one_d) {
    ws_.w_order.resize(M * n_ext_);
    ws_.n_eta.resize(n_ext_);
    ws_.n_psi.resize(n_ext_);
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
}

double hosm_rhs::ramp_factor(double t, double ta, std::int32_t na) {
  const double at = std::fabs(t);
  if (!(ta > 0.0) || !(at < ta)) return 1.0;
  // By repeated squaring: a huge exponent costs a few dozen products, not
  // one per unit.
  return 1.0 - std::exp(-integer_power(at / ta, na));
}

void hosm_rhs::derivative(std::span<const complex> spectrum, const std::vector<double>& k,
                          std::span<double> out) {
  // i k c = (-k im, k re)
  const double* in = reinterpret_cast<const double*>(spectrum.data());
  double* out_h = reinterpret_cast<double*>(ws_.spec.data());
  for (std::size_t i = 0; i < nh_ext_; ++i) {
    const double re = in[2 * i], im = in[2 * i + 1];
    out_h[2 * i] = -(k[i] * im);
    out_h[2 * i + 1] = k[i] * re;
  }
  fft_.backward_ext_destroying(ws_.spec, out);
}

void hosm_rhs::vertical_velocity(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                 std::int32_t M, std::span<double> w_order) {
  const std::size_t ne = n_ext_, nhe = nh_ext_;
  complex* spec = ws_.spec.data();
  for (std::int32_t m = 1; m <= M; ++m) {
    const bool last = m == M;
    double* w = w_order.data() + std::size_t(m - 1) * ne;
    // The m derivative fields of this order, each transformed back once and
    // used for both the vertical velocity and the next potential.
    for (std::int32_t n = 1; n <= m; ++n) {
      const std::int32_t src_order = m - n + 1;  // D_n of phi^(src_order)
      const complex* src =
          src_order == 1 ? psih_ext.data() : ws_.phih.data() + std::size_t(src_order - 2) * nhe;
      const double* g = dz_[std::size_t(n - 1)].data();
      scale_spectrum(g, src, spec, nhe);
      double* out = n == 1 ? w : ws_.d.data() + std::size_t(n - 2) * ne;
      d_fields_[std::size_t(n - 1)] = out;
      fft_.backward_ext_destroying(ws_.spec, std::span<double>(out, ne));
    }
    if (m == 1 && last) return;  // order 1: the linear vertical velocity alone
    taylor_sums(m, ne, eta_ext.data(), d_fields_.data(), inv_fact_.data(), w,
                last ? nullptr : ws_.phi_next.data());
    if (!last)
      fft_.forward_ext(ws_.phi_next, std::span<complex>(ws_.phih.data() + std::size_t(m - 1) * nhe, nhe));
  }
}

void hosm_rhs::vertical_velocity_vardepth1(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                           std::int32_t M, std::span<double> w_order) {
  vardepth_.vertical_velocity_vardepth1(fft_, eta_ext, psih_ext, M, w_order);
}

void hosm_rhs::vertical_velocity_vardepth2(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                           std::int32_t M, std::span<double> w_order) {
  vardepth_.vertical_velocity_vardepth2(fft_, eta_ext, psih_ext, M, w_order);
}

namespace {

// The nonlinear terms at every extended-grid point from the vertical
// velocities W_1..W_M (fields w[m-1]) and the slopes. With S_j = W_1 + ... +
// W_j:
//   n_eta = (W_2 + ... + W_M) - grad eta . grad psi + |grad eta|^2 S_{M-2}
//   n_psi = -1/2 |grad psi|^2 + 1/2 sum_{m1<M} W_m1 S_{M-m1}
//           + 1/2 |grad eta|^2 sum_{m1<M-2} W_m1 S_{M-2-m1}
// Order is a compile-time constant for the common orders, so the loops over
// the orders unroll and the loop over the points vectorises.
template <std::int32_t Order, bool TwoD>
void nonlinear_kernel(std::int32_t M_runtime, std::size_t ne, const double* const* w, const double* ex,
                      const double* px, const double* ey, const double* py, double* n_eta, double* n_psi,
                      double* scratch) {
  const std::int32_t M = Order > 0 ? Order : M_runtime;
  for (std::size_t i = 0; i < ne; ++i) {
    double local[Order > 0 ? Order + 1 : 1];
    double* S = Order > 0 ? local : scratch;  // S[j] = W_1 + ... + W_j
    S[0] = 0.0;
    double high = 0.0;
    for (std::int32_t m = 1; m <= M; ++m) {
      const double wm = w[m - 1][i];
      S[m] = S[m - 1] + wm;
      if (m >= 2) high += wm;
    }
    double quad = 0.0;
    for (std::int32_t m1 = 1; m1 <= M - 1; ++m1) quad += w[m1 - 1][i] * S[M - m1];
    double slope_quad = 0.0;
    for (std::int32_t m1 = 1; m1 <= M - 3; ++m1) slope_quad += w[m1 - 1][i] * S[M - 2 - m1];
    double grad_cross = ex[i] * px[i];
    double grad_psi2 = px[i] * px[i];
    double slope2 = ex[i] * ex[i];
    if constexpr (TwoD) {
      grad_cross += ey[i] * py[i];
      grad_psi2 += py[i] * py[i];
      slope2 += ey[i] * ey[i];
    }
    n_eta[i] = high - grad_cross + slope2 * S[M - 2];
    n_psi[i] = 0.5 * (quad - grad_psi2) + 0.5 * slope2 * slope_quad;
  }
}

template <bool TwoD>
void nonlinear_dispatch(std::int32_t M, std::size_t ne, const double* const* w, const double* ex,
                        const double* px, const double* ey, const double* py, double* n_eta, double* n_psi,
                        double* scratch) {
  switch (M) {
    case 2: return nonlinear_kernel<2, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
    case 3: return nonlinear_kernel<3, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
    case 4: return nonlinear_kernel<4, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
    case 5: return nonlinear_kernel<5, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
    case 6: return nonlinear_kernel<6, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
    case 7: return nonlinear_kernel<7, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
    case 8: return nonlinear_kernel<8, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
    default: return nonlinear_kernel<0, TwoD>(M, ne, w, ex, px, ey, py, n_eta, n_psi, scratch);
  }
}

}  // namespace

void hosm_rhs::nonlinear_terms(std::span<const double> w_order, std::int32_t M,
                               std::span<const double> eta_x, std::span<const double> psi_x,
                               std::span<const double> eta_y, std::span<const double> psi_y,
                               std::span<double> n_eta, std::span<double> n_psi) {
  const std::size_t ne = n_ext_;
  for (std::int32_t m = 0; m < M; ++m) w_fields_[std::size_t(m)] = w_order.data() + std::size_t(m) * ne;
  if (eta_y.empty())
    nonlinear_dispatch<false>(M, ne, w_fields_.data(), eta_x.data(), psi_x.data(), nullptr, nullptr, n_eta.data(),
                              n_psi.data(), partial_.data());
  else
    nonlinear_dispatch<true>(M, ne, w_fields_.data(), eta_x.data(), psi_x.data(), eta_y.data(), psi_y.data(),
                             n_eta.data(), n_psi.data(), partial_.data());
}

void hosm_rhs::rhs_core_1d(std::span<const double> eta_ext, std::span<const complex> etah_ext,
                           std::span<const complex> psih_ext, std::span<double> w_order,
                           std::span<double> n_eta, std::span<double> n_psi, std::int32_t M,
                           std::span<double> eta_x, std::span<double> psi_x) {
  switch (state_.hosm_vardepth) {
    case 1: vertical_velocity_vardepth1(eta_ext, psih_ext, M, w_order); break;
    case 2: vertical_velocity_vardepth2(eta_ext, psih_ext, M, w_order); break;
    default: vertical_velocity(eta_ext, psih_ext, M, w_order);
  }
  if (M < 2) {
    std::fill(n_eta.begin(), n_eta.end(), 0.0);
    std::fill(n_psi.begin(), n_psi.end(), 0.0);
    return;
  }
  derivative(etah_ext, state_.hosm_kx, eta_x);
  derivative(psih_ext, state_.hosm_kx, psi_x);
  nonlinear_terms(w_order, M, eta_x, psi_x, {}, {}, n_eta, n_psi);
}

void hosm_rhs::rhs_core_2d(std::span<const double> eta_ext, std::span<const complex> etah_ext,
                           std::span<const complex> psih_ext, std::span<double> w_order,
                           std::span<double> n_eta, std::span<double> n_psi, std::int32_t M) {
  vertical_velocity(eta_ext, psih_ext, M, w_order);
  if (M < 2) {
    std::fill(n_eta.begin(), n_eta.end(), 0.0);
    std::fill(n_psi.begin(), n_psi.end(), 0.0);
    return;
  }
  derivative(etah_ext, state_.hosm_kx, ws_.eta_x);
  derivative(psih_ext, state_.hosm_kx, ws_.psi_x);
  derivative(etah_ext, state_.hosm_ky, ws_.eta_y);
  derivative(psih_ext, state_.hosm_ky, ws_.psi_y);
  nonlinear_terms(w_order, M, ws_.eta_x, ws_.psi_x, ws_.eta_y, ws_.psi_y, n_eta, n_psi);
}

void hosm_rhs::add_breaking_terms(double t, std::int32_t model, std::int32_t M) {
  const std::size_t ne = n_ext_;
  if (M < 2) {
    // The order-1 core forms no slopes; the breaking models need them.
    derivative(ws_.etah_ext, state_.hosm_kx, ws_.eta_x);
    derivative(ws_.psih_ext, state_.hosm_kx, ws_.psi_x);
  }
  if (model == 4) {
    // d eta/dt before any weighting; the term enters the psi equation only.
    const double* w1 = ws_.w_order.data();
    for (std::size_t i = 0; i < ne; ++i) ws_.eta_t_ext[i] = ws_.n_eta[i] + w1[i];
    breaking_.breaking_model4(fft_, ws_.eta_ext, ws_.etah_ext, ws_.eta_x, ws_.psi_x, ws_.eta_t_ext,
                              ws_.breaking_term);
    for (std::size_t i = 0; i < ne; ++i) ws_.n_psi[i] += ws_.breaking_term[i];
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
    ws_.n_eta[i] = 2.0 * nu[i] * ws_.eta_xx[i] + ws_.n_eta[i];
    ws_.n_psi[i] = 2.0 * nu[i] * ws_.psi_xx[i] + ws_.n_psi[i];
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
  const double g = config().G;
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
  const config_state& cfg = config();
  const double g = cfg.G;
  M = std::clamp<std::int32_t>(M, 1, order_);
  const std::int32_t breaking_model = ndim_ == 1 && (cfg.BREAKING == 4 || cfg.BREAKING == 5) ? cfg.BREAKING : 0;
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

  fft_.spectrum_pad(ws_.etah, ws_.etah_ext);
  fft_.spectrum_pad(ws_.psih, ws_.psih_ext);
  fft_.backward_ext(ws_.etah_ext, ws_.eta_ext);

  if (ndim_ == 1)
    rhs_core_1d(ws_.eta_ext, ws_.etah_ext, ws_.psih_ext, ws_.w_order, ws_.n_eta, ws_.n_psi, M,
                ws_.eta_x, ws_.psi_x);
  else
    rhs_core_2d(ws_.eta_ext, ws_.etah_ext, ws_.psih_ext, ws_.w_order, ws_.n_eta, ws_.n_psi, M);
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
    for (std::size_t i = 0; i < n_ext_; ++i) {
      ws_.n_eta[i] *= ramp[i];
      ws_.n_psi[i] *= ramp[i];
    }
  }
  fft_.forward_ext(ws_.n_eta, ws_.spec);
  fft_.spectrum_truncate(ws_.spec, ws_.eta_t_h);
  fft_.forward_ext(ws_.n_psi, ws_.spec);
  fft_.spectrum_truncate(ws_.spec, ws_.psi_t_h);
  complex* w1_h = ws_.w1_h.data();
  if (vardepth) {
    fft_.forward_ext(std::span<const double>(ws_.w_order.data(), n_ext_), ws_.spec);
    fft_.spectrum_truncate(ws_.spec, ws_.w1_h);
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
  const double r = ramp_factor(t, cfg.TA, cfg.NA);
  if (r != 1.0)
    for (std::size_t i = 0; i < nh_; ++i) {
      ws_.eta_t_h[i] *= r;
      ws_.psi_t_h[i] *= r;
    }
  if (vardepth)
    for (std::size_t i = 0; i < nh_; ++i) ws_.eta_t_h[i] += w1_h[i];
  else
    for (std::size_t i = 0; i < nh_; ++i) ws_.eta_t_h[i] += linear_w_[i] * ws_.psih[i];
  fft_.backward(ws_.eta_t_h, eta_t);
  fft_.backward(ws_.psi_t_h, psi_t);
  for (std::size_t i = 0; i < n_; ++i) psi_t[i] -= g * eta[i];
}
