/*
 * Evaluates the potential and its time derivative on a level by running surface fields through the
 * base class's vertical transfer, then obtains the spectra as forward transforms of those grid
 * fields. A spectrum request therefore goes through the matching field getter first.
 */
#include "kinematics/kinematics_hosm_accurate.hpp"

kinematics_hosm_accurate::kinematics_hosm_accurate(const grid& sim, const grid& ext, const wave_model& model,
                                                   std::int32_t M, std::int32_t nstep, fft_layer& fft)
    : kinematics(sim, ext, model, fft), nstep_(nstep), order_(M) {
  reserve_extended();
  reserve_transfer(M);
}

const std::vector<double>& kinematics_hosm_accurate::get_psi(double z) const {
  return at_level(z, psi_, [&](std::vector<double>& out) {
    potential_at_level(psi_ext(), eta_ext(), z, order_, nstep_, out);
  });
}

const std::vector<complex>& kinematics_hosm_accurate::get_psih(double z) const {
  return at_level(z, psih_, [&](std::vector<complex>& out) { transforms().forward(get_psi(z), out); });
}

const std::vector<double>& kinematics_hosm_accurate::get_psi_t(double z) const {
  return at_level(z, psi_t_, [&](std::vector<double>& out) { psi_t_at_level(z, out); });
}

void kinematics_hosm_accurate::psi_t_at_level(double z, std::span<double> out) const {
  const std::span<const double> psi_t_e = psi_t_ext();
  // At order 1 the velocity would be summed to order 0, which is zero, so psi_t is already the
  // surface value.
  if (order_ <= 1) {
    potential_at_level(psi_t_e, eta_ext(), z, order_, nstep_, out);
    return;
  }
  // The surface value psi_t - w eta_t, built where the transfer carries its
  // field, w the surface vertical velocity to order M - 1.
  const std::span<double> surface = transfer_field(order_);
  // This reserves for order_ - 1 + 1 = order_, no more than transfer_field just did, so the
  // workspace is not regrown under the span.
  vertical_velocity(eta_ext(), psih_ext(), order_ - 1, surface);
  const std::span<const double> eta_t_e = eta_t_ext();
  for (std::size_t i = 0; i < surface.size(); ++i) surface[i] = psi_t_e[i] - surface[i] * eta_t_e[i];
  transforms().dealias_ext(surface);
  // Input and output share the workspace's carried field: the transfer transforms its input, and
  // reads each point, before overwriting it.
  potential_at_level(surface, eta_ext(), z, order_, nstep_, out);
}

const std::vector<complex>& kinematics_hosm_accurate::get_psih_t(double z) const {
  return at_level(z, psih_t_, [&](std::vector<complex>& out) { transforms().forward(get_psi_t(z), out); });
}
