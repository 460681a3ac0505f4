#include "kinematics/kinematics_hosm_accurate.hpp"

#include "numerics/fft.hpp"

kinematics_hosm_accurate kinematics_hosm_accurate::constructor(const grid& sim, const grid& ext, wave_model& model,
                                                               std::int32_t M, std::int32_t nstep) {
  kinematics_hosm_accurate k;
  k.init(sim, ext);
  k.order = M;
  k.nstep = nstep;
  k.model = &model;
  return k;
}

std::vector<double> kinematics_hosm_accurate::get_psi(double z) {
  if (level_hit(z, z_psi)) return psi_cache;
  psi_cache = potential_at_level(psi_ext(), eta_ext(), z, order, nstep);
  z_psi = z;
  return psi_cache;
}

std::vector<kinematics::complex> kinematics_hosm_accurate::get_psih(double z) {
  if (level_hit(z, z_psih)) return psih_cache;
  psih_cache = fft_forward(get_psi(z));
  z_psih = z;
  return psih_cache;
}

std::vector<double> kinematics_hosm_accurate::get_psi_t(double z) {
  if (level_hit(z, z_psi_t)) return psi_t_cache;
  std::vector<double> surface = psi_t_ext();
  if (order > 1) {
    const std::vector<double> eta_e = eta_ext();
    const std::size_t ne = eta_e.size();
    const std::vector<double> q = modal_potentials(eta_e, psih_ext(), order - 1);
    std::vector<double> w(ne, 0.0);
    for (std::int32_t j = 0; j < order - 1; ++j)
      for (std::size_t i = 0; i < ne; ++i) w[i] += q[std::size_t(j) * ne + i];
    const std::vector<double> eta_t_e = eta_t_ext();
    for (std::size_t i = 0; i < ne; ++i) surface[i] -= w[i] * eta_t_e[i];
    dealias_ext(surface);
  }
  psi_t_cache = potential_at_level(surface, eta_ext(), z, order, nstep);
  z_psi_t = z;
  return psi_t_cache;
}

std::vector<kinematics::complex> kinematics_hosm_accurate::get_psih_t(double z) {
  if (level_hit(z, z_psih_t)) return psih_t_cache;
  psih_t_cache = fft_forward(get_psi_t(z));
  z_psih_t = z;
  return psih_t_cache;
}
