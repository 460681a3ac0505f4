#include "models/wave_model_stokes.hpp"

#include <cstddef>

#include "frame/lazy_cache.hpp"

wave_model_stokes::wave_model_stokes(const grid& sim, double AC, double KCX, double KCY,
                                     std::int32_t STOKES_ORDER, fft_layer& fft)
    : fft_(fft), order(STOKES_ORDER), stokes_wave(AC, KCX, KCY, sim.h, sim.g) {
  init_base(sim, sim);
  const auto full = static_cast<std::size_t>(n);
  const auto half = static_cast<std::size_t>(nxh * ny);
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
  evaluate_state(0.0);
  t = 0.0;
  status = 2;
  set_flags(true, true, false, false, false, false, false, false);
}

template <class Evaluator>
void wave_model_stokes::evaluate(std::vector<double>& field, double time, Evaluator terms_at) const {
  for (std::int64_t i = 0; i < nx; ++i)
    for (std::int64_t j = 0; j < ny; ++j) {
      const stokes::terms r = terms_at(time, x[i], y[j]);
      field[i + nx * j] = r[0] + r[1] + r[2] + r[3] + r[4];
    }
}

void wave_model_stokes::evaluate_state(double time) {
  // eta and psi point by point, in the order the first evaluation checks
  // the Stokes order.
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
  t = time;
  status = 2;
  set_flags(true, true, false, false, false, false, false, false);
}

std::vector<double> wave_model_stokes::get_eta() { return eta; }

std::vector<double> wave_model_stokes::get_psi() { return psi; }

std::vector<double> wave_model_stokes::get_eta_t() {
  return cached(eta_t_valid, eta_t, [&](std::vector<double>& out) {
    evaluate(out, t, [&](double tt, double xx, double yy) { return stokes_wave.eta_t(tt, xx, yy, order); });
  });
}

std::vector<double> wave_model_stokes::get_psi_t() {
  return cached(psi_t_valid, psi_t, [&](std::vector<double>& out) {
    evaluate(out, t, [&](double tt, double xx, double yy) { return stokes_wave.phi_t_surface(tt, xx, yy, order); });
  });
}

std::vector<complex> wave_model_stokes::get_etah() {
  return cached(etah_valid, etah, [&](std::vector<complex>& out) { fft_.forward(get_eta(), out); });
}

std::vector<complex> wave_model_stokes::get_psih() {
  return cached(psih_valid, psih, [&](std::vector<complex>& out) { fft_.forward(get_psi(), out); });
}

std::vector<complex> wave_model_stokes::get_etah_t() {
  return cached(etah_t_valid, etah_t, [&](std::vector<complex>& out) { fft_.forward(get_eta_t(), out); });
}

std::vector<complex> wave_model_stokes::get_psih_t() {
  return cached(psih_t_valid, psih_t, [&](std::vector<complex>& out) { fft_.forward(get_psi_t(), out); });
}
