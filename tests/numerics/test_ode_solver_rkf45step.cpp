#include "numerics/ode_solver_rkf45step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "linear_sea.hpp"
#include "numerics/fft_layer.hpp"
#include "ode_test_problems.hpp"
#include "testing/run_error_checks.hpp"

namespace {

using linear_sea_test::linear_sea;
using linear_sea_test::mode;
using ode_test::counted;

// A grid of one point holds a state of two values: enough for the
// oscillator, and for scalar problems carried twice. Without a filter the
// integrator never transforms on its layer.
const grid one_point(1, 1, 1.0, 0.0, 1, 1, 9.81, -1.0);

fft_layer& one_point_fft() {
  static fft_layer layer(1, 1, 1, 1);
  return layer;
}

ode_test::problem twice(const ode_test::problem& p) {
  if (p.n == 2) return p;
  return {p.name, 2, p.t0, p.t1,
          [f = p.rhs](double t, std::span<const double> y, std::span<double> yp) {
            f(t, y.first(1), yp.first(1));
            f(t, y.subspan(1, 1), yp.subspan(1, 1));
          },
          [e = p.exact](double t) {
            const double v = e(t)[0];
            return std::vector<double>{v, v};
          }};
}

struct run_result {
  std::vector<double> y;
  double t;
  int iflag;
};

run_result run(const ode_test::problem& p, double dt) {
  ode_solver_rkf45step s(p.rhs, dt, one_point, one_point_fft(), 0);
  std::vector<double> y = p.exact(p.t0), yp(2);
  p.rhs(p.t0, y, yp);
  double t = p.t0;
  s.integrate(y, yp, t, p.t1);
  return {y, t, s.iflag()};
}

// The fifth-order solution carried forward: halving the step divides the
// error by 2^5 (the observed order, with the steps actually taken, within
// 0.3 of 5), forward and backward alike. The quartic is integrated exactly.
TEST(OdeSolverRkf45step, ErrorFallsWithTheFifthPowerOfTheStep) {
  for (const ode_test::problem& q : {ode_test::decay(5.0), ode_test::decay(-5.0), ode_test::oscillator()}) {
    const ode_test::problem p = twice(q);
    SCOPED_TRACE(p.name);
    double previous = 0.0, previous_h = 0.0;
    for (double dt : {0.2, 0.1, 0.05, 0.025}) {
      SCOPED_TRACE(dt);
      const run_result r = run(p, dt);
      ASSERT_EQ(r.iflag, 2);
      EXPECT_EQ(r.t, p.t1);
      const double err = ode_test::scaled_error(r.y, p.exact(p.t1));
      const double length = std::abs(p.t1 - p.t0);
      const double h = length / std::round(length / dt);
      if (previous > 0.0) {
        EXPECT_NEAR(std::log(previous / err) / std::log(previous_h / h), 5.0, 0.3) << err;
      }
      previous = err;
      previous_h = h;
    }
  }
  const ode_test::problem quartic = twice(ode_test::quartic());
  for (double dt : {1.0, 0.3, 0.01}) {
    const run_result r = run(quartic, dt);
    EXPECT_LE(ode_test::scaled_error(r.y, quartic.exact(quartic.t1)), 1e-14) << dt;
  }
}

// The interval is cut into round(|tout - t| / dt) equal steps, at least
// one, of the sign of tout - t; each step costs six evaluations, and the
// last one is at tout itself.
TEST(OdeSolverRkf45step, StepCountAndTimesSeen) {
  struct interval {
    double t, tout;
    int steps;
  };
  const interval cases[] = {
      {0.0, 2.5, 3}, {0.0, 2.49, 2}, {1.0, 1.49, 1}, {0.0, 0.0, 0}, {0.0, -2.5, 3}, {4.0, 1.0, 3},
  };
  for (const interval& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << " -> " << c.tout);
    auto times = std::make_shared<std::vector<double>>();
    ode_rhs f = [times](double t, std::span<const double> y, std::span<double> yp) {
      times->push_back(t);
      yp[0] = -y[0];
      yp[1] = -y[1];
    };
    ode_solver_rkf45step s(f, 1.0, one_point, one_point_fft(), 0);
    std::vector<double> y{1.0, 2.0}, yp{-1.0, -2.0};
    double t = c.t;
    s.integrate(y, yp, t, c.tout);
    EXPECT_EQ(s.iflag(), 2);
    EXPECT_EQ(t, c.tout);
    ASSERT_EQ(times->size(), static_cast<std::size_t>(6 * c.steps));
    if (c.steps == 0) continue;
    const double h = (c.tout - c.t) / c.steps;
    for (int i = 1; i <= c.steps; ++i) EXPECT_NEAR((*times)[static_cast<std::size_t>(6 * i - 1)], c.t + i * h, 1e-15);
    EXPECT_EQ(times->back(), c.tout);
    for (double seen : *times) {
      EXPECT_GE(seen, std::min(c.t, c.tout));
      EXPECT_LE(seen, std::max(c.t, c.tout));
    }
    EXPECT_EQ(yp[0], -y[0]);
  }
}

