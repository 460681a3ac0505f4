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
// or after 6, 7 or 8, is a fatal error of the caller: the fixed texts go to
// a run_error carries the fixed texts for the console, and the run ends
// with the error stop (files being written are closed in order; exit
// status 1).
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

 private:
  [[noreturn]] static void fatal_unchanged_tolerances();
  [[noreturn]] static void fatal_unanswered();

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
