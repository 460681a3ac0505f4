#include "kinematics/kinematics_hosm_accurate.hpp"

kinematics_hosm_accurate::kinematics_hosm_accurate(const grid& sim, const grid& ext, const wave_model& model,
                                                   std::int32_t M, std::int32_t nstep, fft_layer& fft)
    : kinematics(sim, ext, model, fft), nstep_(nstep), order_(M) {}

std::vector<double> kinematics_hosm_accurate::get_psi(double z) const {
  return at_level(z, psi_, [&] { return potential_at_level(psi_ext(), eta_ext(), z, order_, nstep_); });
}

std::vector<complex> kinematics_hosm_accurate::get_psih(double z) const {
  return at_level(z, psih_, [&] { return transforms().forward(get_psi(z)); });
}

std::vector<double> kinematics_hosm_accurate::get_psi_t(double z) const {
  return at_level(z, psi_t_, [&] { return psi_t_at_level(z); });
}

std::vector<double> kinematics_hosm_accurate::psi_t_at_level(double z) const {
  std::vector<double> surface = psi_t_ext();
  if (order_ > 1) {
    const std::vector<double> eta_e = eta_ext();
    const std::size_t ne = eta_e.size();
    const std::vector<double> q = modal_potentials(eta_e, psih_ext(), order_ - 1);
    std::vector<double> w(ne, 0.0);
    for (std::int32_t j = 0; j < order_ - 1; ++j)
      for (std::size_t i = 0; i < ne; ++i) w[i] += q[std::size_t(j) * ne + i];
    const std::vector<double> eta_t_e = eta_t_ext();
    for (std::size_t i = 0; i < ne; ++i) surface[i] -= w[i] * eta_t_e[i];
    transforms().dealias_ext(surface);
  }
  return potential_at_level(surface, eta_ext(), z, order_, nstep_);
}

std::vector<complex> kinematics_hosm_accurate::get_psih_t(double z) const {
  return at_level(z, psih_t_, [&] { return transforms().forward(get_psi_t(z)); });
}