// Backward integration gives the past, and integrating back to the start
// returns the initial state.
TEST(OdeSolverRkf45step, BackwardRunsReproduceThePast) {
  const ode_test::problem p = ode_test::oscillator();
  ode_solver_rkf45step s(p.rhs, 0.01, one_point, one_point_fft(), 0);
  std::vector<double> y{1.0, 0.0}, yp{0.0, -1.0};
  double t = 0.0;
  s.integrate(y, yp, t, -10.0);
  ASSERT_EQ(s.iflag(), 2);
  EXPECT_NEAR(y[0], std::cos(-10.0), 1e-11);
  EXPECT_NEAR(y[1], -std::sin(-10.0), 1e-11);
  s.integrate(y, yp, t, 0.0);
  ASSERT_EQ(s.iflag(), 2);
  EXPECT_EQ(t, 0.0);
  EXPECT_NEAR(y[0], 1.0, 1e-11);
  EXPECT_NEAR(y[1], 0.0, 1e-11);
  EXPECT_EQ(s.relerr(), -1.0);
  EXPECT_EQ(s.abserr(), -1.0);
}

// A step size that is not a positive number, or a step count beyond 32
// bits, is refused with status 6 before anything is evaluated.
TEST(OdeSolverRkf45step, UnusableStepSizesGiveSix) {
  const double cases[] = {0.0, -0.1, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e-300};
  for (double dt : cases) {
    SCOPED_TRACE(dt);
    counted f{ode_test::oscillator().rhs};
    ode_solver_rkf45step s(f(), dt, one_point, one_point_fft(), 0);
    EXPECT_EQ(s.iflag(), 1);
    std::vector<double> y{1.0, 0.0}, yp{0.0, -1.0};
    double t = 0.0;
    s.integrate(y, yp, t, 1.0);
    EXPECT_EQ(s.iflag(), 6);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(y, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(*f.calls, 0);
  }
}

// A derivative that is not a number ends the call with 6 at the last finite
// state, never with 2.
TEST(OdeSolverRkf45step, NonFiniteDerivativeGivesSix) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ode_rhs f = [nan](double t, std::span<const double> y, std::span<double> yp) {
    yp[0] = t > 0.55 ? nan : -y[0];
    yp[1] = -y[1];
  };
  ode_solver_rkf45step s(f, 0.1, one_point, one_point_fft(), 0);
  std::vector<double> y{1.0, 1.0}, yp{-1.0, -1.0};
  double t = 0.0;
  s.integrate(y, yp, t, 1.0);
  EXPECT_EQ(s.iflag(), 6);
  EXPECT_NEAR(t, 0.5, 1e-15);
  EXPECT_NEAR(y[0], std::exp(-0.5), 1e-8);
}

// Unit 6 goes to a listing file of the test's own (tests of this folder run
// in parallel in one directory).
class Rkf45stepFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    listing_name_ = std::string("rkf45step_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".lis";
    ASSERT_EQ(io::open(io::output_unit, listing_name_, {.status = io::file_status::replace}), 0);
  }
  void TearDown() override { io::reset_for_testing(); }
  std::string listing() const {
    io::close(io::output_unit);
    std::ifstream in(listing_name_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string listing_name_;
  // 32 points over 200 m: mode j has k = j 2 pi / 200.
  linear_sea sea{32, 200.0, -1.0};
};

// The filter acts on the half spectra: the sharp cut-off at fc times the
// Nyquist wavenumber keeps mode 2 and removes mode 12; the smooth one
// multiplies each mode by exp(-(k / (kp beta1))^beta2); a cut-off at the
// Nyquist wavenumber itself keeps every mode.
TEST_F(Rkf45stepFilter, FiltersTheModesOfEtaAndPsi) {
  const mode both[] = {{0.3, 2}, {0.1, 12}};
  const mode low[] = {{0.3, 2}};
  const std::vector<double> y0 = sea.state(both, 0.0);

  {
    ode_solver_rkf45step s(sea.rhs(), 0.1, sea.sim(), sea.fft(), 1, {.fc = 0.5});
    std::vector<double> y = y0;
    s.apply_filter(y);
    const std::vector<double> expect = sea.state(low, 0.0);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expect[i], 1e-14);
  }
  {
    ode_solver_rkf45step s(sea.rhs(), 0.1, sea.sim(), sea.fft(), 1, {.fc = 1.0});
    std::vector<double> y = y0;
    s.apply_filter(y);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], y0[i], 1e-14);
  }
  {
    ode_solver_rkf45step s(sea.rhs(), 0.1, sea.sim(), sea.fft(), 2,
                           {.kp = 4.0 * sea.sim().dkx, .beta1 = 2.0, .beta2 = 3.0});
    std::vector<double> y = y0;
    s.apply_filter(y);
    const double d2 = std::exp(-std::pow(2.0 / 8.0, 3.0)), d12 = std::exp(-std::pow(12.0 / 8.0, 3.0));
    const mode damped[] = {{0.3 * d2, 2}, {0.1 * d12, 12}};
    const std::vector<double> expect = sea.state(damped, 0.0);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expect[i], 1e-14);
  }
}

