// The three integrators on a linear sea built from the grid and the FFT
// layer: a free mode a cos(kx - wt) over finite depth is an exact solution.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "linear_sea.hpp"
#include "numerics/ode_solver_ode113.hpp"
#include "numerics/ode_solver_rkf45.hpp"
#include "numerics/ode_solver_rkf45step.hpp"
#include "ode_test_problems.hpp"

namespace {

using linear_sea_test::linear_sea;
using linear_sea_test::mode;

// 32 points over 200 m in 20 m of water; mode 3 has a period of about
// 6.7 s. Two periods, forward and backward.
class LinearSea : public ::testing::Test {
 protected:
  linear_sea sea{32, 200.0, 20.0};
  const mode wave[1] = {{0.5, 3}};
  double period() const { return 2.0 * std::numbers::pi / sea.omega(3); }

  // Largest deviation from the exact state at t1, in the scale max(1, |y|).
  double error(const std::vector<double>& y, double t1) const {
    return ode_test::scaled_error(y, sea.state(wave, t1));
  }
};

TEST_F(LinearSea, AdaptiveIntegratorsAtFallingTolerances) {
  for (int which : {0, 1}) {
    SCOPED_TRACE(which == 0 ? "ode113" : "rkf45");
    for (double t1 : {2.0 * period(), -2.0 * period()}) {
      SCOPED_TRACE(t1);
      std::vector<double> errors;
      for (double tol : {1e-3, 1e-5, 1e-7, 1e-9, 1e-11}) {
        SCOPED_TRACE(tol);
        std::unique_ptr<ode_solver> s;
        if (which == 0) {
          s = std::make_unique<ode_solver_ode113>(2 * sea.n(), sea.rhs(), tol, tol);
        } else {
          s = std::make_unique<ode_solver_rkf45>(2 * sea.n(), sea.rhs(), tol, tol);
        }
        std::vector<double> y = sea.state(wave, 0.0), yp = sea.derivative(wave, 0.0);
        double t = 0.0;
        s->integrate(y, yp, t, t1);
        ASSERT_EQ(s->iflag(), 2);
        EXPECT_EQ(t, t1);
        const double err = error(y, t1);
        EXPECT_LE(err, 2.0 * tol * std::abs(t1));
        errors.push_back(err);
      }
      EXPECT_LE(errors.back(), 1e-4 * errors.front());
    }
  }
}

// The fixed-step integrator converges with the fifth power of the step:
// the observed order between successive halvings of the requested step,
// measured with the steps actually taken (the interval cut into a whole
// number of steps), is 5 within 0.3: at w h = 0.1 the next term of the
// error series still adds about 0.2, less with every halving.
TEST_F(LinearSea, FixedStepErrorFallsWithTheFifthPower) {
  for (double t1 : {2.0 * period(), -2.0 * period()}) {
    SCOPED_TRACE(t1);
    double previous = 0.0, previous_h = 0.0;
    for (double dt : {0.1, 0.05, 0.025, 0.0125}) {
      SCOPED_TRACE(dt);
      ode_solver_rkf45step s(sea.rhs(), dt, sea.sim(), sea.fft(), 0);
      std::vector<double> y = sea.state(wave, 0.0), yp = sea.derivative(wave, 0.0);
      double t = 0.0;
      s.integrate(y, yp, t, t1);
      ASSERT_EQ(s.iflag(), 2);
      EXPECT_EQ(t, t1);
      const double err = error(y, t1);
      const double h = std::abs(t1) / std::round(std::abs(t1) / dt);
      if (previous > 0.0) {
        EXPECT_NEAR(std::log(previous / err) / std::log(previous_h / h), 5.0, 0.3) << err;
      }
      previous = err;
      previous_h = h;
    }
  }
}

}  // namespace
