/*
 * Integrates y from t to tout with Fehlberg steps whose size follows an error estimate. integrate
 * lets accept_call interpret the request flag, has start evaluate the first derivative when an
 * integration begins, picks a step size if none is known yet, and hands over to step_to, or to
 * extrapolate when the interval is too short. step_to repeats fehl and error_norm until a step
 * passes. Flags, step size and counters persist in the object between calls, and a continuing call
 * relies on yp still holding the derivative at (t, y).
 */
#include "numerics/ode_solver_rkf45.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

using ode_detail::unit_roundoff;
// Sets both the shortest step, as a fraction of |t|, and the longest interval that extrapolate
// covers without stepping.
constexpr double u26 = 26.0 * unit_roundoff;

// Error estimate normaliser and the bounds of the step-size factor.
constexpr double error_normaliser = 752400.0;
constexpr double shrink_bound = 59049.0;       // 9^5: factor 0.1
constexpr double growth_bound = 0.0001889568;  // 0.18^5: factor 5

double pow5(double h) {
  const double h2 = h * h;
  return h2 * h2 * h;
}

}  // namespace

// A negative neqn gives empty work storage instead of a huge unsigned size; accept_call then
// answers with outcome 8.
ode_solver_rkf45::ode_solver_rkf45(std::int64_t neqn, ode_rhs f, double relerr, double abserr)
    : ode_solver(neqn, relerr, abserr), f_(std::move(f)), w_(static_cast<std::size_t>(std::max<std::int64_t>(neqn, 0))) {}

// Writes only to w, so after a rejected step the caller can try again from the same y and yp. The
// weights of each stage sum to its time offset: in stage 3, (1932 + 7296 - 7200) / 2197 = 12/13.
void ode_solver_rkf45::fehl(const ode_rhs& f, std::span<const double> y, double t, double h,
                            std::span<const double> yp, stages& w) {
  const std::size_t n = y.size();
  double* const k1 = w.k1.data();
  double* const k2 = w.k2.data();
  double* const k3 = w.k3.data();
  double* const k4 = w.k4.data();
  double* const k5 = w.k5.data();
  double* const s = w.s.data();

  // Stage arguments of stages 1 to 4 are formed in k5, that of stage 5 in
  // k1, which is no longer needed by then.
  double ch = h * 0.25;
  for (std::size_t k = 0; k < n; ++k) k5[k] = y[k] + ch * yp[k];
  f(t + 0.25 * h, w.k5, w.k1);

  ch = h * 0.09375;
  for (std::size_t k = 0; k < n; ++k) k5[k] = y[k] + ch * (yp[k] + 3.0 * k1[k]);
  f(t + 0.375 * h, w.k5, w.k2);

  ch = h / 2197.0;
  for (std::size_t k = 0; k < n; ++k) k5[k] = y[k] + ch * (1932.0 * yp[k] + (7296.0 * k2[k] - 7200.0 * k1[k]));
  f(t + (12.0 * h) / 13.0, w.k5, w.k3);

  ch = h / 4104.0;
  for (std::size_t k = 0; k < n; ++k)
    k5[k] = y[k] + ch * ((8341.0 * yp[k] - 845.0 * k3[k]) + (29440.0 * k2[k] - 32832.0 * k1[k]));
  f(t + h, w.k5, w.k4);

  ch = h / 20520.0;
  // Each k1[k] is read before it is overwritten, so the update works in place. Afterwards k1 holds
  // a state and no derivative; error_norm therefore reads only k2 to k5.
  for (std::size_t k = 0; k < n; ++k)
    k1[k] = y[k] + ch * ((-6080.0 * yp[k] + (9295.0 * k3[k] - 5643.0 * k4[k])) + (41040.0 * k1[k] - 28352.0 * k2[k]));
  f(t + 0.5 * h, w.k1, w.k5);

  ch = h / 7618050.0;
  // The weights add up to 7618050, so a constant derivative c gives y + h c up to rounding.
  for (std::size_t k = 0; k < n; ++k)
    s[k] = y[k] + ch * ((902880.0 * yp[k] + (3855735.0 * k3[k] - 1371249.0 * k4[k])) +
                        (3953664.0 * k2[k] + 277020.0 * k5[k]));
}

