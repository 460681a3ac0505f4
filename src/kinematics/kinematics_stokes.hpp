#pragma once
// Kinematics of a regular Stokes wave: the potential phi and its partial
// time derivative phi_t on a level z, evaluated point by point from the
// Stokes theory (models/stokes.hpp) at the bound model's time. Its own
// theory object is built from the same wave parameters as the model's; of
// the model only the time is read. At z = 0 the result is the theory's
// potential at the still-water level, not the surface potential psi that
// the model takes at z = eta. Any level is evaluated by the same closed
// form, also above the still-water level.
//
// The simulation grid serves as the extended grid; the extended caches of
// the base stay unused. The spectra are forward transforms on the run's FFT
// layer.

#include <cstdint>
#include <vector>

#include "kinematics/kinematics.hpp"
#include "models/stokes.hpp"
#include "numerics/complex.hpp"

class kinematics_stokes : public kinematics {
 public:
  kinematics_stokes(const grid& sim, const wave_model& model, double AC, double KCX, double KCY,
                    std::int32_t STOKES_ORDER, fft_layer& fft);

  const std::vector<double>& get_psi(double z) const override;
  const std::vector<complex>& get_psih(double z) const override;
  const std::vector<double>& get_psi_t(double z) const override;
  const std::vector<complex>& get_psih_t(double z) const override;

  const stokes& wave() const { return stokes_wave_; }
  std::int32_t stokes_order() const { return order_; }

 private:
  // The sum of one evaluator's terms on every grid point at level z and the
  // model's time, into field (nx, ny).
  template <class Evaluator>
  void on_grid(Evaluator terms_at, std::vector<double>& field) const;

  stokes stokes_wave_;
  std::int32_t order_ = 0;
  std::vector<double> x_;  // nx values
  std::vector<double> y_;  // ny values (0 in one dimension)
};
