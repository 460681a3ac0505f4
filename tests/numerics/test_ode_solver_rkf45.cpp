#include "numerics/ode_solver_rkf45.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ode_test_problems.hpp"
#include "testing/run_error_checks.hpp"

namespace {

using ode_test::counted;
using ode_test::problem;

constexpr double u = 0x1p-52;

// As for the Adams integrator: one call per problem and tolerance reaches
// t1 exactly with status 2, the global error stays below 2 tol |t1 - t0| and
// falls with the tolerance. The quartic is integrated exactly by the
// fifth-order formula, whatever the tolerance.
TEST(OdeSolverRkf45, ClosedFormProblemsAtFallingTolerances) {
  for (const problem& p : ode_test::closed_form_problems()) {
    SCOPED_TRACE(p.name);
    std::vector<double> errors;
    for (double tol : {1e-3, 1e-5, 1e-7, 1e-9, 1e-11}) {
      SCOPED_TRACE(tol);
      ode_solver_rkf45 s(p.n, p.rhs, tol, tol);
      EXPECT_EQ(s.iflag(), 1);
      std::vector<double> y = p.exact(p.t0), yp(static_cast<std::size_t>(p.n));
      double t = p.t0;
      s.integrate(y, yp, t, p.t1);
      ASSERT_EQ(s.iflag(), 2);
      EXPECT_EQ(t, p.t1);
      const double err = ode_test::scaled_error(y, p.exact(p.t1));
      EXPECT_LE(err, 2.0 * tol * std::abs(p.t1 - p.t0));
      if (p.name == "quartic") {
        EXPECT_LE(err, 1e-14);
      }
      errors.push_back(err);
    }
    EXPECT_LE(errors.back(), std::max(1e-4 * errors.front(), 1e-13));
  }
}

// Backward: every step is negative, f sees only times at or below the
// start, and the state is the past of the start.
TEST(OdeSolverRkf45, BackwardRunsStepWithNegativeSizes) {
  auto seen_max = std::make_shared<double>(-std::numeric_limits<double>::infinity());
  ode_rhs f = [seen_max](double t, std::span<const double> y, std::span<double> yp) {
    *seen_max = std::max(*seen_max, t);
    yp[0] = -y[0];
  };
  ode_solver_rkf45 s(1, f, 1e-9, 1e-9);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  for (int i = 1; i <= 5; ++i) {
    s.integrate(y, yp, t, -1.0 * i);
    ASSERT_EQ(s.iflag(), 2);
    EXPECT_EQ(t, -1.0 * i);
    EXPECT_LT(s.step_size(), 0.0);
    EXPECT_NEAR(y[0] / std::exp(i), 1.0, 1e-8);
    EXPECT_EQ(yp[0], -y[0]);
  }
  EXPECT_LE(*seen_max, 0.0);
}

// A start call with tout = t evaluates the derivative only.
TEST(OdeSolverRkf45, StartOnTheTargetEvaluatesTheDerivativeOnly) {
  counted f{ode_test::decay(1.0).rhs};
  ode_solver_rkf45 s(1, f(), 1e-6, 1e-6);
  std::vector<double> y{2.0}, yp{0.0};
  double t = 0.75;
  s.integrate(y, yp, t, 0.75);
  EXPECT_EQ(s.iflag(), 2);
  EXPECT_EQ(*f.calls, 1);
  EXPECT_EQ(yp[0], -2.0);
  EXPECT_EQ(y[0], 2.0);
  EXPECT_EQ(t, 0.75);
}

// An interval of at most 26 u |t| is not stepped: one Euler extrapolation
// y + dt yp, then a fresh derivative at tout.
TEST(OdeSolverRkf45, TinyIntervalIsExtrapolated) {
  counted f{ode_test::decay(1.0).rhs};
  ode_solver_rkf45 s(1, f(), 1e-6, 1e-6);
  std::vector<double> y{2.0}, yp(1);
  double t = 1.0;
  const double tout = 1.0 + 8.0 * u;
  s.integrate(y, yp, t, tout);
  EXPECT_EQ(s.iflag(), 2);
  EXPECT_EQ(t, tout);
  EXPECT_EQ(y[0], 2.0 + (tout - 1.0) * -2.0);
  EXPECT_EQ(yp[0], -y[0]);
  EXPECT_EQ(*f.calls, 2);
}

// A relative tolerance below 2u + 1e-12 is raised to that value with status
// 3 and nothing integrated; the answering call redoes the start and
// reaches tout.
TEST(OdeSolverRkf45, TooSmallRelativeToleranceIsRaised) {
  counted f{ode_test::decay(1.0).rhs};
  ode_solver_rkf45 s(1, f(), 1e-13, 1e-13);
  std::vector<double> y{1.0}, yp{5.0};
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  ASSERT_EQ(s.iflag(), 3);
  EXPECT_EQ(s.relerr(), 2.0 * u + 1e-12);
  EXPECT_NEAR(s.relerr(), 1.00044408920985e-12, 1e-26);
  EXPECT_EQ(s.abserr(), 1e-13);
  EXPECT_EQ(y[0], 1.0);
  EXPECT_EQ(yp[0], 5.0);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(*f.calls, 0);
  s.integrate(y, yp, t, 1.0);
  ASSERT_EQ(s.iflag(), 2);
  EXPECT_EQ(t, 1.0);
  EXPECT_NEAR(y[0], std::exp(-1.0), 1e-11);
}

// Invalid input gives 8 and changes nothing, the solver's state included:
// the next valid call behaves as if the invalid one had not been made.
TEST(OdeSolverRkf45, InvalidCallsReturnEight) {
  struct invalid_call {
    const char* what;
    double relerr, abserr;
    int flag;
  };
  const invalid_call cases[] = {
      {"negative relative tolerance", -1e-6, 1e-6, 1}, {"negative absolute tolerance", 1e-6, -1e-6, 1},
      {"flag 0", 1e-6, 1e-6, 0},                       {"flag 9", 1e-6, 1e-6, 9},
      {"flag -3", 1e-6, 1e-6, -3},
  };
  for (const invalid_call& c : cases) {
    SCOPED_TRACE(c.what);
    counted f{ode_test::decay(1.0).rhs};
    ode_solver_rkf45 s(1, f(), c.relerr, c.abserr);
    s.set_iflag(c.flag);
    std::vector<double> y{3.0}, yp{7.0};
    double t = 0.0;
    s.integrate(y, yp, t, 1.0);
    EXPECT_EQ(s.iflag(), 8);
    EXPECT_EQ(y[0], 3.0);
    EXPECT_EQ(yp[0], 7.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(s.relerr(), c.relerr);
    EXPECT_EQ(*f.calls, 0);
  }

  // A continuation on the target itself, after outcome 2.
  ode_solver_rkf45 s(1, ode_test::decay(1.0).rhs, 1e-6, 1e-6);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  ASSERT_EQ(s.iflag(), 2);
  const double y1 = y[0];
  s.integrate(y, yp, t, 1.0 + 0.5 * u);
  EXPECT_EQ(s.iflag(), 8);
  EXPECT_EQ(y[0], y1);
  EXPECT_EQ(t, 1.0);
}

// With no absolute tolerance a component that stays zero leaves no error
// scale: outcome 5.
TEST(OdeSolverRkf45, PureRelativeTestOnAVanishingComponentGivesFive) {
  const ode_rhs f = [](double, std::span<const double> y, std::span<double> yp) {
    yp[0] = -y[0];
    yp[1] = 0.0;
  };
  ode_solver_rkf45 s(2, f, 1e-6, 0.0);
  std::vector<double> y{1.0, 0.0}, yp(2);
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  EXPECT_EQ(s.iflag(), 5);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(y[0], 1.0);
}

// A blow-up at t = 2 needs steps below 26 u |t|: outcome 6 with the state
// of the last accepted step, close to the singularity.
TEST(OdeSolverRkf45, UnreachableAccuracyGivesSix) {
  const ode_rhs f = [](double, std::span<const double> y, std::span<double> yp) { yp[0] = y[0] * y[0]; };
  ode_solver_rkf45 s(1, f, 1e-6, 1e-6);
  std::vector<double> y{1.0}, yp(1);
  double t = 1.0;
  s.integrate(y, yp, t, 3.0);
  EXPECT_EQ(s.iflag(), 6);
  EXPECT_LE(t, 2.0);
  EXPECT_GT(t, 1.999);
  EXPECT_TRUE(std::isfinite(y[0]));
  EXPECT_GT(y[0], 1e6);
}

// A right-hand side that flips at every evaluation (a switch at its
// threshold) or a stiff one would keep a call stepping without end: the call
// returns 4 once it has spent its work, and a continuation goes on from there.
TEST(OdeSolverRkf45, TooMuchWorkGivesFourAndCanContinue) {
  const ode_rhs stiff = [](double t, std::span<const double> y, std::span<double> yp) {
    yp[0] = -1e6 * (y[0] - std::cos(t));
  };
  const counted c{stiff};
  ode_solver_rkf45 s(1, c(), 1e-10, 1e-12);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  s.integrate(y, yp, t, 10.0);
  EXPECT_EQ(s.iflag(), 4);
  EXPECT_GT(t, 0.0);
  EXPECT_LT(t, 10.0);
  EXPECT_LE(*c.calls, ode_solver_rkf45::work_limit + 6);
  EXPECT_NEAR(y[0], std::cos(t), 1e-6);
  const double reached = t;
  s.integrate(y, yp, t, 10.0);
  EXPECT_EQ(s.iflag(), 4);
  EXPECT_GT(t, reached);
}

// A state or derivative that is not finite is never accepted: outcome 6 with
// the last finite state, not 2.
TEST(OdeSolverRkf45, NonFiniteDerivativeGivesSix) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ode_rhs f = [nan](double t, std::span<const double> y, std::span<double> yp) {
    yp[0] = t > 0.5 ? nan : -y[0];
  };
  ode_solver_rkf45 s(1, f, 1e-6, 1e-6);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  EXPECT_EQ(s.iflag(), 6);
  EXPECT_LE(t, 0.5);
  EXPECT_NEAR(y[0], std::exp(-t), 1e-6);
}

// Output points far closer together than the natural step size: the
// 10000th call whose interval is at most half the step size returns 7
// without integrating. The start call does not count: its first step is the
// interval itself.
TEST(OdeSolverRkf45, TooDenseOutputGivesSeven) {
  ode_solver_rkf45 s(1, ode_test::decay(1.0).rhs, 1e-3, 1e-3);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  const double dt = 1e-6;
  int calls = 0;
  while (s.iflag() != 7 && calls < 20000) {
    s.integrate(y, yp, t, t + dt);
    ++calls;
  }
  ASSERT_EQ(s.iflag(), 7);
  EXPECT_EQ(calls, 10001);
  EXPECT_NEAR(t, 10000 * dt, 1e-12);
  // The count starts again from 0.
  s.set_iflag(2);
  s.integrate(y, yp, t, t + dt);
  EXPECT_EQ(s.iflag(), 2);
}

// One-step mode returns -2 after every accepted step.
TEST(OdeSolverRkf45, OneStepModeStopsAfterEachStep) {
  ode_solver_rkf45 s(1, ode_test::decay(1.0).rhs, 1e-8, 1e-8);
  s.set_iflag(-1);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  s.integrate(y, yp, t, 10.0);
  EXPECT_EQ(s.iflag(), -2);
  EXPECT_GT(t, 0.0);
  EXPECT_LT(t, 10.0);
  const double first = t;
  s.integrate(y, yp, t, 10.0);
  EXPECT_EQ(s.iflag(), -2);
  EXPECT_GT(t, first);
  EXPECT_NEAR(y[0], std::exp(-t), 1e-9);
}

// Each object keeps its own step control: two integrations that alternate
// give exactly what each gives alone.
TEST(OdeSolverRkf45, ObjectsIntegrateIndependently) {
  const problem a = ode_test::oscillator();
  const problem b = ode_test::decay(5.0);
  auto run = [](const problem& p, ode_solver_rkf45& s, std::vector<double>& y, double& t, int i) {
    std::vector<double> yp(y.size());
    s.integrate(y, yp, t, p.t1 * i / 10.0);
  };
  ode_solver_rkf45 sa(2, a.rhs, 1e-8, 1e-8), sb(1, b.rhs, 1e-8, 1e-8);
  ode_solver_rkf45 alone_a(2, a.rhs, 1e-8, 1e-8), alone_b(1, b.rhs, 1e-8, 1e-8);
  std::vector<double> ya = a.exact(0), yb = b.exact(0), za = a.exact(0), zb = b.exact(0);
  double ta = 0, tb = 0, sa_t = 0, sb_t = 0;
  for (int i = 1; i <= 10; ++i) {
    run(a, sa, ya, ta, i);
    run(b, sb, yb, tb, i);
  }
  for (int i = 1; i <= 10; ++i) run(a, alone_a, za, sa_t, i);
  for (int i = 1; i <= 10; ++i) run(b, alone_b, zb, sb_t, i);
  EXPECT_EQ(sa.iflag(), 2);
  EXPECT_EQ(sb.iflag(), 2);
  EXPECT_EQ(ya, za);
  EXPECT_EQ(yb, zb);
}

// The classic protocol's answers: after outcome 6 a caller that raises a
// tolerance may continue with flag 2 (without raising it, see the fatal
// stops below).
TEST(OdeSolverRkf45, ContinuationAfterSixWithRaisedTolerance) {
  const ode_rhs f = [](double, std::span<const double> y, std::span<double> yp) { yp[0] = y[0] * y[0]; };
  ode_solver_rkf45 s(1, f, 1e-6, 1e-6);
  std::vector<double> y{1.0}, yp(1);
  double t = 1.0;
  s.integrate(y, yp, t, 1.5);
  ASSERT_EQ(s.iflag(), 2);
  s.integrate(y, yp, t, 3.0);
  ASSERT_EQ(s.iflag(), 6);
  const double reached = t;
  s.set_tolerances(1e-3, 1e-3);
  s.set_iflag(2);
  s.integrate(y, yp, t, 3.0);
  EXPECT_EQ(s.iflag(), 6);  // the singularity stays out of reach
  EXPECT_GE(t, reached);
}

// Continuing without answering a fatal outcome raises an error stop with
// the fixed texts for the console.
testing_support::error_report continue_after_six(int flag) {
  const ode_rhs f = [](double, std::span<const double> y, std::span<double> yp) { yp[0] = y[0] * y[0]; };
  ode_solver_rkf45 s(1, f, 1e-6, 1e-6);
  std::vector<double> y{1.0}, yp(1);
  double t = 1.0;
  s.integrate(y, yp, t, 3.0);
  EXPECT_EQ(s.iflag(), 6);
  s.set_iflag(flag);
  return testing_support::report_of([&] { s.integrate(y, yp, t, 3.0); });
}

TEST(OdeSolverRkf45, UnansweredFatalOutcomesRaiseAnErrorStopWithTheirTexts) {
  EXPECT_EQ(continue_after_six(6),
            testing_support::console_stop({" ", "RKF45 - Fatal error!", "  Integration cannot be continued.",
                                           "  The user did not respond to the output",
                                           "  value FLAG = 5, 6, 7, or 8."}));
  EXPECT_EQ(continue_after_six(2),
            testing_support::console_stop({" ", "RKF45 - Fatal error!", "  KFLAG = 6 and",
                                           "  RELERR <= RELERR_SAVE and", "  ABSERR <= ABSERR_SAVE"}));
}

// Outcome 5 may be answered only after giving an absolute tolerance.
TEST(OdeSolverRkf45, AnsweringFiveWithoutAbsoluteToleranceIsFatal) {
  const ode_rhs f = [](double, std::span<const double>, std::span<double> yp) { yp[0] = 0.0; };
  ode_solver_rkf45 s(1, f, 1e-6, 0.0);
  std::vector<double> y{0.0}, yp(1);
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  ASSERT_EQ(s.iflag(), 5);
  const auto report = testing_support::report_of([&] { s.integrate(y, yp, t, 1.0); });
  EXPECT_EQ(report.status, 1);
  ASSERT_EQ(report.lines.size(), 5u);
  EXPECT_EQ(report.lines[2], console_record("  Integration cannot be continued."));
}

// The error norm is the difference of Fehlberg's fourth- and fifth-order
// solutions (their published weights, formed here from the stages) over
// the mixed tolerance relerr (|y| + |s|) / 2 + abserr, the largest over the
// components, whatever the sign of the step.
TEST(OdeSolverRkf45, ErrorNormIsTheEmbeddedDifferenceOverTheMixedTolerance) {
  const problem p = ode_test::oscillator();
  for (double h : {0.3, -0.45}) {
    SCOPED_TRACE(h);
    const std::vector<double> y{0.8, -0.6};
    std::vector<double> yp(2);
    p.rhs(0.0, y, yp);
    ode_solver_rkf45::stages w(2);
    ode_solver_rkf45::fehl(p.rhs, y, 0.0, h, yp, w);
    const double relerr = 1e-6, abserr = 1e-9;
    double expected = 0.0;
    for (std::size_t k = 0; k < 2; ++k) {
      // Stages 2 to 6 of the step are k1 to k5.
      const double y4 = y[k] + h * (25.0 / 216.0 * yp[k] + 1408.0 / 2565.0 * w.k2[k] + 2197.0 / 4104.0 * w.k3[k] -
                                    0.2 * w.k4[k]);
      const double y5 = y[k] + h * (16.0 / 135.0 * yp[k] + 6656.0 / 12825.0 * w.k2[k] +
                                    28561.0 / 56430.0 * w.k3[k] - 0.18 * w.k4[k] + 2.0 / 55.0 * w.k5[k]);
      EXPECT_NEAR(w.s[k], y5, 1e-15);
      expected = std::max(expected, std::abs(y5 - y4) / (relerr * (std::abs(y[k]) + std::abs(y5)) / 2.0 + abserr));
    }
    const auto e = ode_solver_rkf45::error_norm(y, yp, w, h, relerr, abserr);
    EXPECT_EQ(e.what, ode_solver_rkf45::error_estimate::kind::measured);
    EXPECT_GT(e.ratio, 1.0);  // a step this long fails these tolerances
    EXPECT_NEAR(e.ratio / expected, 1.0, 1e-9);
  }
}

// The first component in order that has no new value (not finite) or no
// error scale (zero at both ends under a pure relative test) decides the
// test, so the call ends with outcome 6 or 5 as that component asks.
TEST(OdeSolverRkf45, ErrorNormStopsAtTheFirstComponentWithoutAMeasure) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using kind = ode_solver_rkf45::error_estimate::kind;
  const struct {
    const char* label;
    double y0, s0, y1, s1;
    kind what;
  } cases[] = {
      {"new value not finite", 1.0, nan, 0.5, 0.5, kind::not_finite},
      {"zero at both ends", 0.0, 0.0, 1.0, nan, kind::no_error_scale},
      {"not finite before zero", 1.0, nan, 0.0, 0.0, kind::not_finite},
      {"zero at one end only", 0.0, 1e-300, 1.0, 1.0, kind::measured},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ode_solver_rkf45::stages w(2);
    w.s = {c.s0, c.s1};
    const std::vector<double> y{c.y0, c.y1}, yp{0.0, 0.0};
    EXPECT_EQ(ode_solver_rkf45::error_norm(y, yp, w, 0.1, 1e-6, 0.0).what, c.what);
  }
}

