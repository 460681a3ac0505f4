/*
 * Integrates eta and psi in time as one vector of grid values. The linear terms act on the
 * evolving state, while the quadratic forcing is built only from the companion linear solution at
 * the same time, so second-order terms never feed back into themselves. Products are formed on the
 * extended grid and cut back to the simulation grid. Evaluations move the companion to whatever
 * times the integrator asks for, so step puts it back to the time reached before the state is
 * published.
 */
#include "models/wave_model_secondorderode.hpp"

#include <algorithm>
#include <cstddef>

#include "models/second_order_factory.hpp"
#include "numerics/ode_solver_factory.hpp"
#include "state/run_error.hpp"
#include "state/stop_signal.hpp"

namespace {

// Zeroes the Nyquist column (even nx) and the Nyquist row (even ny) of a
// half spectrum (nxh, ny) of the simulation grid.
void drop_nyquist(std::span<complex> c, std::int64_t nx, std::int64_t ny) {
  const auto nxh = static_cast<std::size_t>(nx / 2 + 1);
  const auto rows = static_cast<std::size_t>(ny);
  // With nx = 8 a row holds 5 coefficients and the Nyquist column is index 4; with ny = 6 the
  // Nyquist row is 3. Odd sizes have no such mode, so a one-row grid (ny = 1) keeps its only row.
  if (nx % 2 == 0)
    for (std::size_t j = 0; j < rows; ++j) c[j * nxh + nxh - 1] = {};
  if (ny % 2 == 0)
    for (std::size_t i = 0; i < nxh; ++i) c[static_cast<std::size_t>(ny / 2) * nxh + i] = {};
}

}  // namespace

wave_model_secondorderode::wave_model_secondorderode(const grid& sim, const grid& ext, std::span<const complex> b0,
                                                     std::string_view odesolver, double abst, double relt, double dt,
                                                     fft_layer& fft)
    : fft_(fft), soode_linear_model(sim, ext, b0, fft) {
  init_base(sim, ext);
  const auto full = static_cast<std::size_t>(n());
  const auto half = static_cast<std::size_t>(nxh() * ny());
  // Both vectors hold the eta part in the first n entries and the psi part in the next n, the
  // layout that ode_rhs takes apart.
  y_.resize(2 * full);
  yp_.resize(2 * full);
  etah_.resize(half);
  psih_.resize(half);
  etah_t_.resize(half);
  psih_t_.resize(half);

  soode_k_abs = ext.get_k();
  soode_tanh_kh = ext.get_tanh_kh();
  soode_kx = ext.get_kx();
  soode_ky = ext.get_ky();
  const auto nxh_e = static_cast<std::size_t>(ext.nxh);
  const auto ny_e = static_cast<std::size_t>(ext.ny);
  // A first derivative multiplies by i k, which would make the real Nyquist coefficient imaginary,
  // and no real field has that. Its derivative factor is therefore zero, while soode_k_abs keeps
  // its value for the even operators.
  if (ext.nx % 2 == 0)
    for (std::size_t j = 0; j < ny_e; ++j) soode_kx[j * nxh_e + nxh_e - 1] = 0.0;
  if (ext.ny % 2 == 0)
    for (std::size_t i = 0; i < nxh_e; ++i) soode_ky[static_cast<std::size_t>(ext.nyh - 1) * nxh_e + i] = 0.0;

  const std::size_t half_ext = nxh_e * ny_e;
  const auto full_ext = static_cast<std::size_t>(ext.n);
  ws_.k_op.resize(half_ext);
  ws_.k2.resize(half_ext);
  for (std::size_t q = 0; q < half_ext; ++q) {
    ws_.k_op[q] = soode_tanh_kh[q] * soode_k_abs[q];
    ws_.k2[q] = soode_k_abs[q] * soode_k_abs[q];
  }
  {
    const auto k_sim = sim.get_k();
    const auto tanh_sim = sim.get_tanh_kh();
    // The linear term needs its own K on the simulation grid, because k_op is laid out for the
    // extended half spectrum and its indices do not match.
    ws_.k_op_sim.resize(half);
    for (std::size_t q = 0; q < half; ++q) ws_.k_op_sim[q] = tanh_sim[q] * k_sim[q];
  }
  for (auto* v : {&ws_.etah, &ws_.psih, &ws_.quad_eta, &ws_.quad_psi, &ws_.companion}) v->resize(half);
  for (auto* v : {&ws_.product_ext, &ws_.etah_lin_ext, &ws_.psih_lin_ext, &ws_.work_spectrum}) v->resize(half_ext);
  for (auto* v : {&ws_.eta_lin_ext, &ws_.w1_lin, &ws_.k2psi_lin, &ws_.kq_lin, &ws_.eta_lin_d, &ws_.psi_lin_d,
                  &ws_.eta_t_ext, &ws_.psi_t_ext})
    v->resize(full_ext);

  // Initial state: the free waves with their bound waves.
  {
    // The transformation is applied just once here, so it is built without precalculation and
    // released at the end of the block.
    const std::unique_ptr<second_order> coefficients = make_second_order(sim, b0, false);
    std::vector<complex> a(full);
    coefficients->add_second_order(b0, a);
    split_amplitudes(a, etah_, psih_);
  }
  fft_.backward(etah_, eta());
  fft_.backward(psih_, psi());

  // Gives yp_ the derivatives of the initial state, which the physical flags below promise. The
  // direct call bypasses ode_rhs, so it is not counted as an evaluation.
  rhs(0.0, eta(), psi(), eta_t(), psi_t());
  soode_linear_model.step(0.0);
  // etah_ and psih_ are the spectra that eta and psi were made from, so they count as valid here.
  // After an integrated step they no longer match, and step leaves their flags clear.
  set_state(0.0, step_outcome::not_stepped, fields::physical | fields::etah | fields::psih);

  const std::int64_t neqn = 2 * n();
  // A stop signal is honoured before the next evaluation of a long step.
  const ::ode_rhs f = [this](double time, std::span<const double> y, std::span<double> yp) {
    check_stop_signal();
    ode_rhs(time, y, yp);
  };
  solver_ = make_ode_solver(odesolver, neqn, f, relt, abst, {dt, sim, fft_});
  if (!solver_)
    throw run_error(listing_free(": Invalid choice of odesolver in wave_model_secondorderode::constructor."));
}

