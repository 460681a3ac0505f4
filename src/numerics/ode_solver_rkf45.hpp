#pragma once
// Runge-Kutta-Fehlberg 4(5) integrator ("rkf45").
//
// The adaptive one-step method of Fehlberg in the form of the RKF45 driver
// of Watts and Shampine: the fifth-order solution is carried forward (local
// extrapolation) and the step size is controlled by a mixed relative and
// absolute error test, relative to the mean magnitude of the solution at the
// two ends of the step.
//
// The request flag follows the classic protocol: 1 starts, 2 continues, 3
// (and 4, and 5 with a positive absolute tolerance) answer the outcome of
// that value; -1 and -2 select one-step mode, which returns -2 after every
// accepted step. Continuing after outcome 5 without an absolute tolerance,
// or after 6, 7 or 8, is a fatal error of the caller: a run_error carries
// the fixed texts for the console, and the run ends with the error stop
// (files being written are closed in order; exit status 1).
//
// `integrate` is the driver of the protocol; the starting step size, the
// error norm of a step and the step-size factors after a rejected and an
// accepted step are pieces of their own that work on their arguments only.
//
// Each object keeps its own step-control state and work storage, so two
// objects may integrate alternately.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/ode_solver.hpp"

class ode_solver_rkf45 final : public ode_solver {
 public:
  // Smallest relative tolerance accepted: 2 eps + 1e-12.
  static constexpr double smallest_relerr = 2.0 * ode_detail::unit_roundoff + 1e-12;
  // Calls with too close output points before outcome 7.
  static constexpr int dense_output_limit = 10000;
  // Right-hand-side evaluations one call may spend before it returns with
  // outcome 4 (too much work); a caller may continue from there. Without it
  // a right-hand side that switches on and off at every evaluation (a
  // breaking criterion at its threshold) or a stiff state would keep a call
  // stepping without end.
  static constexpr int work_limit = 100000;

  // Stage derivatives and the new solution of one Fehlberg step.
  struct stages {
    explicit stages(std::size_t n) : k1(n), k2(n), k3(n), k4(n), k5(n), s(n) {}
    std::vector<double> k1, k2, k3, k4, k5, s;
  };

  ode_solver_rkf45(std::int64_t neqn, ode_rhs f, double relerr, double abserr);

  void integrate(std::span<double> y, std::span<double> yp, double& t, double tout) override;

  // One Fehlberg step of size h from (t, y) with yp = f(t, y): five
  // evaluations of f; leaves the stage derivatives k1..k5 and the
  // fifth-order solution s in w.
  static void fehl(const ode_rhs& f, std::span<const double> y, double t, double h, std::span<const double> yp,
                   stages& w);

  // The step size the next step will try; its sign is the direction.
  double step_size() const { return step_size_; }

  // The pieces of the step control, on their arguments only.
  //
  // Starting step size of an integration from (t, y) with yp = f(t, y)
  // over an interval of length |dt|: the largest h up to |dt| for which
  // |yp| h^5 stays within each component's tolerance relerr |y| + abserr (0
  // when no component has a positive tolerance), and at least
  // 26 u max(|t|, |dt|). Positive; the caller gives it the direction.
  static double starting_step_size(std::span<const double> y, std::span<const double> yp, double t, double dt,
                                   double relerr, double abserr);

  // The error test of the Fehlberg step of size h from (y, yp) whose stages
  // and solution fehl left in w: the largest ratio over the components of
  // the difference between the fourth- and fifth-order solutions to the
  // mixed tolerance relerr (|y| + |s|) / 2 + abserr, relative to the mean
  // magnitude of the solution at the two ends of the step. A ratio of at
  // most 1 accepts the step. The first component, in order, whose new value
  // is not finite, or whose tolerance is zero (a pure relative test on a
  // component that vanishes at both ends), ends the test without a ratio.
  struct error_estimate {
    enum class kind { measured, not_finite, no_error_scale };
    kind what = kind::measured;
    double ratio = 0.0;
  };
  static error_estimate error_norm(std::span<const double> y, std::span<const double> yp, const stages& w,
                                   double h, double relerr, double abserr);

  // The step-size factor after a rejected step of error ratio above 1:
  // 0.9 ratio^(-1/5), at least 0.1.
  static double shrink_factor(double ratio);
  // The step-size factor after an accepted step: 0.9 ratio^(-1/5), at most
  // 5, and at most 1 when the step was rejected before it was accepted.
  static double growth_factor(double ratio, bool after_rejection);

 private:
  [[noreturn]] static void fatal_unchanged_tolerances();
  [[noreturn]] static void fatal_unanswered();

  // Checks the call and answers its request flag after the previous
  // outcome; false when the call ends there (outcome 8, or 3 with the
  // relative tolerance raised). m: 1 for the start of an integration, else
  // the request's kind.
  bool accept_call(std::span<const double> y, std::span<const double> yp, double t, double tout, int& m);
  // The derivative at (t, y) that an integration starts from; false when
  // the call ends with it (a state or derivative that is not finite, or t
  // at tout).
  bool start(std::span<const double> y, std::span<double> yp, double t, double tout);
  // An interval too short to step: the Euler step y + (tout - t) yp, then
  // the derivative at tout.
  void extrapolate(std::span<double> y, std::span<double> yp, double& t, double tout);
  // Error-controlled steps to tout, after evaluations right-hand sides of
  // this call, until tout, a step in one-step mode, or a failure.
  void step_to(std::span<double> y, std::span<double> yp, double& t, double tout, int evaluations);
  // Outcome 6 for a state or derivative that is not finite; y and t stay
  // at the last accepted step.
  void fail_nonfinite();

  ode_rhs f_;
  stages w_;
  // Step-control state carried from call to call.
  double step_size_ = -1.0;
  int saved_flag_ = -1000;       // request flag of the last accepted call
  int kflag_ = -1000;            // 0 after an accepted call, 3 or 6 after those outcomes
  int dense_output_count_ = -1;  // calls whose interval was at most half the step size
  int step_estimated_ = -1000;   // 0 after the start evaluation, 1 once h is estimated
  double relerr_save_ = -1.0;
  double abserr_save_ = -1.0;
};
