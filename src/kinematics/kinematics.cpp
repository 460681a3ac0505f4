#include "kinematics/kinematics.hpp"

#include "state/run_error.hpp"

kinematics::kinematics(const grid& sim, const grid& ext, const wave_model& bound_model, fft_layer& fft)
    : model_(bound_model),
      fft_(fft),
      g_(sim.g),
      h_(sim.h),
      nx_(static_cast<std::int32_t>(sim.nx)),
      ny_(static_cast<std::int32_t>(sim.ny)),
      n_(static_cast<std::int32_t>(sim.n)),
      nxh_(static_cast<std::int32_t>(sim.nxh)),
      ndim_(sim.ndim),
      nx_ext_(static_cast<std::int32_t>(ext.nx)),
      ny_ext_(static_cast<std::int32_t>(ext.ny)),
      nxh_ext_(static_cast<std::int32_t>(ext.nxh)),
      k_ext_(ext.get_k()),
      tanh_kh_ext_(ext.get_tanh_kh()) {
  const auto field_ext = static_cast<std::size_t>(nx_ext_) * static_cast<std::size_t>(ny_ext_);
  const auto half_ext = static_cast<std::size_t>(nxh_ext_) * static_cast<std::size_t>(ny_ext_);
  const auto field = static_cast<std::size_t>(n_);
  const auto half = static_cast<std::size_t>(nxh_) * static_cast<std::size_t>(ny_);
  psi_.values.assign(field, 0.0);
  psi_t_.values.assign(field, 0.0);
  psih_.values.assign(half, complex{});
  psih_t_.values.assign(half, complex{});
  eta_ext_cache_.assign(field_ext, 0.0);
  psi_ext_cache_.assign(field_ext, 0.0);
  eta_t_ext_cache_.assign(field_ext, 0.0);
  psi_t_ext_cache_.assign(field_ext, 0.0);
  psih_ext_cache_.assign(half_ext, complex{});
}

void kinematics::update(double time) {
  t_ = time;
  // Exact comparison: the output step must see the fields of exactly this
  // instant. NaN never matches; +0 and -0 do.
  if (!(time == model_.t())) throw run_error(listing_free("Time mismatch in kinematics::update."));
  for (std::optional<double>* level : {&psi_.level, &psih_.level, &psi_t_.level, &psih_t_.level}) level->reset();
  filled_ = extended::none;
}

const std::vector<complex>& kinematics::psih_ext() const {
  return extended_field(extended::psih, psih_ext_cache_,
                        [&](std::vector<complex>& out) { fft_.forward_to_ext(model_.get_psi(), out); });
}

const std::vector<double>& kinematics::psi_ext() const {
  return extended_field(extended::psi, psi_ext_cache_,
                        [&](std::vector<double>& out) { fft_.backward_ext(psih_ext(), out); });
}

const std::vector<double>& kinematics::eta_ext() const {
  return extended_field(extended::eta, eta_ext_cache_,
                        [&](std::vector<double>& out) { fft_.interpolate_to_ext(model_.get_eta(), out); });
}

const std::vector<double>& kinematics::eta_t_ext() const {
  return extended_field(extended::eta_t, eta_t_ext_cache_,
                        [&](std::vector<double>& out) { fft_.interpolate_to_ext(model_.get_eta_t(), out); });
}

const std::vector<double>& kinematics::psi_t_ext() const {
  return extended_field(extended::psi_t, psi_t_ext_cache_,
                        [&](std::vector<double>& out) { fft_.interpolate_to_ext(model_.get_psi_t(), out); });
}

double kinematics::energy() const { return model_.energy(); }
