/*
 * Covers the interval in equal Fehlberg steps, using ode_solver_rkf45::fehl without its error
 * test. After each step integrate filters the state, evaluates the derivative of the filtered
 * state and then, if asked, pumps the energy; this order matters because the energy depends on
 * both y and yp. y holds two fields of n_ values one after the other, and yp must hold the
 * derivative at (t, y) on entry.
 */
#include "numerics/ode_solver_rkf45step.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "frame/io.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/wave_energy.hpp"
#include "state/run_error.hpp"

// The transforms are kept by reference, so fft must outlive this object. With breaking values
// other than 1 and 2 the filter stays empty and e0 is ignored, even if pumping was requested.
ode_solver_rkf45step::ode_solver_rkf45step(ode_rhs f, double dt, const grid& g, fft_layer& fft, int breaking,
                                           const breaking_filter& filter, std::optional<double> e0)
    : ode_solver(2 * g.n, -1.0, -1.0),
      f_(std::move(f)),
      fft_(fft),
      dt_(dt),
      breaking_(breaking),
      g_(g.g),
      n_(g.n),
      w_(static_cast<std::size_t>(2 * g.n)) {
  if (filtering()) {
    filter_ = g.get_kxky_filter(breaking, filter.fc, filter.kp, filter.beta1, filter.beta2);
    spectrum_.resize(filter_.size());
    energy_pumping_ = filter.energy_pumping;
    if (energy_pumping_) {
      if (!e0) {
        throw run_error(listing_free("Initial energy not present in ode_solver_rkf45step."));
      }
      e0_ = *e0;
    }
  }
}

void ode_solver_rkf45step::step(const ode_rhs& f, std::span<double> y, double t, double h,
                                std::span<const double> yp, ode_solver_rkf45::stages& w) {
  ode_solver_rkf45::fehl(f, y, t, h, yp, w);
  // y is replaced only after fehl has finished, since every stage starts from the old y.
  std::copy(w.s.begin(), w.s.end(), y.begin());
}

double ode_solver_rkf45step::state_energy(std::span<const double> y, std::span<const double> yp) const {
  const auto n = static_cast<std::size_t>(n_);
  return wave_energy(y.first(n), y.subspan(n, n), yp.first(n), g_);
}

void ode_solver_rkf45step::apply_filter(std::span<double> y) {
  const auto n = static_cast<std::size_t>(n_);
  // Both fields pass through the same spectrum_ buffer, so each is transformed back before the
  // next one is read.
  for (std::span<double> field : {y.first(n), y.subspan(n, n)}) {
    fft_.forward(field, spectrum_);
    for (std::size_t q = 0; q < spectrum_.size(); ++q) spectrum_[q] *= filter_[q];
    fft_.backward(spectrum_, field);
  }
}

double ode_solver_rkf45step::pump_energy(std::span<double> y, std::span<double> yp) {
  const double e = state_energy(y, yp);
  // The factor sqrt(e0 / e) is a real number only when both are positive.
  if (!(e > 0.0 && e0_ > 0.0 && std::isfinite(e) && std::isfinite(e0_))) {
    if (!pump_warned_) {
      io::write_free(io::output_unit,
                     "Warning: energy pumping in ode_solver_rkf45step skipped: energy not positive, E =", e,
                     " E0 =", e0_);
      pump_warned_ = true;
    }
    return 1.0;
  }
  // Each energy term is a product of two scaled values, so the energy grows by c^2: e = 1 and e0 =
  // 4 give c = 2. Scaling y alone would miss e0, because psi eta_t would grow only by c.
  const double c = std::sqrt(e0_ / e);
  for (double& v : y) v *= c;
  for (double& v : yp) v *= c;
  return c;
}

void ode_solver_rkf45step::integrate(std::span<double> y, std::span<double> yp, double& t, double tout) {
  const auto neqn = static_cast<std::size_t>(neqn_);
  if (neqn_ < 1 || y.size() != neqn || yp.size() != neqn || !(dt_ > 0.0) || !std::isfinite(dt_) ||
      !std::isfinite(t) || !std::isfinite(tout)) {
    iflag_ = 6;
    return;
  }
  const double d = tout - t;
  if (d == 0.0) {
    iflag_ = 2;
    return;
  }
  // Equal steps of about dt, rounded half away from zero, at least one.
  const double x = std::abs(d) / dt_ + 0.5;
  // Written as a negation so that a NaN quotient is refused as well, before the cast to an
  // integer.
  if (!(x < static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    iflag_ = 6;
    return;
  }
  // An interval of 1 with dt = 0.3 gives x = 3.83, so 3 steps of 0.333; an interval of 0.1 gives x
  // = 0.83, which is raised to 1 step.
  const std::int64_t steps = std::max<std::int64_t>(1, static_cast<std::int64_t>(x));
  const double h = d / static_cast<double>(steps);

  const double t0 = t;
  for (std::int64_t i = 1; i <= steps; ++i) {
    const double tc = t;
    ode_solver_rkf45::fehl(f_, y, tc, h, yp, w_);
    // Checked before the copy, so y and t stay at the last finite state.
    if (!ode_detail::all_finite(w_.s)) {
      iflag_ = 6;
      return;
    }
    std::copy(w_.s.begin(), w_.s.end(), y.begin());
    // Computed from t0 so that rounding errors do not add up over the steps; the last step lands
    // exactly on tout.
    t = i == steps ? tout : t0 + static_cast<double>(i) * h;
    if (filtering()) apply_filter(y);
    f_(t, y, yp);
    if (!ode_detail::all_finite(y) || !ode_detail::all_finite(yp)) {
      iflag_ = 6;
      return;
    }
    if (filtering() && energy_pumping_) pump_energy(y, yp);
  }
  iflag_ = 2;
  t = tout;
}
