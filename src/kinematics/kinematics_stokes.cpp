#include "kinematics/kinematics_stokes.hpp"

#include <cstddef>


kinematics_stokes::kinematics_stokes(const grid& sim, wave_model& model, double AC, double KCX, double KCY,
                                     std::int32_t STOKES_ORDER, fft_layer& fft)
    : kinematics(sim, sim, model, fft),
      stokes_wave(AC, KCX, KCY, sim.h, sim.g),
      order(STOKES_ORDER),
      x(sim.get_x_vector()),
      y(sim.get_y_vector()) {}

template <class Evaluator>
std::vector<double> kinematics_stokes::on_grid(Evaluator terms_at) const {
  const double time = model->t;
  std::vector<double> field(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (std::int32_t i = 0; i < nx; ++i)
    for (std::int32_t j = 0; j < ny; ++j) {
      const stokes::terms r = terms_at(time, x[i], y[j]);
      field[i + static_cast<std::size_t>(nx) * j] = r[0] + r[1] + r[2] + r[3] + r[4];
    }
  return field;
}

std::vector<double> kinematics_stokes::get_psi(double z) {
  return at_level(z, z_psi, psi_cache, [&] {
    return on_grid([&](double t, double xx, double yy) { return stokes_wave.phi(t, xx, yy, z, order); });
  });
}

std::vector<double> kinematics_stokes::get_psi_t(double z) {
  return at_level(z, z_psi_t, psi_t_cache, [&] {
    return on_grid([&](double t, double xx, double yy) { return stokes_wave.phi_t(t, xx, yy, z, order); });
  });
}

std::vector<complex> kinematics_stokes::get_psih(double z) {
  return at_level(z, z_psih, psih_cache, [&] { return fft_.forward(get_psi(z)); });
}

std::vector<complex> kinematics_stokes::get_psih_t(double z) {
  return at_level(z, z_psih_t, psih_t_cache, [&] { return fft_.forward(get_psi_t(z)); });
}
