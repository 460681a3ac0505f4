#include "hosm/hosm_rhs.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "driver/state/config.hpp"

namespace {

// Row of the extended half spectrum that holds row q of the simulation one.
std::size_t ext_row(int q, int ny, int ny_ext) {
  const int nyh = ny / 2 + 1;
  return std::size_t(q < nyh ? q : ny_ext - ny + q);
}

}  // namespace

hosm_module_state make_hosm_module_state(const grid& ext) {
  hosm_module_state s;
  s.hosm_k_abs = ext.get_k();
  s.hosm_tanh_kh = ext.get_tanh_kh();
  s.hosm_kx = ext.get_kx();
  s.hosm_ky = ext.get_ky();
  // The Nyquist modes of an even count have no derivative (their +k and -k
  // parts cancel); |k| and tanh(|k| h) keep their values there.
  const std::size_t nxh = std::size_t(ext.nxh), ny = std::size_t(ext.ny);
  if (ext.nx_even)
    for (std::size_t j = 0; j < ny; ++j) s.hosm_kx[j * nxh + nxh - 1] = 0.0;
  if (ext.ny % 2 == 0)
    for (std::size_t i = 0; i < nxh; ++i) s.hosm_ky[std::size_t(ext.nyh - 1) * nxh + i] = 0.0;
  return s;
}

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
  ws_.etah.resize(nh_);
  ws_.psih.resize(nh_);
  ws_.eta_t_h.resize(nh_);
  ws_.psi_t_h.resize(nh_);
  ws_.etah_ext.resize(nh_ext_);
  ws_.psih_ext.resize(nh_ext_);
  ws_.spec.resize(nh_ext_);
  ws_.eta_ext.resize(n_ext_);
  if (M >= 2) {
    ws_.phih.resize((M - 1) * nh_ext_);
    ws_.eta_pow.resize((M - 1) * n_ext_);
    ws_.d.resize(n_ext_);
    ws_.phi_next.resize(n_ext_);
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
  inv_fact_.resize(M + 1);
  double fac = 1.0;
  for (std::size_t n = 0; n <= M; ++n) {
    if (n > 0) fac *= double(n);
    inv_fact_[n] = 1.0 / fac;
  }
  partial_.resize(M + 1);
}

double hosm_rhs::ramp_factor(double t, double ta, std::int32_t na) {
  const double at = std::fabs(t);
  if (!(ta > 0.0) || !(at < ta)) return 1.0;
  const double x = at / ta;
  double p = 1.0;
  for (std::int32_t i = 0; i < (na < 0 ? -na : na); ++i) p *= x;
  if (na < 0) p = 1.0 / p;
  return 1.0 - std::exp(-p);
}

std::int64_t hosm_rhs::ext_transform_count(std::int32_t M, std::int32_t ndim) {
  if (M < 2) return 0;  // the linear model needs no products
  const std::int64_t m = M;
  // recursion + eta on the extended grid + slopes + two restrictions
  return m * (m + 1) / 2 + (m - 1) + 1 + 2 * std::int64_t(ndim) + 2;
}

void hosm_rhs::derivative(std::span<const cplx> spectrum, const std::vector<double>& k,
                          std::span<double> out) {
  cplx* s = ws_.spec.data();
  for (std::size_t i = 0; i < nh_ext_; ++i)
    s[i] = cplx(-k[i] * spectrum[i].imag(), k[i] * spectrum[i].real());
  fft_.backward_ext(std::span<const cplx>(ws_.spec), out);
}

void hosm_rhs::vertical_velocity(std::span<const double> eta_ext, std::span<const cplx> psih_ext,
                                 std::int32_t M, std::span<double> w_order) {
  const std::size_t ne = n_ext_, nhe = nh_ext_;
  // eta^n / n! for n = 1..M-1, once per call.
  double* q = ws_.eta_pow.data();
  if (M >= 2) {
    for (std::size_t i = 0; i < ne; ++i) {
      const double e = eta_ext[i];
      double p = 1.0;
      for (std::int32_t n = 1; n < M; ++n) {
        p *= e;
        q[std::size_t(n - 1) * ne + i] = p * inv_fact_[std::size_t(n)];
      }
    }
  }
  cplx* spec = ws_.spec.data();
  double* d = ws_.d.data();
  double* phi_next = ws_.phi_next.data();
  for (std::int32_t m = 1; m <= M; ++m) {
    const bool last = m == M;
    double* w = w_order.data() + std::size_t(m - 1) * ne;
    for (std::int32_t n = 1; n <= m; ++n) {
      // n-th vertical derivative at z = 0 of phi^(m-n+1)
      const std::int32_t src_order = m - n + 1;
      const cplx* src =
          src_order == 1 ? psih_ext.data() : ws_.phih.data() + std::size_t(src_order - 2) * nhe;
      const double* g = dz_[std::size_t(n - 1)].data();
      for (std::size_t i = 0; i < nhe; ++i) spec[i] = g[i] * src[i];
      if (n == 1) {
        fft_.backward_ext(std::span<const cplx>(ws_.spec), std::span<double>(w, ne));
        if (!last) {
          const double* q1 = q;
          for (std::size_t i = 0; i < ne; ++i) phi_next[i] = -(q1[i] * w[i]);
        }
        continue;
      }
      fft_.backward_ext(std::span<const cplx>(ws_.spec), ws_.d);
      const double* qw = q + std::size_t(n - 2) * ne;  // eta^(n-1) / (n-1)!
      if (last) {
        for (std::size_t i = 0; i < ne; ++i) w[i] += qw[i] * d[i];
      } else {
        const double* qp = q + std::size_t(n - 1) * ne;  // eta^n / n!
        for (std::size_t i = 0; i < ne; ++i) {
          w[i] += qw[i] * d[i];
          phi_next[i] -= qp[i] * d[i];
        }
      }
    }
    if (!last)
      fft_.forward_ext(ws_.phi_next,
                       std::span<cplx>(ws_.phih.data() + std::size_t(m - 1) * nhe, nhe));
  }
}

