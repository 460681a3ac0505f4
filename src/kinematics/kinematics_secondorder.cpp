#include "kinematics/kinematics_secondorder.hpp"

#include <cmath>
#include <cstddef>

#include "frame/lazy_cache.hpp"
#include "kinematics/kinematics_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft.hpp"

namespace {

// B(factor * pad(spectrum)): a simulation half spectrum, multiplied on the
// extended half plane, as an extended field.
std::vector<double> multiply_padded(std::span<const complex> spectrum, const std::vector<double>& factor) {
  std::vector<complex> padded = spectrum_pad(spectrum);
  for (std::size_t q = 0; q < padded.size(); ++q) padded[q] *= factor[q];
  return fft_backward_ext(padded);
}

// T(a b): the truncated spectrum of a product of two extended fields.
std::vector<complex> truncated_product(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> p(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) p[i] = a[i] * b[i];
  return fft_forward_truncated(p);
}

}  // namespace

kinematics_secondorder kinematics_secondorder::constructor(const grid& sim, const grid& ext, wave_model& model,
                                                           wave_model_linear& linear_model) {
  kinematics_secondorder k;
  k.init(sim, ext);
  // Nothing is cached yet, at any level (z = 0 included, which this kind caches).
  k.z_psi = k.z_psih = k.z_psi_t = k.z_psih_t = no_level;
  k.k_abs = sim.get_k();
  const std::vector<double> tanh_kh = sim.get_tanh_kh();
  k.k_tanh_kh.resize(k.k_abs.size());
  k.cosh_kh_.resize(k.k_abs.size());
  for (std::size_t q = 0; q < k.k_abs.size(); ++q) {
    k.k_tanh_kh[q] = k.k_abs[q] * tanh_kh[q];
    k.cosh_kh_[q] = std::cosh(k.k_abs[q] * k.h);
  }
  k.k_op_ext_.resize(k.k_ext.size());
  for (std::size_t q = 0; q < k.k_ext.size(); ++q) k.k_op_ext_[q] = k.k_ext[q] * k.tanh_kh_ext[q];
  const auto field_ext = static_cast<std::size_t>(k.nx_ext) * static_cast<std::size_t>(k.ny_ext);
  k.linear_eta_cache.assign(field_ext, 0.0);
  k.linear_w_cache.assign(field_ext, 0.0);
  k.model = &model;
  k.linear_model = &linear_model;
  return k;
}

std::vector<double> kinematics_secondorder::linear_eta() {
  return cached(linear_eta_valid, linear_eta_cache,
                [&](std::vector<double>& out) { interpolate_to_ext(linear_model->get_eta(), out); });
}

std::vector<double> kinematics_secondorder::linear_w() {
  return cached(linear_w_valid, linear_w_cache,
                [&](std::vector<double>& out) { out = multiply_padded(linear_model->get_psih(), k_op_ext_); });
}

void kinematics_secondorder::carry_to_level(std::vector<complex>& spectrum, double z) const {
  for (std::size_t q = 0; q < spectrum.size(); ++q)
    spectrum[q] *= kinematics_linear::level_factor(k_abs[q], z, h, cosh_kh_[q]);
}

std::vector<complex> kinematics_secondorder::get_psih(double z) {
  return at_level(z, z_psih, psih_cache, [&] { return psih_at_level(z); });
}

std::vector<complex> kinematics_secondorder::psih_at_level(double z) {
  std::vector<complex> result = model->get_psih();
  const std::vector<complex> correction = truncated_product(linear_eta(), linear_w());
  for (std::size_t q = 0; q < result.size(); ++q) result[q] -= correction[q];
  if (z != 0.0) carry_to_level(result, z);
  return result;
}

std::vector<complex> kinematics_secondorder::get_psih_t(double z) {
  return at_level(z, z_psih_t, psih_t_cache, [&] { return psih_t_at_level(z); });
}

std::vector<complex> kinematics_secondorder::psih_t_at_level(double z) {
  std::vector<complex> result = model->get_psih_t();
  const std::vector<double> eta_l = linear_eta();
  const std::vector<double> w_l = linear_w();
  std::vector<complex> psih_l = linear_model->get_psih();
  for (std::size_t q = 0; q < psih_l.size(); ++q) psih_l[q] *= k_tanh_kh[q];
  const std::vector<double> eta_t_l = fft_backward_to_ext(psih_l);
  std::vector<complex> psih_t_l = linear_model->get_etah();
  for (complex& c : psih_t_l) c *= -g;
  const std::vector<double> w_t_l = multiply_padded(psih_t_l, k_op_ext_);
  const std::vector<complex> first = truncated_product(eta_l, w_t_l);
  const std::vector<complex> second = truncated_product(eta_t_l, w_l);
  for (std::size_t q = 0; q < result.size(); ++q) result[q] = (result[q] - first[q]) - second[q];
  if (z != 0.0) carry_to_level(result, z);
  return result;
}

std::vector<double> kinematics_secondorder::get_psi(double z) {
  return at_level(z, z_psi, psi_cache, [&] { return fft_backward(get_psih(z)); });
}

std::vector<double> kinematics_secondorder::get_psi_t(double z) {
  return at_level(z, z_psi_t, psi_t_cache, [&] { return fft_backward(get_psih_t(z)); });
}