void wave_model_secondorderode::step(double tout) {
  // The counter covers one step, since record_integration adds it to the run's total: steps of 40
  // and 55 evaluations give 95.
  soode_rhs_call_count = 0;
  double time = t();
  // The integrator moves time to where it stopped, which can be short of tout after a tolerance
  // raise. The companion and set_state below therefore take time, not tout.
  solver_->integrate(y_, yp_, time, tout);
  record_integration(soode_rhs_call_count, solver_->relerr(), solver_->abserr());
  soode_linear_model.step(time);
  // Marking all four fields valid relies on yp_ holding the derivatives at the time reached. The
  // spectra are recomputed when asked for.
  set_state(time, integrator_outcome(solver_->iflag()), fields::physical);
}

void wave_model_secondorderode::ode_rhs(double time, std::span<const double> y, std::span<double> yp) {
  const auto nn = static_cast<std::size_t>(n());
  rhs(time, y.first(nn), y.subspan(nn, nn), yp.first(nn), yp.subspan(nn, nn));
  ++soode_rhs_call_count;
}

// Leaves source untouched but overwrites work_spectrum, which derivative_backward shares, so a
// result must be used from out and not from the work array.
void wave_model_secondorderode::multiply_backward(std::span<const complex> source, const std::vector<double>& factor,
                                                  std::span<double> out) {
  for (std::size_t q = 0; q < factor.size(); ++q) ws_.work_spectrum[q] = {factor[q] * source[q].real(), factor[q] * source[q].imag()};
  fft_.backward_ext(ws_.work_spectrum, out);
}

void wave_model_secondorderode::derivative_backward(std::span<const complex> source, const std::vector<double>& k,
                                                    std::span<double> out) {
  // Multiplies by i k written out in real parts: k = 2 and a coefficient 3 + 4i give -8 + 6i.
  for (std::size_t q = 0; q < k.size(); ++q) ws_.work_spectrum[q] = {-k[q] * source[q].imag(), k[q] * source[q].real()};
  fft_.backward_ext(ws_.work_spectrum, out);
}

