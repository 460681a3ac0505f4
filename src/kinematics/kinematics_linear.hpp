#pragma once
// Linear kinematics: the potential on a level z from the surface spectra of
// the bound model, each coefficient of wavenumber k carried down by the
// linear level factor cosh(k (h + z)) / cosh(k h) (exp(k z) in deep water).
// At z = 0 every evaluation hands out the model's own surface quantity.

#include <vector>

#include "kinematics/kinematics.hpp"
#include "numerics/complex.hpp"

class kinematics_linear : public kinematics {
 public:
  kinematics_linear(const grid& sim, const grid& ext, const wave_model& model, fft_layer& fft);

  const std::vector<double>& get_psi(double z) const override;
  const std::vector<complex>& get_psih(double z) const override;
  const std::vector<double>& get_psi_t(double z) const override;
  const std::vector<complex>& get_psih_t(double z) const override;

  // The linear level factor of wavenumber k at level z over depth h.
  static double level_factor(double k, double z, double h, double cosh_kh);

 private:
  std::vector<double> k_abs_;    // |k|, simulation half plane
  std::vector<double> cosh_kh_;  // cosh(|k| h)
  // The model's own quantities as the last request at z = 0 received them;
  // they bypass the level cache.
  mutable std::vector<double> surface_psi_, surface_psi_t_;
  mutable std::vector<complex> surface_psih_, surface_psih_t_;
};