// The starting step keeps |yp| h^5 within the tolerance of every component
// (the tightest one decides), is the whole interval when that allows it,
// and never falls below 26 u max(|t|, |dt|), the size a step can resolve.
TEST(OdeSolverRkf45, StartingStepSizeMeetsTheTightestComponent) {
  const std::vector<double> y{1.0, 100.0}, yp{2.0, -50.0};
  const double h = ode_solver_rkf45::starting_step_size(y, yp, 0.0, 10.0, 1e-6, 1e-8);
  const double tol0 = 1e-6 * 1.0 + 1e-8, tol1 = 1e-6 * 100.0 + 1e-8;
  EXPECT_NEAR(2.0 * std::pow(h, 5), tol0, 1e-12 * tol0);  // component 0 decides
  EXPECT_LT(50.0 * std::pow(h, 5), tol1);
  EXPECT_EQ(ode_solver_rkf45::starting_step_size(y, yp, 0.0, -1e-3, 1e-6, 1e-8), 1e-3);
  EXPECT_EQ(ode_solver_rkf45::starting_step_size(y, yp, 1e6, 1.0, 0.0, 0.0), 26.0 * u * 1e6);
  EXPECT_EQ(ode_solver_rkf45::starting_step_size(y, yp, 0.0, 1e6, 1e-60, 0.0), 26.0 * u * 1e6);
}

}  // namespace