// Breaking values other than 1 and 2 build no filter and ignore energy
// pumping (no initial energy is needed); the state evolves freely.
TEST_F(Rkf45stepFilter, OtherBreakingValuesNeitherFilterNorPump) {
  const mode high[] = {{0.1, 12}};
  for (int breaking : {0, 3, 4, 5, -1}) {
    SCOPED_TRACE(breaking);
    ode_solver_rkf45step s(sea.rhs(), 0.05, sea.sim(), sea.fft(), breaking, {.fc = 0.5, .energy_pumping = true});
    EXPECT_TRUE(s.filter().empty());
    EXPECT_FALSE(s.energy_pumping());
    std::vector<double> y = sea.state(high, 0.0), yp = sea.derivative(high, 0.0);
    double t = 0.0;
    s.integrate(y, yp, t, 1.0);
    const std::vector<double> expect = sea.state(high, 1.0);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expect[i], 1e-6);
  }
}

// With pumping, the energy the filter takes from the short mode goes back
// into what is left: after every step the state's energy is E0 again, the
// cut mode is gone and the kept mode carries the energy of both, so its
// amplitude is sqrt(a1^2 + a2^2) (energy g a^2 / 2 per mode). Without
// pumping the filter only removes.
TEST_F(Rkf45stepFilter, PumpingRestoresTheInitialEnergy) {
  const mode both[] = {{0.3, 2}, {0.4, 12}};
  const double g = sea.sim().g;
  for (bool pumping : {true, false}) {
    SCOPED_TRACE(pumping);
    std::vector<double> y = sea.state(both, 0.0), yp = sea.derivative(both, 0.0);
    const double e0 = 0.5 * g * (0.3 * 0.3 + 0.4 * 0.4);
    ode_solver_rkf45step s(sea.rhs(), 0.1, sea.sim(), sea.fft(), 1, {.fc = 0.5, .energy_pumping = pumping}, e0);
    EXPECT_NEAR(s.state_energy(y, yp), e0, 1e-12 * e0);
    EXPECT_EQ(s.energy_pumping(), pumping);
    double t = 0.0;
    for (int call = 1; call <= 4; ++call) {
      s.integrate(y, yp, t, 0.5 * call);
      ASSERT_EQ(s.iflag(), 2);
      if (pumping) {
        EXPECT_NEAR(s.state_energy(y, yp), e0, 1e-12 * e0);
      }
    }
    const double a = pumping ? 0.5 : 0.3;  // sqrt(0.3^2 + 0.4^2) = 0.5
    const mode kept[] = {{a, 2}};
    const std::vector<double> expect = sea.state(kept, t);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expect[i], 1e-6);
  }
  EXPECT_EQ(listing(), "");
}

// A target energy that is not positive cannot be reached by scaling: the
// state is left as the filter made it, with one warning however many steps.
TEST_F(Rkf45stepFilter, PumpingToNoEnergyWarnsOnceAndLeavesTheState) {
  const mode both[] = {{0.3, 2}, {0.4, 12}};
  std::vector<double> y = sea.state(both, 0.0), yp = sea.derivative(both, 0.0);
  std::vector<double> z = y, zp = yp;
  ode_solver_rkf45step pumped(sea.rhs(), 0.1, sea.sim(), sea.fft(), 1, {.fc = 0.5, .energy_pumping = true}, 0.0);
  ode_solver_rkf45step plain(sea.rhs(), 0.1, sea.sim(), sea.fft(), 1, {.fc = 0.5});
  double t = 0.0, tz = 0.0;
  pumped.integrate(y, yp, t, 1.0);
  plain.integrate(z, zp, tz, 1.0);
  EXPECT_EQ(pumped.iflag(), 2);
  EXPECT_EQ(y, z);
  EXPECT_EQ(yp, zp);
  const std::string text = listing();
  EXPECT_EQ(text.find(" Warning: energy pumping in ode_solver_rkf45step skipped: energy not positive"), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(Rkf45stepFilter, PumpingWithoutInitialEnergyRaisesAnErrorStop) {
  EXPECT_ERROR_STOP(ode_solver_rkf45step(sea.rhs(), 0.1, sea.sim(), sea.fft(), 1, {.fc = 0.5, .energy_pumping = true}),
                    " Initial energy not present in ode_solver_rkf45step.");
}

}  // namespace
