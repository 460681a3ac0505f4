#pragma once
// Kinematics of the high-order spectral model: the potential phi and its
// time derivative phi_t on a level z, carried from the free surface down (or
// up) to the level by the order-M vertical transfer in nstep sub-steps.
//
// At z = 0 too the result is the potential at the still-water level, not
// the surface potential: the transfer spans the distance eta. The surface
// value of phi_t comes from the model's surface derivatives by the chain
// rule, phi_t = d psi/dt - phi_z d eta/dt, with phi_z the vertical velocity
// at the surface to order M - 1.

#include <cstdint>
#include <span>
#include <vector>

#include "kinematics/kinematics.hpp"
#include "numerics/complex.hpp"

class kinematics_hosm_accurate : public kinematics {
 public:
  // model: the run's HOSM model (not owned); M: its order; nstep: H2_NSTEP.
  kinematics_hosm_accurate(const grid& sim, const grid& ext, const wave_model& model, std::int32_t M,
                           std::int32_t nstep, fft_layer& fft);

  const std::vector<double>& get_psi(double z) const override;
  const std::vector<complex>& get_psih(double z) const override;
  const std::vector<double>& get_psi_t(double z) const override;
  const std::vector<complex>& get_psih_t(double z) const override;

  std::int32_t order() const { return order_; }
  std::int32_t steps() const { return nstep_; }

 private:
  // phi_t of the level z into out, uncached.
  void psi_t_at_level(double z, std::span<double> out) const;

  std::int32_t nstep_ = 0;
  std::int32_t order_ = 0;
};
