#include "kinematics/kinematics.hpp"

#include "frame/lazy_cache.hpp"
#include "state/run_error.hpp"

kinematics::kinematics(const grid& sim, const grid& ext, wave_model& bound_model, fft_layer& fft)
    : model(&bound_model), fft_(fft) {
  g = sim.g;
  h = sim.h;
  nx = static_cast<std::int32_t>(sim.nx);
  ny = static_cast<std::int32_t>(sim.ny);
  n = static_cast<std::int32_t>(sim.n);
  nxh = static_cast<std::int32_t>(sim.nxh);
  ndim = sim.ndim;
  nx_ext = static_cast<std::int32_t>(ext.nx);
  ny_ext = static_cast<std::int32_t>(ext.ny);
  nxh_ext = static_cast<std::int32_t>(ext.nxh);

  const auto field = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  const auto half = static_cast<std::size_t>(nxh) * static_cast<std::size_t>(ny);
  const auto field_ext = static_cast<std::size_t>(nx_ext) * static_cast<std::size_t>(ny_ext);
  const auto half_ext = static_cast<std::size_t>(nxh_ext) * static_cast<std::size_t>(ny_ext);
  psi_cache.assign(field, 0.0);
  psi_t_cache.assign(field, 0.0);
  psih_cache.assign(half, complex{});
  psih_t_cache.assign(half, complex{});
  eta_ext_cache.assign(field_ext, 0.0);
  psi_ext_cache.assign(field_ext, 0.0);
  eta_t_ext_cache.assign(field_ext, 0.0);
  psi_t_ext_cache.assign(field_ext, 0.0);
  psih_ext_cache.assign(half_ext, complex{});
  k_ext = ext.get_k();
  tanh_kh_ext = ext.get_tanh_kh();
}

void kinematics::update(double time) {
  t = time;
  // Exact comparison: the output step must see the fields of exactly this
  // instant. NaN never matches; +0 and -0 do.
  if (!(time == model->t)) throw run_error(listing_free("Time mismatch in kinematics::update."));
  z_psi = z_psih = z_psi_t = z_psih_t = no_level;
  eta_ext_valid = psi_ext_valid = eta_t_ext_valid = psi_t_ext_valid = psih_ext_valid = false;
  linear_eta_valid = linear_w_valid = false;
}

std::vector<complex> kinematics::psih_ext() {
  return cached(psih_ext_valid, psih_ext_cache,
                [&](std::vector<complex>& out) { fft_.forward_to_ext(model->get_psi(), out); });
}

std::vector<double> kinematics::psi_ext() {
  return cached(psi_ext_valid, psi_ext_cache, [&](std::vector<double>& out) { fft_.backward_ext(psih_ext(), out); });
}

std::vector<double> kinematics::eta_ext() {
  return cached(eta_ext_valid, eta_ext_cache,
                [&](std::vector<double>& out) { fft_.interpolate_to_ext(model->get_eta(), out); });
}

std::vector<double> kinematics::eta_t_ext() {
  return cached(eta_t_ext_valid, eta_t_ext_cache,
                [&](std::vector<double>& out) { fft_.interpolate_to_ext(model->get_eta_t(), out); });
}

std::vector<double> kinematics::psi_t_ext() {
  return cached(psi_t_ext_valid, psi_t_ext_cache,
                [&](std::vector<double>& out) { fft_.interpolate_to_ext(model->get_psi_t(), out); });
}

double kinematics::energy() { return model->energy(); }