void wave_model_secondorderode::rhs(double time, std::span<const double> eta, std::span<const double> psi,
                                    std::span<double> eta_t, std::span<double> psi_t) {
  workspace& w = ws_;

  // The state's spectra: the linear terms act on the simulation grid.
  fft_.forward(eta, w.etah);
  fft_.forward(psi, w.psih);

  // The companion linear solution at this time, without its Nyquist waves.
  soode_linear_model.step(time);
  const auto companion_on_ext = [&](std::span<const complex> half, std::span<complex> out) {
    // The linear model's spectrum is read-only, so the Nyquist modes are dropped in a copy. This
    // must come before padding, since on a larger grid those coefficients would become ordinary
    // waves.
    std::copy(half.begin(), half.end(), w.companion.begin());
    drop_nyquist(w.companion, nx(), ny());
    fft_.spectrum_pad(w.companion, out);
  };
  companion_on_ext(soode_linear_model.etah_view(), w.etah_lin_ext);
  fft_.backward_ext(w.etah_lin_ext, w.eta_lin_ext);
  companion_on_ext(soode_linear_model.psih_view(), w.psih_lin_ext);

  // w1 = K psi_l; w2 = eta_l |k|^2 psi_l - K(eta_l w1).
  multiply_backward(w.psih_lin_ext, w.k_op, w.w1_lin);
  multiply_backward(w.psih_lin_ext, w.k2, w.k2psi_lin);
  const std::size_t ne = w.eta_lin_ext.size();
  for (std::size_t i = 0; i < ne; ++i) w.kq_lin[i] = w.eta_lin_ext[i] * w.w1_lin[i];
  fft_.forward_ext(w.kq_lin, w.product_ext);
  // kq_lin first held the product eta_l w1; once that is in product_ext, the array is reused for K
  // of the product.
  multiply_backward(w.product_ext, w.k_op, w.kq_lin);

  // The quadratic terms on the extended grid.
  derivative_backward(w.etah_lin_ext, soode_kx, w.eta_lin_d);
  derivative_backward(w.psih_lin_ext, soode_kx, w.psi_lin_d);
  for (std::size_t i = 0; i < ne; ++i) {
    const double w2 = w.eta_lin_ext[i] * w.k2psi_lin[i] - w.kq_lin[i];
    w.eta_t_ext[i] = w2 - w.eta_lin_d[i] * w.psi_lin_d[i];
    w.psi_t_ext[i] = 0.5 * (w.w1_lin[i] * w.w1_lin[i] - w.psi_lin_d[i] * w.psi_lin_d[i]);
  }
  // The y derivatives reuse the arrays of the x derivatives, so the loop above must have used
  // those first. It also assigns the sums that this one subtracts from.
  if (ndim() == 2) {
    derivative_backward(w.etah_lin_ext, soode_ky, w.eta_lin_d);
    derivative_backward(w.psih_lin_ext, soode_ky, w.psi_lin_d);
    for (std::size_t i = 0; i < ne; ++i) {
      w.eta_t_ext[i] -= w.eta_lin_d[i] * w.psi_lin_d[i];
      w.psi_t_ext[i] -= 0.5 * (w.psi_lin_d[i] * w.psi_lin_d[i]);
    }
  }

  // Back on the simulation grid: the forced modes it holds, less its Nyquist
  // modes, plus the linear terms K psi and -g eta; the means removed.
  fft_.forward_truncated(w.eta_t_ext, w.quad_eta);
  fft_.forward_truncated(w.psi_t_ext, w.quad_psi);
  drop_nyquist(w.quad_eta, nx(), ny());
  drop_nyquist(w.quad_psi, nx(), ny());
  const std::size_t nh = w.etah.size();
  // Added after the Nyquist modes were dropped, so those modes of the state still evolve under the
  // linear terms and only lose their quadratic forcing.
  for (std::size_t q = 0; q < nh; ++q) {
    w.quad_eta[q] += w.k_op_sim[q] * w.psih[q];
    w.quad_psi[q] -= g() * w.etah[q];
  }
  // Index 0 is k = 0. With no mean in either derivative, the integration does not let the grid
  // means of eta and psi drift.
  w.quad_eta[0] = {};
  w.quad_psi[0] = {};
  fft_.backward(w.quad_eta, eta_t);
  fft_.backward(w.quad_psi, psi_t);
}

// The four physical getters copy straight from the integrated vectors and test no flag, because
// the constructor and every step leave these current.
std::vector<double> wave_model_secondorderode::get_eta() const { return {eta().begin(), eta().end()}; }

std::vector<double> wave_model_secondorderode::get_psi() const { return {psi().begin(), psi().end()}; }

std::vector<double> wave_model_secondorderode::get_eta_t() const { return {eta_t().begin(), eta_t().end()}; }

std::vector<double> wave_model_secondorderode::get_psi_t() const { return {psi_t().begin(), psi_t().end()}; }

std::vector<complex> wave_model_secondorderode::get_etah() const {
  return cached(fields::etah, etah_, [&](std::vector<complex>& out) { fft_.forward(eta(), out); });
}

std::vector<complex> wave_model_secondorderode::get_psih() const {
  return cached(fields::psih, psih_, [&](std::vector<complex>& out) { fft_.forward(psi(), out); });
}

std::vector<complex> wave_model_secondorderode::get_etah_t() const {
  return cached(fields::etah_t, etah_t_, [&](std::vector<complex>& out) { fft_.forward(eta_t(), out); });
}

std::vector<complex> wave_model_secondorderode::get_psih_t() const {
  return cached(fields::psih_t, psih_t_, [&](std::vector<complex>& out) { fft_.forward(psi_t(), out); });
}