void hosm_rhs::nonlinear_terms(std::span<const double> w_order, std::int32_t M,
                               std::span<const double> eta_x, std::span<const double> psi_x,
                               std::span<const double> eta_y, std::span<const double> psi_y,
                               std::span<double> n_eta, std::span<double> n_psi) {
  const std::size_t ne = n_ext_;
  const bool two_d = !eta_y.empty();
  double* S = partial_.data();  // S[j] = W_1 + ... + W_j
  S[0] = 0.0;
  for (std::size_t i = 0; i < ne; ++i) {
    double high = 0.0;  // W_2 + ... + W_M
    for (std::int32_t m = 1; m <= M; ++m) {
      const double wm = w_order[std::size_t(m - 1) * ne + i];
      S[m] = S[m - 1] + wm;
      if (m >= 2) high += wm;
    }
    double quad = 0.0;  // sum over m1 + m2 <= M
    for (std::int32_t m1 = 1; m1 <= M - 1; ++m1) quad += w_order[std::size_t(m1 - 1) * ne + i] * S[M - m1];
    double slope_quad = 0.0;  // sum over m1 + m2 <= M - 2
    for (std::int32_t m1 = 1; m1 <= M - 3; ++m1)
      slope_quad += w_order[std::size_t(m1 - 1) * ne + i] * S[M - 2 - m1];
    double grad_cross = eta_x[i] * psi_x[i];
    double grad_psi2 = psi_x[i] * psi_x[i];
    double slope2 = eta_x[i] * eta_x[i];
    if (two_d) {
      grad_cross += eta_y[i] * psi_y[i];
      grad_psi2 += psi_y[i] * psi_y[i];
      slope2 += eta_y[i] * eta_y[i];
    }
    n_eta[i] = high - grad_cross + slope2 * S[M - 2];
    n_psi[i] = 0.5 * (quad - grad_psi2) + 0.5 * slope2 * slope_quad;
  }
}

void hosm_rhs::rhs_core_1d(std::span<const double> eta_ext, std::span<const cplx> etah_ext,
                           std::span<const cplx> psih_ext, std::span<double> w_order,
                           std::span<double> n_eta, std::span<double> n_psi, std::int32_t M,
                           std::span<double> eta_x, std::span<double> psi_x) {
  vertical_velocity(eta_ext, psih_ext, M, w_order);
  if (M < 2) {
    std::fill(n_eta.begin(), n_eta.end(), 0.0);
    std::fill(n_psi.begin(), n_psi.end(), 0.0);
    return;
  }
  derivative(etah_ext, state_.hosm_kx, eta_x);
  derivative(psih_ext, state_.hosm_kx, psi_x);
  nonlinear_terms(w_order, M, eta_x, psi_x, {}, {}, n_eta, n_psi);
}

void hosm_rhs::rhs_core_2d(std::span<const double> eta_ext, std::span<const cplx> etah_ext,
                           std::span<const cplx> psih_ext, std::span<double> w_order,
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

void hosm_rhs::rhs(double t, std::span<const double> eta, std::span<const double> psi,
                   std::span<double> eta_t, std::span<double> psi_t, std::int32_t M) {
  const config_state& cfg = config();
  const double g = cfg.G;
  M = std::clamp<std::int32_t>(M, 1, order_);

  fft_.forward(eta, ws_.etah);
  fft_.forward(psi, ws_.psih);

  if (M == 1) {
    // Linear waves: the products vanish, nothing is formed on the extended grid.
    for (std::size_t i = 0; i < nh_; ++i) ws_.eta_t_h[i] = linear_w_[i] * ws_.psih[i];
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

  // Back to the simulation grid once: the nonlinear terms, weighted by the
  // start-up ramp, plus the linear parts (W_1 spectrally, -g eta).
  const double r = ramp_factor(t, cfg.TA, cfg.NA);
  fft_.forward_ext(ws_.n_eta, ws_.spec);
  fft_.spectrum_truncate(ws_.spec, ws_.eta_t_h);
  fft_.forward_ext(ws_.n_psi, ws_.spec);
  fft_.spectrum_truncate(ws_.spec, ws_.psi_t_h);
  if (r != 1.0)
    for (std::size_t i = 0; i < nh_; ++i) {
      ws_.eta_t_h[i] *= r;
      ws_.psi_t_h[i] *= r;
    }
  for (std::size_t i = 0; i < nh_; ++i) ws_.eta_t_h[i] += linear_w_[i] * ws_.psih[i];
  fft_.backward(ws_.eta_t_h, eta_t);
  fft_.backward(ws_.psi_t_h, psi_t);
  for (std::size_t i = 0; i < n_; ++i) psi_t[i] -= g * eta[i];
}
