#include "numerics/ode_solver_ode113.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ode_test_problems.hpp"

namespace {

using ode_test::counted;
using ode_test::problem;

constexpr double u = 0x1p-52;

// Each problem at tolerances 1e-3 .. 1e-11 (relative = absolute): one call
// reaches t1 exactly with status 2. The control is of the local error per
// unit step, so the global error may grow with the length of the interval:
// it stays below 2 tol |t1 - t0| in the scale max(1, |y|), and falls with
// the tolerance.
TEST(OdeSolverOde113, ClosedFormProblemsAtFallingTolerances) {
  for (const problem& p : ode_test::closed_form_problems()) {
    SCOPED_TRACE(p.name);
    std::vector<double> errors;
    for (double tol : {1e-3, 1e-5, 1e-7, 1e-9, 1e-11}) {
      SCOPED_TRACE(tol);
      ode_solver_ode113 s(p.n, p.rhs, tol, tol);
      EXPECT_EQ(s.iflag(), 1);
      std::vector<double> y = p.exact(p.t0), yp(static_cast<std::size_t>(p.n));
      double t = p.t0;
      s.integrate(y, yp, t, p.t1);
      ASSERT_EQ(s.iflag(), 2);
      EXPECT_EQ(t, p.t1);
      const double err = ode_test::scaled_error(y, p.exact(p.t1));
      EXPECT_LE(err, 2.0 * tol * std::abs(p.t1 - p.t0));
      errors.push_back(err);
    }
    EXPECT_LE(errors.back(), std::max(1e-4 * errors.front(), 1e-13));
  }
}

// The oscillator sampled at 400 output points over ten periods: every call
// ends exactly on its output point, and the derivative handed back is the
// one of the returned state. Output points inside the last step cost no
// evaluation of f.
TEST(OdeSolverOde113, OutputPointsByInterpolation) {
  const problem p = ode_test::oscillator();
  counted c{p.rhs};
  ode_solver_ode113 s(2, c(), 1e-8, 1e-8);
  std::vector<double> y = p.exact(0.0), yp(2);
  double t = 0.0;
  int calls_without_f = 0;
  for (int i = 1; i <= 400; ++i) {
    const double tout = p.t1 * i / 400.0;
    const int before = *c.calls;
    s.integrate(y, yp, t, tout);
    ASSERT_EQ(s.iflag(), 2);
    ASSERT_EQ(t, tout);
    if (*c.calls == before) ++calls_without_f;
    const std::vector<double> ex = p.exact(tout);
    EXPECT_NEAR(y[0], ex[0], 1e-6);
    EXPECT_NEAR(y[1], ex[1], 1e-6);
    EXPECT_NEAR(yp[0], y[1], 1e-6);
    EXPECT_NEAR(yp[1], -y[0], 1e-6);
  }
  EXPECT_GT(calls_without_f, 0);
}

// A negative target integrates truly backward: the right-hand side sees only
// times at or below the start, the state is the past of the start, and a
// run back to the start after a forward run reproduces the initial state.
TEST(OdeSolverOde113, BackwardRunsReproduceThePast) {
  auto seen_max = std::make_shared<double>(-std::numeric_limits<double>::infinity());
  ode_rhs f = [seen_max](double t, std::span<const double> y, std::span<double> yp) {
    *seen_max = std::max(*seen_max, t);
    yp[0] = y[1];
    yp[1] = -y[0];
  };
  ode_solver_ode113 s(2, f, 1e-10, 1e-10);
  std::vector<double> y{1.0, 0.0}, yp(2);
  double t = 0.0;
  s.integrate(y, yp, t, -7.5);
  ASSERT_EQ(s.iflag(), 2);
  EXPECT_EQ(t, -7.5);
  EXPECT_LE(*seen_max, 0.0);
  EXPECT_NEAR(y[0], std::cos(-7.5), 1e-8);
  EXPECT_NEAR(y[1], -std::sin(-7.5), 1e-8);

  // Turning round restarts the integration from the returned state.
  s.integrate(y, yp, t, 0.0);
  ASSERT_EQ(s.iflag(), 2);
  EXPECT_NEAR(y[0], 1.0, 2e-8);
  EXPECT_NEAR(y[1], 0.0, 2e-8);
}

// The first step of y' = -y from y = 1 with weight 2 and eps = 1e-6: the
// proposed h = 1 is far too large (eps < 16 |y'/wt| h^2), so the start
// chooses h = 0.25 sqrt(eps / |y'/wt|) and the step of order 1 is accepted
// there; the start phase then raises the order and doubles the step.
TEST(OdeSolverOde113, FirstStepChoosesItsSizeFromTheDerivative) {
  ode_solver_ode113::step_state s(1);
  s.x = 0.0;
  s.h = 1.0;
  s.eps = 1e-6;
  s.start = true;
  std::vector<double> y{1.0};
  const std::vector<double> wt{2.0};
  const ode_rhs f = [](double, std::span<const double> yv, std::span<double> yp) { yp[0] = -yv[0]; };
  ASSERT_EQ(ode_solver_ode113::step(s, y, wt, f), ode_solver_ode113::step_result::accepted);
  EXPECT_EQ(s.x, 3.5355339059327376e-4);
  EXPECT_EQ(s.kold, 1);
  EXPECT_EQ(s.k, 2);
  EXPECT_EQ(s.h, 2.0 * 3.5355339059327376e-4);
  // Order 1 with local extrapolation is the trapezoidal rule.
  EXPECT_NEAR(y[0], 1.0 - s.x + 0.5 * s.x * s.x, 1e-16);
  EXPECT_EQ(s.yp[0], -y[0]);
}

// A zero derivative gives no information on the step size: the proposal stands.
TEST(OdeSolverOde113, FirstStepKeepsTheProposalForAZeroDerivative) {
  ode_solver_ode113::step_state s(2);
  s.x = 0.0;
  s.h = 0.125;
  s.eps = 1e-6;
  std::vector<double> y{1.0, 2.0};
  const std::vector<double> wt{1.0, 1.0};
  const ode_rhs f = [](double, std::span<const double>, std::span<double> yp) { yp[0] = yp[1] = 0.0; };
  ASSERT_EQ(ode_solver_ode113::step(s, y, wt, f), ode_solver_ode113::step_result::accepted);
  EXPECT_EQ(s.x, 0.125);
  EXPECT_EQ(y[0], 1.0);
  EXPECT_EQ(y[1], 2.0);
}

// The two ways a step cannot be taken: a step size below 4u |x| (raised to
// that, eps unchanged) and a tolerance below the rounding level of y (eps
// raised to twice that level, h unchanged). Neither moves x or y.
TEST(OdeSolverOde113, StepCrashesOnTooSmallStepOrTolerance) {
  const ode_rhs f = [](double, std::span<const double> yv, std::span<double> yp) { yp[0] = -yv[0]; };
  const std::vector<double> wt{1.0};
  {
    ode_solver_ode113::step_state s(1);
    s.x = 1.0;
    s.h = -1e-17;
    s.eps = 1e-6;
    std::vector<double> y{1.0};
    EXPECT_EQ(ode_solver_ode113::step(s, y, wt, f), ode_solver_ode113::step_result::crash);
    EXPECT_EQ(s.h, -0x1p-50);
    EXPECT_EQ(s.eps, 1e-6);
    EXPECT_EQ(s.x, 1.0);
    EXPECT_EQ(y[0], 1.0);
  }
  {
    ode_solver_ode113::step_state s(1);
    s.x = 0.0;
    s.h = 0.5;
    s.eps = 1e-17;
    std::vector<double> y{1.0};
    EXPECT_EQ(ode_solver_ode113::step(s, y, wt, f), ode_solver_ode113::step_result::crash);
    EXPECT_EQ(s.eps, 2.0 * 0x1p-51 * (1.0 + 0x1p-50));
    EXPECT_EQ(s.h, 0.5);
    EXPECT_EQ(s.x, 0.0);
    EXPECT_EQ(y[0], 1.0);
  }
}

// Calls that are rejected at once with status 6 and change neither y, t nor
// the tolerances; the solver then rejects every later call as well.
TEST(OdeSolverOde113, InvalidCallsReturnSixAndChangeNothing) {
  struct invalid_call {
    const char* what;
    double relerr, abserr;
    int flag;
    double t, tout;
  };
  const invalid_call cases[] = {
      {"tout equals t", 1e-6, 1e-6, 1, 0.5, 0.5},
      {"tout within 2^-52 of t", 1e-6, 1e-6, 1, 0.0, 0.5 * u},
      {"negative relative tolerance", -1e-6, 1e-6, 1, 0.0, 1.0},
      {"negative absolute tolerance", 1e-6, -1e-6, 1, 0.0, 1.0},
      {"both tolerances zero", 0.0, 0.0, 1, 0.0, 1.0},
      {"flag 0", 1e-6, 1e-6, 0, 0.0, 1.0},
      {"flag 7", 1e-6, 1e-6, 7, 0.0, 1.0},
      {"flag -6", 1e-6, 1e-6, -6, 0.0, 1.0},
      {"continuation from a t never returned", 1e-6, 1e-6, 2, 0.25, 1.0},
      {"non-finite target", 1e-6, 1e-6, 1, 0.0, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const invalid_call& c : cases) {
    SCOPED_TRACE(c.what);
    counted f{ode_test::decay(1.0).rhs};
    ode_solver_ode113 s(1, f(), c.relerr, c.abserr);
    s.set_iflag(c.flag);
    std::vector<double> y{3.0}, yp{7.0};
    double t = c.t;
    s.integrate(y, yp, t, c.tout);
    EXPECT_EQ(s.iflag(), 6);
    EXPECT_EQ(y[0], 3.0);
    EXPECT_EQ(t, c.t);
    EXPECT_EQ(s.relerr(), c.relerr);
    EXPECT_EQ(s.abserr(), c.abserr);
    EXPECT_EQ(*f.calls, 0);
    s.integrate(y, yp, t, 2.0);
    EXPECT_EQ(s.iflag(), 6);
  }
}

// A relative tolerance of 0 with a positive absolute one is a valid pure
// absolute test; a continuation from within 2^-52 of the returned t is
// accepted.
TEST(OdeSolverOde113, PureAbsoluteTestAndNearbyContinuationAreValid) {
  ode_solver_ode113 s(1, ode_test::decay(1.0).rhs, 0.0, 1e-9);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  ASSERT_EQ(s.iflag(), 2);
  t = 1.0 + u;
  s.integrate(y, yp, t, 2.0);
  ASSERT_EQ(s.iflag(), 2);
  EXPECT_EQ(t, 2.0);
  EXPECT_NEAR(y[0], std::exp(-2.0), 1e-8);
}

// Tolerances far below the precision are raised to just above the
// rounding level of the state (status 3, nothing integrated); calling again
// with the same target continues with the raised values and, since the
// decaying state lowers that level, reaches the target.
TEST(OdeSolverOde113, TooSmallTolerancesAreRaised) {
  const problem p = ode_test::decay(3.0);
  ode_solver_ode113 s(1, p.rhs, 1e-20, 1e-20);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  s.integrate(y, yp, t, 3.0);
  ASSERT_EQ(s.iflag(), 3);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(y[0], 1.0);
  // Weights |y| + 1 = 2: the rounding level is 2u |y / wt| = u, eps = 2u (1 + 4u).
  EXPECT_EQ(s.relerr(), 2.0 * u * (1.0 + 0x1p-50));
  EXPECT_EQ(s.relerr(), s.abserr());
  s.integrate(y, yp, t, 3.0);
  ASSERT_EQ(s.iflag(), 2);
  EXPECT_EQ(t, 3.0);
  EXPECT_NEAR(y[0], std::exp(-3.0), 1e-14);
}

// A state that grows keeps meeting its rounding level: every further call
// goes on from the time reached, which stays before the target.
TEST(OdeSolverOde113, RaisedTolerancesContinueFromTheTimeReached) {
  const problem p = ode_test::oscillator();
  ode_solver_ode113 s(2, p.rhs, 1e-20, 1e-20);
  std::vector<double> y = p.exact(0.0), yp(2);
  double t = 0.0;
  for (int call = 0; call < 10; ++call) {
    const double before = t;
    s.integrate(y, yp, t, 3.0);
    ASSERT_EQ(s.iflag(), 3);
    EXPECT_GE(t, before);
    EXPECT_LT(t, 3.0);
  }
  EXPECT_GT(t, 0.0);
  EXPECT_NEAR(y[0], std::cos(t), 1e-14);
  EXPECT_NEAR(y[1], -std::sin(t), 1e-14);
}

// A solution that blows up at t = 1 drives the step size below 4u |x|:
// status 3 at a time before the target, the tolerances doubled, and the
// solver stops again on each further call instead of running on.
TEST(OdeSolverOde113, BlowUpEndsWithRaisedTolerancesShortOfTheTarget) {
  const ode_rhs f = [](double, std::span<const double> yv, std::span<double> yp) { yp[0] = yv[0] * yv[0]; };
  ode_solver_ode113 s(1, f, 1e-6, 1e-6);
  std::vector<double> y{1.0}, yp(1);
  double t = 0.0;
  double relerr = s.relerr();
  for (int call = 0; call < 3; ++call) {
    s.integrate(y, yp, t, 2.0);
    ASSERT_EQ(s.iflag(), 3);
    EXPECT_LT(t, 1.01);
    EXPECT_GT(t, 0.99);
    EXPECT_EQ(s.relerr(), 2.0 * relerr);
    relerr = s.relerr();
  }
}

// 500000 steps without reaching the target: status 4 for a problem of high
// order (the oscillator), 5 when the orders stayed at 4 or below for 50
// steps in a row (a stiff decay onto cos t). Both leave the state of the
// time reached, and a further call counts its steps afresh.
TEST(OdeSolverOde113, TooMuchWorkAndStiffness) {
  {
    const problem p = ode_test::oscillator();
    ode_solver_ode113 s(2, p.rhs, 1e-10, 1e-10);
    std::vector<double> y = p.exact(0.0), yp(2);
    double t = 0.0;
    s.integrate(y, yp, t, 1e9);
    ASSERT_EQ(s.iflag(), 4);
    EXPECT_GT(t, 1000.0);
    EXPECT_LT(t, 1e9);
    EXPECT_NEAR(std::hypot(y[0], y[1]), 1.0, 1e-4);
    const double reached = t;
    s.integrate(y, yp, t, 1e9);
    EXPECT_EQ(s.iflag(), 4);
    EXPECT_GT(t, reached);
  }
  {
    const ode_rhs f = [](double tv, std::span<const double> yv, std::span<double> yp) {
      yp[0] = -1e4 * (yv[0] - std::cos(tv));
    };
    ode_solver_ode113 s(1, f, 1e-6, 1e-6);
    std::vector<double> y{1.0}, yp(1);
    double t = 0.0;
    s.integrate(y, yp, t, 1e9);
    ASSERT_EQ(s.iflag(), 5);
    EXPECT_GT(t, 0.0);
    EXPECT_NEAR(y[0], std::cos(t), 1e-3);
  }
}

// States the error control cannot weigh end the call with status 6 at once
// instead of halving the step without end: a component that is zero under
// a pure relative test, a derivative that is not a number, a state that is
// not finite.
TEST(OdeSolverOde113, UnweighableStatesEndWithSix) {
  struct bad_state {
    const char* what;
    double y0;
    double relerr, abserr;
    ode_rhs f;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const bad_state cases[] = {
      {"zero component, absolute tolerance 0", 0.0, 1e-6, 0.0,
       [](double, std::span<const double>, std::span<double> yp) { yp[0] = 0.0; }},
      {"derivative not a number", 1.0, 1e-6, 1e-6,
       [nan](double, std::span<const double>, std::span<double> yp) { yp[0] = nan; }},
      {"derivative not a number after t = 0.5", 1.0, 1e-6, 1e-6,
       [nan](double tv, std::span<const double> yv, std::span<double> yp) { yp[0] = tv > 0.5 ? nan : -yv[0]; }},
      {"infinite state", std::numeric_limits<double>::infinity(), 1e-6, 1e-6,
       [](double, std::span<const double> yv, std::span<double> yp) { yp[0] = -yv[0]; }},
  };
  for (const bad_state& c : cases) {
    SCOPED_TRACE(c.what);
    ode_solver_ode113 s(1, c.f, c.relerr, c.abserr);
    std::vector<double> y{c.y0}, yp(1);
    double t = 0.0;
    s.integrate(y, yp, t, 1.0);
    EXPECT_EQ(s.iflag(), 6);
    EXPECT_LE(t, 0.5);
    if (std::isfinite(c.y0)) {
      EXPECT_TRUE(std::isfinite(y[0]));
    }
  }
}

// Systems of odd size: the passes over the state take components two at a
// time, so the last component of an odd-sized state goes its own way. Every
// component of a bank of decays with distinct rates must meet its closed form.
TEST(OdeSolverOde113, EveryComponentOfOddSizedSystemsMeetsItsClosedForm) {
  for (int n : {1, 3, 5, 7}) {
    SCOPED_TRACE(n);
    const auto rate = [](int i) { return 0.5 + 0.3 * i; };
    ode_solver_ode113 s(n, [&](double, std::span<const double> y, std::span<double> yp) {
      for (int i = 0; i < n; ++i) yp[i] = -rate(i) * y[i];
    }, 1e-9, 1e-9);
    std::vector<double> y(static_cast<std::size_t>(n), 1.0), yp(static_cast<std::size_t>(n));
    double t = 0.0;
    s.integrate(y, yp, t, 3.0);
    ASSERT_EQ(s.iflag(), 2);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(y[i], std::exp(-rate(i) * 3.0), 2.0 * 1e-9 * 3.0);
    }
  }
}

// Tolerances set between calls are weighed anew: after a call under a mixed
// test, a pure relative test on a state with a zero component has a zero
// weight and must end the next call with outcome 6, not go on with the
// weights of the earlier tolerances.
TEST(OdeSolverOde113, TolerancesSetBetweenCallsAreWeighedAnew) {
  ode_solver_ode113 s(2, [](double, std::span<const double> y, std::span<double> yp) {
    yp[0] = -y[0];
    yp[1] = 0.0;
  }, 1e-6, 1e-6);
  std::vector<double> y{1.0, 0.0}, yp(2);
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  ASSERT_EQ(s.iflag(), 2);
  s.set_tolerances(1e-6, 0.0);
  s.integrate(y, yp, t, 2.0);
  EXPECT_EQ(s.iflag(), 6);
  EXPECT_LT(t, 2.0);
}

}  // namespace
