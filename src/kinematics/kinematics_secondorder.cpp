/*
 * Works in spectral space: the model's surface spectrum, less a quadratic correction built from
 * the companion linear model, is multiplied by a level factor per wavenumber, and the grid fields
 * are backward transforms of the result. The products behind the correction are formed pointwise
 * on the extended grid from two cached companion fields, which the potential and its time
 * derivative share.
 */
#include "kinematics/kinematics_secondorder.hpp"

#include <cmath>
#include <cstddef>

#include "kinematics/kinematics_linear.hpp"
#include "numerics/complex.hpp"

kinematics_secondorder::kinematics_secondorder(const grid& sim, const grid& ext, const wave_model& model,
                                               const wave_model_linear& linear_model, fft_layer& fft)
    : kinematics(sim, ext, model, fft), linear_model_(linear_model), k_abs_(sim.get_k()) {
  const std::vector<double> tanh_kh = sim.get_tanh_kh();
  k_tanh_kh_.resize(k_abs_.size());
  cosh_kh_.resize(k_abs_.size());
  for (std::size_t q = 0; q < k_abs_.size(); ++q) {
    k_tanh_kh_[q] = k_abs_[q] * tanh_kh[q];
    cosh_kh_[q] = std::cosh(k_abs_[q] * h());
  }
  const std::span<const double> k = k_ext(), tanh_k = tanh_kh_ext();
  // A second table of K is needed because multiply_padded applies its factor after padding, when
  // the spectrum has the extended half plane's length; k_tanh_kh_ fits only simulation spectra.
  k_op_ext_.resize(k.size());
  for (std::size_t q = 0; q < k.size(); ++q) k_op_ext_[q] = k[q] * tanh_k[q];
  const auto field_ext = static_cast<std::size_t>(nx_ext()) * static_cast<std::size_t>(ny_ext());
  linear_eta_cache_.assign(field_ext, 0.0);
  linear_w_cache_.assign(field_ext, 0.0);
}

// The factor must hold an entry for each padded coefficient, since the loop runs over the padded
// length.
std::vector<double> kinematics_secondorder::multiply_padded(std::span<const complex> spectrum,
                                                            const std::vector<double>& factor) const {
  std::vector<complex> padded = transforms().spectrum_pad(spectrum);
  for (std::size_t q = 0; q < padded.size(); ++q) padded[q] *= factor[q];
  return transforms().backward_ext(padded);
}

// Both fields must have the same length, that of the extended grid.
std::vector<complex> kinematics_secondorder::truncated_product(const std::vector<double>& a,
                                                               const std::vector<double>& b) const {
  std::vector<double> p(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) p[i] = a[i] * b[i];
  return transforms().forward_truncated(p);
}

const std::vector<double>& kinematics_secondorder::linear_eta() const {
  return extended_field(extended::linear_eta, linear_eta_cache_, [&](std::vector<double>& out) {
    transforms().interpolate_to_ext(linear_model_.get_eta(), out);
  });
}

const std::vector<double>& kinematics_secondorder::linear_w() const {
  return extended_field(extended::linear_w, linear_w_cache_,
                        [&](std::vector<double>& out) { out = multiply_padded(linear_model_.get_psih(), k_op_ext_); });
}

// Scales in place, so the spectrum must be on the simulation half plane like k_abs_ and cosh_kh_.
// The mean (k = 0) has factor 1 and stays as it is; over infinite depth, k = 2 at z = -0.5 gives
// exp(-1), about 0.37.
void kinematics_secondorder::carry_to_level(std::vector<complex>& spectrum, double z) const {
  for (std::size_t q = 0; q < spectrum.size(); ++q)
    spectrum[q] *= kinematics_linear::level_factor(k_abs_[q], z, h(), cosh_kh_[q]);
}

const std::vector<complex>& kinematics_secondorder::get_psih(double z) const {
  return at_level(z, psih_, [&](std::vector<complex>& out) { out = psih_at_level(z); });
}

std::vector<complex> kinematics_secondorder::psih_at_level(double z) const {
  std::vector<complex> result = model().get_psih();
  // Linear factors are enough here: replacing them by second-order ones would change the product
  // only at third order.
  const std::vector<complex> correction = truncated_product(linear_eta(), linear_w());
  for (std::size_t q = 0; q < result.size(); ++q) result[q] -= correction[q];
  // At z = 0 the level factor is 1, so the multiplication is skipped.
  if (z != 0.0) carry_to_level(result, z);
  return result;
}

const std::vector<complex>& kinematics_secondorder::get_psih_t(double z) const {
  return at_level(z, psih_t_, [&](std::vector<complex>& out) { out = psih_t_at_level(z); });
}

// Differentiates psi - eta w by the product rule, giving psi_t - eta w_t - eta_t w with linear
// quantities in both products.
std::vector<complex> kinematics_secondorder::psih_t_at_level(double z) const {
  std::vector<complex> result = model().get_psih_t();
  const std::vector<double>& eta_l = linear_eta();
  const std::vector<double>& w_l = linear_w();
  std::vector<complex> psih_l = linear_model_.get_psih();
  // The copied potential spectrum becomes that of eta_t here, by the linear surface condition
  // eta_t = K psi.
  for (std::size_t q = 0; q < psih_l.size(); ++q) psih_l[q] *= k_tanh_kh_[q];
  const std::vector<double> eta_t_l = transforms().backward_to_ext(psih_l);
  std::vector<complex> psih_t_l = linear_model_.get_etah();
  // The linear condition psi_t = -g eta turns the elevation spectrum into that of psi_t; applying
  // K next gives w_t.
  for (complex& c : psih_t_l) c *= -g();
  const std::vector<double> w_t_l = multiply_padded(psih_t_l, k_op_ext_);
  const std::vector<complex> first = truncated_product(eta_l, w_t_l);
  const std::vector<complex> second = truncated_product(eta_t_l, w_l);
  for (std::size_t q = 0; q < result.size(); ++q) result[q] = (result[q] - first[q]) - second[q];
  if (z != 0.0) carry_to_level(result, z);
  return result;
}

const std::vector<double>& kinematics_secondorder::get_psi(double z) const {
  return at_level(z, psi_, [&](std::vector<double>& out) { transforms().backward(get_psih(z), out); });
}

const std::vector<double>& kinematics_secondorder::get_psi_t(double z) const {
  return at_level(z, psi_t_, [&](std::vector<double>& out) { transforms().backward(get_psih_t(z), out); });
}