void ode_solver_rkf45::fatal_unchanged_tolerances() {
  throw run_error({console_record(" "), console_record("RKF45 - Fatal error!"), console_record("  KFLAG = 6 and"),
                   console_record("  RELERR <= RELERR_SAVE and"), console_record("  ABSERR <= ABSERR_SAVE")});
}

void ode_solver_rkf45::fatal_unanswered() {
  throw run_error({console_record(" "), console_record("RKF45 - Fatal error!"),
                   console_record("  Integration cannot be continued."),
                   console_record("  The user did not respond to the output"),
                   console_record("  value FLAG = 5, 6, 7, or 8.")});
}

double ode_solver_rkf45::starting_step_size(std::span<const double> y, std::span<const double> yp, double t,
                                            double dt, double relerr, double abserr) {
  double h = std::abs(dt);
  double toln = 0.0;
  for (std::size_t k = 0; k < y.size(); ++k) {
    const double tol = relerr * std::abs(y[k]) + abserr;
    if (tol > 0.0) {
      toln = tol;
      const double ypk = std::abs(yp[k]);
      if (ypk * pow5(h) > tol) h = std::pow(tol / ypk, 0.2);
    }
  }
  if (toln <= 0.0) h = 0.0;
  return std::max(h, u26 * std::max(std::abs(t), std::abs(dt)));
}

// Needs relerr above zero, which accept_call ensures by raising small values before a step is
// tried. For relerr = 1e-6 and abserr = 1e-9, scale is 2e6 and ae is 2e-3.
ode_solver_rkf45::error_estimate ode_solver_rkf45::error_norm(std::span<const double> y, std::span<const double> yp,
                                                              const stages& w, double h, double relerr,
                                                              double abserr) {
  // The tolerance in units of relerr / 2: the absolute part becomes ae.
  const double scale = 2.0 / relerr;
  const double ae = scale * abserr;
  const double* const k2 = w.k2.data();
  const double* const k3 = w.k3.data();
  const double* const k4 = w.k4.data();
  const double* const k5 = w.k5.data();
  const double* const s = w.s.data();
  double eeoet = 0.0;
  for (std::size_t k = 0; k < y.size(); ++k) {
    // Must come before the maximum: std::max(eeoet, NaN) returns eeoet and would hide the bad
    // component.
    if (!std::isfinite(s[k])) return {error_estimate::kind::not_finite, 0.0};
    const double et = std::abs(y[k]) + ae + std::abs(s[k]);
    if (et <= 0.0) return {error_estimate::kind::no_error_scale, 0.0};
    // h ee / 752400 is the difference of the fourth- and fifth-order
    // solutions.
    const double ee =
        std::abs(-2090.0 * yp[k] + 21970.0 * k3[k] - 15048.0 * k4[k] + 22528.0 * k2[k] - 27360.0 * k5[k]);
    eeoet = std::max(eeoet, ee / et);
  }
  return {error_estimate::kind::measured, scale * std::abs(h) * eeoet / error_normaliser};
}

double ode_solver_rkf45::shrink_factor(double ratio) {
  return ratio >= shrink_bound ? 0.1 : 0.9 / std::pow(ratio, 0.2);
}

// The lower bound also keeps a zero ratio out of the division. A ratio just under 1 gives about
// 0.9, so even an accepted step can be followed by a smaller one.
double ode_solver_rkf45::growth_factor(double ratio, bool after_rejection) {
  const double factor = ratio <= growth_bound ? 5.0 : 0.9 / std::pow(ratio, 0.2);
  return after_rejection ? std::min(factor, 1.0) : factor;
}

