/*
 * Fills the potential and its time derivative by evaluating the closed-form theory at each grid
 * point, with one loop shared by both quantities and the evaluator passed in as a lambda. The
 * spectra are derived from these fields, not the reverse.
 */
#include "kinematics/kinematics_stokes.hpp"

#include <cstddef>

kinematics_stokes::kinematics_stokes(const grid& sim, const wave_model& model, double AC, double KCX, double KCY,
                                     std::int32_t STOKES_ORDER, fft_layer& fft)
    : kinematics(sim, sim, model, fft),
      stokes_wave_(AC, KCX, KCY, sim.h, sim.g),
      order_(STOKES_ORDER),
      x_(sim.get_x_vector()),
      y_(sim.get_y_vector()) {}

template <class Evaluator>
void kinematics_stokes::on_grid(Evaluator terms_at, std::vector<double>& field) const {
  // Read once, so that the whole field belongs to a single instant.
  const double time = model().t();
  const std::int32_t cols = nx(), rows = ny();
  field.resize(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  for (std::int32_t i = 0; i < cols; ++i)
    for (std::int32_t j = 0; j < rows; ++j) {
      const stokes::terms r = terms_at(time, x_[i], y_[j]);
      // x runs fastest: with cols = 4, point i = 1, j = 2 lands at 1 + 4 * 2 = 9. The five terms
      // are added whatever order_ is; the order reaches only the evaluator.
      field[i + static_cast<std::size_t>(cols) * j] = r[0] + r[1] + r[2] + r[3] + r[4];
    }
}

const std::vector<double>& kinematics_stokes::get_psi(double z) const {
  return at_level(z, psi_, [&](std::vector<double>& out) {
    on_grid([&](double t, double xx, double yy) { return stokes_wave_.phi(t, xx, yy, z, order_); }, out);
  });
}

const std::vector<double>& kinematics_stokes::get_psi_t(double z) const {
  return at_level(z, psi_t_, [&](std::vector<double>& out) {
    on_grid([&](double t, double xx, double yy) { return stokes_wave_.phi_t(t, xx, yy, z, order_); }, out);
  });
}

const std::vector<complex>& kinematics_stokes::get_psih(double z) const {
  return at_level(z, psih_, [&](std::vector<complex>& out) { transforms().forward(get_psi(z), out); });
}

const std::vector<complex>& kinematics_stokes::get_psih_t(double z) const {
  return at_level(z, psih_t_, [&](std::vector<complex>& out) { transforms().forward(get_psi_t(z), out); });
}
