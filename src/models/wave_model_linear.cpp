#include "models/wave_model_linear.hpp"

#include <cmath>
#include <cstddef>

#include "frame/lazy_cache.hpp"
#include "models/canonical_amplitudes.hpp"

wave_model_linear::wave_model_linear(const grid& sim, const grid& ext, std::span<const complex> b0, fft_layer& fft)
    : fft_(fft) {
  init_base(sim, ext);
  k_tanh_kh_ = sim.get_k();
  const std::vector<double> tanh_kh = sim.get_tanh_kh();
  for (std::size_t q = 0; q < k_tanh_kh_.size(); ++q) k_tanh_kh_[q] *= tanh_kh[q];
  b0_.assign(b0.begin(), b0.end());
  omega_ = sim.get_omega_full();
  const auto full = static_cast<std::size_t>(n);
  const auto half = static_cast<std::size_t>(nxh * ny);
  eta_.resize(full);
  psi_.resize(full);
  eta_t_.resize(full);
  etah_.resize(half);
  psih_.resize(half);
  amplitudes_.resize(full);
  spectrum_.resize(half);
  split_amplitudes(b0_, etah_, psih_);
  t = 0.0;
  status = 2;
  set_flags(false, false, false, false, true, true, false, false);
}

void wave_model_linear::step(double time) {
  rotate_amplitudes(b0_, omega_, time, amplitudes_);
  split_amplitudes(amplitudes_, etah_, psih_);
  t = time;
  status = 2;
  set_flags(false, false, false, false, true, true, false, false);
}

std::vector<double> wave_model_linear::get_eta() {
  return cached(eta_valid, eta_, [&](std::vector<double>& out) { fft_.backward(etah_, out); });
}

std::vector<double> wave_model_linear::get_psi() {
  return cached(psi_valid, psi_, [&](std::vector<double>& out) { fft_.backward(psih_, out); });
}

std::vector<double> wave_model_linear::get_eta_t() {
  return cached(eta_t_valid, eta_t_, [&](std::vector<double>& out) {
    for (std::size_t q = 0; q < spectrum_.size(); ++q) spectrum_[q] = k_tanh_kh_[q] * psih_[q];
    fft_.backward(spectrum_, out);
  });
}

std::vector<double> wave_model_linear::get_psi_t() {
  std::vector<double> psi_t = get_eta();
  for (double& v : psi_t) v *= -g;
  return psi_t;
}

std::vector<complex> wave_model_linear::get_etah() { return etah_; }

std::vector<complex> wave_model_linear::get_psih() { return psih_; }

std::vector<complex> wave_model_linear::get_etah_t() {
  std::vector<complex> etah_t(psih_.size());
  for (std::size_t q = 0; q < psih_.size(); ++q) etah_t[q] = k_tanh_kh_[q] * psih_[q];
  return etah_t;
}

std::vector<complex> wave_model_linear::get_psih_t() {
  std::vector<complex> psih_t(etah_.size());
  for (std::size_t q = 0; q < etah_.size(); ++q) psih_t[q] = -g * etah_[q];
  return psih_t;
}