void ode_solver_rkf45::fail_nonfinite() {
  iflag_ = 6;
  kflag_ = 6;
}

bool ode_solver_rkf45::accept_call(std::span<const double> y, std::span<const double> yp, double t, double tout,
                                   int& m) {
  const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(neqn_, 0));
  int& iflag = iflag_;

  // Invalid input: nothing changes.
  if (neqn_ < 1 || y.size() != n || yp.size() != n || !std::isfinite(t) || !std::isfinite(tout) ||
      !(relerr_ >= 0.0) || !(abserr_ >= 0.0) || iflag == 0 || iflag > 8 || iflag < -2) {
    // The tolerance tests are written as negations so that NaN is refused too.
    iflag = 8;
    return false;
  }
  m = std::abs(iflag);

  // A continuation: the previous outcome decides what the request means.
  if (m != 1) {
    if (std::abs(t - tout) < unit_roundoff && kflag_ != 3) {
      iflag = 8;
      return false;
    }
    if (m == 2) {
      // The previous call only raised relerr_ and did no work, so its request is taken up again.
      // If that was 1, m becomes 1 and integrate runs start.
      if (kflag_ == 3) {
        iflag = saved_flag_;
        m = std::abs(iflag);
      } else if (step_estimated_ == 0) {
        // start ended at t = tout with outcome 2 before a step size was chosen. The saved request
        // brings back the sign that selects one-step mode; m stays 2, so the derivative is not
        // evaluated again.
        iflag = saved_flag_;
      } else if (kflag_ == 6 && relerr_ <= relerr_save_ && abserr_ <= abserr_save_) {
        fatal_unchanged_tolerances();
      }
    } else if (iflag == 3 || iflag == 4 || (iflag == 5 && abserr_ > 0.0)) {
      iflag = saved_flag_;
      if (kflag_ == 3) m = std::abs(iflag);
    } else {
      fatal_unanswered();
    }
  }

  // Saved after the answers above, so this is the request being served and not an outcome such as
  // 3 or 4.
  saved_flag_ = iflag;
  kflag_ = 0;
  relerr_save_ = relerr_;
  abserr_save_ = abserr_;

  if (relerr_ < smallest_relerr) {
    relerr_ = smallest_relerr;
    iflag = 3;
    kflag_ = 3;
    return false;
  }
  return true;
}

bool ode_solver_rkf45::start(std::span<const double> y, std::span<double> yp, double t, double tout) {
  // Cleared before the early returns, so that a continuation after t = tout still gets a starting
  // step size.
  step_estimated_ = 0;
  dense_output_count_ = 0;
  f_(t, y, yp);
  // A state or derivative that is not finite ends the call; y and t stay at
  // the last accepted step.
  if (!ode_detail::all_finite(y) || !ode_detail::all_finite(yp)) {
    fail_nonfinite();
    return false;
  }
  if (std::abs(tout - t) < unit_roundoff) {
    iflag_ = 2;
    return false;
  }
  return true;
}

// The new state is built in w_.s and copied only once it is known to be finite, so a failure there
// leaves y and t alone.
void ode_solver_rkf45::extrapolate(std::span<double> y, std::span<double> yp, double& t, double tout) {
  std::vector<double>& s = w_.s;
  const double dt = tout - t;
  for (std::size_t k = 0; k < y.size(); ++k) s[k] = y[k] + dt * yp[k];
  if (!ode_detail::all_finite(s)) {
    fail_nonfinite();
    return;
  }
  std::copy(s.begin(), s.end(), y.begin());
  t = tout;
  f_(t, y, yp);
  iflag_ = ode_detail::all_finite(yp) ? 2 : 6;
  if (iflag_ == 6) kflag_ = 6;
}

