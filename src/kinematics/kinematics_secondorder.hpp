#pragma once
// Kinematics of the two second-order wave models.
//
// The models carry the potential psi on the free surface z = eta; at the
// still-water level the potential differs from it at second order by eta
// times the vertical velocity, phi(0) = psi - eta w. The correction is built
// from the companion linear model (eta_l, w_l = K psi_l, K = |k| tanh(|k| h)),
// formed on the extended grid and truncated to the simulation grid; its time
// derivative uses eta_l,t = K psi_l and w_l,t = K(-g eta_l). Each harmonic of
// the corrected still-water-level spectrum is carried to the level z with
// the linear level factor cosh(k (h + z)) / cosh(k h) (exp(k z) in deep
// water), which is exact for the bound waves too, being harmonic.
//
// The model and the companion are referred to, not owned; the caller steps
// the companion to the model's time before each update.

#include "kinematics/kinematics.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"

class kinematics_secondorder : public kinematics {
 public:
  // model: the second-order model (either kind); linear_model: its companion.
  kinematics_secondorder(const grid& sim, const grid& ext, const wave_model& model,
                         const wave_model_linear& linear_model, fft_layer& fft);

  const std::vector<double>& get_psi(double z) const override;
  const std::vector<complex>& get_psih(double z) const override;
  const std::vector<double>& get_psi_t(double z) const override;
  const std::vector<complex>& get_psih_t(double z) const override;

  // The companion's elevation and surface vertical velocity on the extended
  // grid, each computed at most once per update.
  const std::vector<double>& linear_eta() const;
  const std::vector<double>& linear_w() const;

 private:
  // B(factor * pad(spectrum)): a simulation half spectrum, multiplied on
  // the extended half plane, as an extended field.
  std::vector<double> multiply_padded(std::span<const complex> spectrum, const std::vector<double>& factor) const;
  // T(a b): the truncated spectrum of a product of two extended fields.
  std::vector<complex> truncated_product(const std::vector<double>& a, const std::vector<double>& b) const;
  // The corrected spectra of the level z, uncached.
  std::vector<complex> psih_at_level(double z) const;
  std::vector<complex> psih_t_at_level(double z) const;
  // Multiplies every coefficient by the level factor of its wavenumber.
  void carry_to_level(std::vector<complex>& spectrum, double z) const;

  const wave_model_linear& linear_model_;
  std::vector<double> k_abs_;      // |k|, simulation half plane
  std::vector<double> k_tanh_kh_;  // K = |k| tanh(|k| h), simulation half plane
  std::vector<double> cosh_kh_;    // cosh(|k| h), for the level factor
  std::vector<double> k_op_ext_;   // K on the extended half plane
  mutable std::vector<double> linear_eta_cache_;
  mutable std::vector<double> linear_w_cache_;
};
