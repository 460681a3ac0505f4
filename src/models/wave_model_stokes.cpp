/*
 * Evaluates one regular wave in closed form at each grid point, so a step to any time, earlier or
 * later, needs no previous state. The constructor and step fill the elevation and surface
 * potential at once and then register the new time with the base class. Time derivatives and half
 * spectra are filled on request through the base class's cache, and spectra are built from the
 * getters of the point fields.
 */
#include "models/wave_model_stokes.hpp"

#include <cstddef>


wave_model_stokes::wave_model_stokes(const grid& sim, double AC, double KCX, double KCY,
                                     std::int32_t STOKES_ORDER, fft_layer& fft)
    : fft_(fft), order(STOKES_ORDER), stokes_wave(AC, KCX, KCY, sim.h, sim.g) {
  // The same grid is passed twice because this model needs no padding. The array sizes below come
  // from the base class's n(), nxh() and ny(), so this call has to precede them.
  init_base(sim, sim);
  const auto full = static_cast<std::size_t>(n());
  const auto half = static_cast<std::size_t>(nxh() * ny());
  eta.resize(full);
  psi.resize(full);
  eta_t.resize(full);
  psi_t.resize(full);
  etah.resize(half);
  psih.resize(half);
  etah_t.resize(half);
  psih_t.resize(half);
  x = sim.get_x_vector();
  y = sim.get_y_vector();
  // The coordinate vectors must be filled by now, since evaluate_state indexes x and y for each
  // point.
  evaluate_state(0.0);
  set_state(0.0, step_outcome::done, fields::eta | fields::psi);
}

// Sums the five terms that terms_at returns at each point. Fields are stored with x fastest: with
// nx = 8, point (i, j) = (3, 2) lands at 3 + 8 * 2 = 19.
template <class Evaluator>
void wave_model_stokes::evaluate(std::vector<double>& field, double time, Evaluator terms_at) const {
  const std::int64_t nx = this->nx(), ny = this->ny();
  for (std::int64_t i = 0; i < nx; ++i)
    for (std::int64_t j = 0; j < ny; ++j) {
      const stokes::terms r = terms_at(time, x[i], y[j]);
      field[i + nx * j] = r[0] + r[1] + r[2] + r[3] + r[4];
    }
}

void wave_model_stokes::evaluate_state(double time) {
  // eta and psi point by point, in the order the first evaluation checks
  // the Stokes order.
  const std::int64_t nx = this->nx(), ny = this->ny();
  for (std::int64_t i = 0; i < nx; ++i)
    for (std::int64_t j = 0; j < ny; ++j) {
      const stokes::terms e = stokes_wave.eta(time, x[i], y[j], order);
      const stokes::terms p = stokes_wave.psi(time, x[i], y[j], order);
      eta[i + nx * j] = e[0] + e[1] + e[2] + e[3] + e[4];
      psi[i + nx * j] = p[0] + p[1] + p[2] + p[3] + p[4];
    }
}

void wave_model_stokes::step(double time) {
  evaluate_state(time);
  // The mask names only eta and psi, the two fields just computed; the derivatives and spectra of
  // the previous time are not listed as current.
  set_state(time, step_outcome::done, fields::eta | fields::psi);
}

std::vector<double> wave_model_stokes::get_eta() const { return eta; }

std::vector<double> wave_model_stokes::get_psi() const { return psi; }

std::vector<double> wave_model_stokes::get_eta_t() const {
  return cached(fields::eta_t, eta_t, [&](std::vector<double>& out) {
    evaluate(out, t(), [&](double tt, double xx, double yy) { return stokes_wave.eta_t(tt, xx, yy, order); });
  });
}

std::vector<double> wave_model_stokes::get_psi_t() const {
  return cached(fields::psi_t, psi_t, [&](std::vector<double>& out) {
    evaluate(out, t(), [&](double tt, double xx, double yy) { return stokes_wave.phi_t_surface(tt, xx, yy, order); });
  });
}

std::vector<complex> wave_model_stokes::get_etah() const {
  return cached(fields::etah, etah, [&](std::vector<complex>& out) { fft_.forward(get_eta(), out); });
}

std::vector<complex> wave_model_stokes::get_psih() const {
  return cached(fields::psih, psih, [&](std::vector<complex>& out) { fft_.forward(get_psi(), out); });
}

std::vector<complex> wave_model_stokes::get_etah_t() const {
  // Going through get_eta_t() also fills the eta_t cache, so a later request for the point field
  // costs no second evaluation.
  return cached(fields::etah_t, etah_t, [&](std::vector<complex>& out) { fft_.forward(get_eta_t(), out); });
}

std::vector<complex> wave_model_stokes::get_psih_t() const {
  return cached(fields::psih_t, psih_t, [&](std::vector<complex>& out) { fft_.forward(get_psi_t(), out); });
}
