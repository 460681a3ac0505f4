#include "kinematics/kinematics_linear.hpp"

#include <cmath>

kinematics_linear::kinematics_linear(const grid& sim, const grid& ext, const wave_model& model, fft_layer& fft)
    : kinematics(sim, ext, model, fft), k_abs_(sim.get_k()) {
  cosh_kh_.resize(k_abs_.size());
  for (std::size_t i = 0; i < k_abs_.size(); ++i) cosh_kh_[i] = std::cosh(k_abs_[i] * h());
}

double kinematics_linear::level_factor(double k, double z, double h, double cosh_kh) {
  if (h <= 0.0) return std::exp(k * z);
  // Short waves over deep but finite water: cosh overflows past about 710
  // while the quotient stays finite. Form it from exponentials then:
  // cosh(k(h+z))/cosh(kh) = (exp(kz) + exp(-k(2h+z))) / (1 + exp(-2kh)),
  // a sum of two terms that never multiplies an underflow by an overflow
  // (far below the bed, where the factor itself grows beyond any bound).
  if (std::isfinite(cosh_kh) && k * std::abs(h + z) < 700.0) return std::cosh(k * (h + z)) / cosh_kh;
  return (std::exp(k * z) + std::exp(-k * (2.0 * h + z))) / (1.0 + std::exp(-2.0 * k * h));
}

const std::vector<complex>& kinematics_linear::get_psih(double z) const {
  if (z == 0.0) return surface_psih_ = model().get_psih();
  return at_level(z, psih_, [&](std::vector<complex>& out) {
    out = model().get_psih();
    for (std::size_t i = 0; i < out.size(); ++i) out[i] *= level_factor(k_abs_[i], z, h(), cosh_kh_[i]);
  });
}

const std::vector<complex>& kinematics_linear::get_psih_t(double z) const {
  if (z == 0.0) return surface_psih_t_ = model().get_psih_t();
  return at_level(z, psih_t_, [&](std::vector<complex>& out) {
    out = model().get_etah();
    for (std::size_t i = 0; i < out.size(); ++i) out[i] *= -g() * level_factor(k_abs_[i], z, h(), cosh_kh_[i]);
  });
}

const std::vector<double>& kinematics_linear::get_psi(double z) const {
  if (z == 0.0) return surface_psi_ = model().get_psi();
  return at_level(z, psi_, [&](std::vector<double>& out) { transforms().backward(get_psih(z), out); });
}

const std::vector<double>& kinematics_linear::get_psi_t(double z) const {
  if (z == 0.0) return surface_psi_t_ = model().get_psi_t();
  return at_level(z, psi_t_, [&](std::vector<double>& out) { transforms().backward(get_psih_t(z), out); });
}
