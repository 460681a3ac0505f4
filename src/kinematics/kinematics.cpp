/*
 * Serves the wave model's surface fields on the extended grid from memory borrowed from the FFT
 * layer, and ties cached results to one model instant. A getter first makes room, then claims the
 * area and only then tests its flag, so a claim lost to other work leads to a refill. One layout
 * routine both measures and places the arrays, which keeps the reserved size and the placement in
 * step.
 */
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
  const auto field = static_cast<std::size_t>(n_);
  const auto half = static_cast<std::size_t>(nxh_) * static_cast<std::size_t>(ny_);
  psi_.values.assign(field, 0.0);
  psi_t_.values.assign(field, 0.0);
  psih_.values.assign(half, complex{});
  psih_t_.values.assign(half, complex{});
}

void kinematics::reserve_extended() const {
  // The flag must be set before rebind_scratch, because lay_out reads it to decide whether the
  // five caches take space.
  if (has_extended_) return;
  has_extended_ = true;
  rebind_scratch();
}

void kinematics::claim_scratch() const {
  if (fft_.scratch().claim(scratch_user_)) return;
  lay_out(true);
  // The spans now point at memory that others have written, so their flags go; linear_eta and
  // linear_w lie elsewhere and keep theirs.
  filled_ = filled_ & own_caches;
}

void kinematics::rebind_scratch() const {
  fft_.scratch().reserve(lay_out(false));
  // A new layout is laid out afresh even where the area stayed put.
  fft_.scratch().drop_claim();
  claim_scratch();
}

std::size_t kinematics::lay_out(bool assign) const {
  const auto field = static_cast<std::size_t>(nx_ext_) * static_cast<std::size_t>(ny_ext_);
  const auto half = static_cast<std::size_t>(nxh_ext_) * static_cast<std::size_t>(ny_ext_);
  // The measuring pass has no base address, so place drops what take returns and only the running
  // size counts. Both passes must take the same arrays in the same order.
  scratch_layout area(assign ? fft_.scratch().data() : nullptr);
  auto place = [&](auto& member, auto taken) {
    if (assign) member = taken;
  };
  if (has_extended_) {
    place(ext_.eta, area.take<double>(field));
    place(ext_.psi, area.take<double>(field));
    place(ext_.eta_t, area.take<double>(field));
    place(ext_.psi_t, area.take<double>(field));
    place(ext_.psih, area.take<complex>(half));
  }
  transfer_workspace& w = work_;
  if (w.order > 0) {
    // Order 1 gives next and product no elements; order 2 gives product a half plane, and order 3
    // fills both.
    place(w.next, area.take<double>(w.order >= 3 ? field : 0));
    for (auto& d : w.derivatives) place(d, area.take<double>(field));
    for (auto& s : w.spectra) place(s, area.take<complex>(half));
    place(w.product, area.take<complex>(w.order >= 2 ? half : 0));
    place(w.carried, area.take<double>(field));
  }
  if (assign) {
    // These raw pointers go stale whenever the derivative fields move, so each placement rebuilds
    // them.
    w.rows.clear();
    for (auto& d : w.derivatives) w.rows.push_back(d.data());
  }
  return area.size();
}

void kinematics::update(double time) {
  t_ = time;
  // Exact comparison: the output step must see the fields of exactly this
  // instant. NaN never matches; +0 and -0 do.
  if (!(time == model_.t())) throw run_error(listing_free("Time mismatch in kinematics::update."));
  // Dropping the level is enough to force a refill; the arrays keep their storage, so references
  // handed out stay valid.
  for (std::optional<double>* level : {&psi_.level, &psih_.level, &psi_t_.level, &psih_t_.level}) level->reset();
  filled_ = extended::none;
}

std::span<const complex> kinematics::psih_ext() const {
  return scratch_field(extended::psih, ext_.psih,
                        [&](std::span<complex> out) { fft_.forward_to_ext(model_.get_psi(), out); });
}

std::span<const double> kinematics::psi_ext() const {
  // The nested psih_ext call finds the room reserved and the area claimed, so it lays nothing out
  // again and out stays valid.
  return scratch_field(extended::psi, ext_.psi, [&](std::span<double> out) { fft_.backward_ext(psih_ext(), out); });
}

std::span<const double> kinematics::eta_ext() const {
  return scratch_field(extended::eta, ext_.eta,
                        [&](std::span<double> out) { fft_.interpolate_to_ext(model_.get_eta(), out); });
}

std::span<const double> kinematics::eta_t_ext() const {
  return scratch_field(extended::eta_t, ext_.eta_t,
                        [&](std::span<double> out) { fft_.interpolate_to_ext(model_.get_eta_t(), out); });
}

std::span<const double> kinematics::psi_t_ext() const {
  return scratch_field(extended::psi_t, ext_.psi_t,
                        [&](std::span<double> out) { fft_.interpolate_to_ext(model_.get_psi_t(), out); });
}

double kinematics::energy() const { return model_.energy(); }