void ode_solver_rkf45::step_to(std::span<double> y, std::span<double> yp, double& t, double tout,
                               int evaluations) {
  double& h = step_size_;
  bool output = false;
  for (;;) {
    bool failed = false;
    // Zero at t = 0, which is why the rejection branch also tests h == 0.0.
    const double hmin = u26 * std::abs(t);
    const double dt = tout - t;
    // Looks two steps ahead to avoid a tiny last step. With h = 0.4 and dt = 0.6 it takes 0.3
    // twice instead of 0.4 and 0.2; with dt = 0.3 it steps straight to tout.
    if (std::abs(dt) < 2.0 * std::abs(h)) {
      if (std::abs(dt) <= std::abs(h)) {
        output = true;
        h = dt;
      } else {
        h = 0.5 * dt;
      }
    }

    error_estimate e;
    for (;;) {
      // A rejected step costs 5 evaluations and an accepted one 6. After a start and with no
      // rejections, the count is 1 + 6 * 16667 = 100003 when this ends the call.
      if (evaluations > work_limit) {
        iflag_ = 4;
        kflag_ = 4;
        return;
      }
      fehl(f_, y, t, h, yp, w_);
      evaluations += 5;
      e = error_norm(y, yp, w_, h, relerr_, abserr_);
      if (e.what == error_estimate::kind::not_finite) {
        fail_nonfinite();
        return;
      }
      if (e.what == error_estimate::kind::no_error_scale) {
        // A pure relative test on a vanishing component.
        iflag_ = 5;
        return;
      }
      if (e.ratio <= 1.0) break;

      // Rejected: shrink by at most a factor of ten and try again.
      failed = true;
      // The shortened step no longer ends at tout.
      output = false;
      h = shrink_factor(e.ratio) * h;
      if (std::abs(h) < hmin || h == 0.0) {
        iflag_ = 6;
        kflag_ = 6;
        return;
      }
    }

    // Accepted.
    t = t + h;
    std::copy(w_.s.begin(), w_.s.end(), y.begin());
    // This derivative serves as the first stage of the next step.
    f_(t, y, yp);
    ++evaluations;
    if (!ode_detail::all_finite(yp)) {
      fail_nonfinite();
      return;
    }
    h = std::copysign(std::max(growth_factor(e.ratio, failed) * std::abs(h), hmin), h);

    if (output) {
      // Removes the rounding error of t + h, so the caller gets exactly tout.
      t = tout;
      iflag_ = 2;
      return;
    }
    // Until an outcome is stored, iflag_ still holds the request; a negative one means one-step
    // mode.
    if (iflag_ <= 0) {
      iflag_ = -2;
      return;
    }
  }
}

void ode_solver_rkf45::integrate(std::span<double> y, std::span<double> yp, double& t, double tout) {
  int m = 0;
  if (!accept_call(y, yp, t, tout, m)) return;

  const double dt = tout - t;
  int evaluations = 0;
  if (m == 1) {
    ++evaluations;
    if (!start(y, yp, t, tout)) return;
  }

  double& h = step_size_;
  if (step_estimated_ == 0) {
    step_estimated_ = 1;
    h = starting_step_size(y, yp, t, dt, relerr_, abserr_);
    // The start is done, so a later call that restores the saved flag continues instead of
    // starting over.
    saved_flag_ = iflag_ < 0 ? -2 : 2;
  }
  // tout may lie on the other side of t than in the previous call, so the sign is set anew.
  h = dt < 0.0 ? -std::abs(h) : std::abs(h);

  // With h = 1 and dt = 0.4 the call counts, since 1 >= 0.8. Longer intervals in between do not
  // reset the count.
  if (std::abs(h) >= 2.0 * std::abs(dt)) ++dense_output_count_;
  if (dense_output_count_ == dense_output_limit) {
    dense_output_count_ = 0;
    iflag_ = 7;
    return;
  }

  // Too close to the output point to step.
  if (std::abs(dt) <= u26 * std::abs(t)) {
    extrapolate(y, yp, t, tout);
    return;
  }
  step_to(y, yp, t, tout, evaluations);
}
