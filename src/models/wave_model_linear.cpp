/*
 * Evaluates the free-wave solution at a requested time and serves its fields. The constructor and
 * step both leave fresh half spectra in etah_ and psih_, then call set_state, which drops the
 * cached fields. The getters transform or scale those two spectra on request, so only b0_ and
 * omega_ carry over from one step to the next.
 */
#include "models/wave_model_linear.hpp"

#include <cmath>
#include <cstddef>

#include "models/canonical_amplitudes.hpp"

wave_model_linear::wave_model_linear(const grid& sim, const grid& ext, std::span<const complex> b0, fft_layer& fft)
    : fft_(fft) {
  init_base(sim, ext);
  k_tanh_kh_ = sim.get_k();
  const std::vector<double> tanh_kh = sim.get_tanh_kh();
  for (std::size_t q = 0; q < k_tanh_kh_.size(); ++q) k_tanh_kh_[q] *= tanh_kh[q];
  b0_.assign(b0.begin(), b0.end());
  omega_ = sim.get_omega_full();
  const auto full = static_cast<std::size_t>(n());
  const auto half = static_cast<std::size_t>(nxh() * ny());
  eta_.resize(full);
  psi_.resize(full);
  eta_t_.resize(full);
  etah_.resize(half);
  psih_.resize(half);
  amplitudes_.resize(full);
  spectrum_.resize(half);
  split_amplitudes(b0_, etah_, psih_);
  set_state(0.0, step_outcome::done, fields::etah | fields::psih);
}

void wave_model_linear::step(double time) {
  // Turning b0_ itself, not the amplitudes of the previous step, keeps round-off from building up
  // over a long run.
  rotate_amplitudes(b0_, omega_, time, amplitudes_);
  split_amplitudes(amplitudes_, etah_, psih_);
  set_state(time, step_outcome::done, fields::etah | fields::psih);
}

std::vector<double> wave_model_linear::get_eta() const {
  return cached(fields::eta, eta_, [&](std::vector<double>& out) { fft_.backward(etah_, out); });
}

std::vector<double> wave_model_linear::get_psi() const {
  return cached(fields::psi, psi_, [&](std::vector<double>& out) { fft_.backward(psih_, out); });
}

std::vector<double> wave_model_linear::get_eta_t() const {
  return cached(fields::eta_t, eta_t_, [&](std::vector<double>& out) {
    // The product goes to a work array because psih_ is the state and must survive the getter.
    for (std::size_t q = 0; q < spectrum_.size(); ++q) spectrum_[q] = k_tanh_kh_[q] * psih_[q];
    fft_.backward(spectrum_, out);
  });
}

std::vector<double> wave_model_linear::get_psi_t() const {
  // Needs no transform of its own: eta's cache is filled if it was clear, and the returned copy is
  // scaled. With g = 9.81, an elevation of 0.5 gives -4.905. The psi_t flag stays clear.
  std::vector<double> psi_t = get_eta();
  for (double& v : psi_t) v *= -g();
  return psi_t;
}

// No flag test is needed, since the constructor and every step refill both state spectra.
std::vector<complex> wave_model_linear::get_etah() const { return etah_; }

std::vector<complex> wave_model_linear::get_psih() const { return psih_; }

std::vector<complex> wave_model_linear::get_etah_t() const {
  std::vector<complex> etah_t(psih_.size());
  for (std::size_t q = 0; q < psih_.size(); ++q) etah_t[q] = k_tanh_kh_[q] * psih_[q];
  return etah_t;
}

std::vector<complex> wave_model_linear::get_psih_t() const {
  std::vector<complex> psih_t(etah_.size());
  for (std::size_t q = 0; q < etah_.size(); ++q) psih_t[q] = -g() * etah_[q];
  return psih_t;
}
