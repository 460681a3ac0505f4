/*
 * Checks how make_ode_solver turns a name into an integrator, and what it does with the tolerances
 * and the breaking options passed along. The tests look at the concrete type behind the returned
 * pointer, run it on a decay with a known solution, and count calls of the energy callback. A name
 * that is not known yields a null pointer instead of an error.
 */
#include "numerics/ode_solver_factory.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/ode_solver_ode113.hpp"
#include "numerics/ode_solver_rkf45.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/ode_solver_rkf45step.hpp"

namespace {

const grid one_point(1, 1, 1.0, 0.0, 1, 1, 9.81, -1.0);

// The layer is built on the first call and lives until the program ends, so the reference stays
// valid for every solver made here.
fft_layer& one_point_fft() {
  static fft_layer layer(1, 1, 1, 1);
  return layer;
}

void decay(double, std::span<const double> y, std::span<double> yp) {
  for (std::size_t i = 0; i < y.size(); ++i) yp[i] = -y[i];
}

// Each name makes its own integrator, with the tolerances given (trailing
// blanks of the fixed-width key ignored), and it integrates y' = -y.
TEST(OdeSolverFactory, EachNameMakesItsIntegratorWithTheGivenTolerances) {
  struct named_case {
    const char* name;
    bool adaptive;
  };
  for (const named_case c : {named_case{"ode113", true}, named_case{"rkf45     ", true},
                             named_case{"rkf45_step", false}}) {
    SCOPED_TRACE(c.name);
    auto s = make_ode_solver(c.name, 2, decay, 1e-8, 1e-10, {0.01, one_point, one_point_fft()});
    ASSERT_NE(s, nullptr);
    const std::string name = c.name;
    // The padded "rkf45     " equals neither of the tested names and so reaches the last branch,
    // which expects the adaptive type.
    const bool right_kind = name.starts_with("ode113")  ? dynamic_cast<ode_solver_ode113*>(s.get()) != nullptr
                            : name == "rkf45_step"      ? dynamic_cast<ode_solver_rkf45step*>(s.get()) != nullptr
                                                        : dynamic_cast<ode_solver_rkf45*>(s.get()) != nullptr;
    EXPECT_TRUE(right_kind);
    EXPECT_EQ(s->neqn(), 2);
    if (c.adaptive) {
      EXPECT_EQ(s->relerr(), 1e-8);
      EXPECT_EQ(s->abserr(), 1e-10);
    }
    // yp starts as the derivative of y under decay, so the two agree on entry.
    std::vector<double> y{1.0, 2.0}, yp{-1.0, -2.0};
    double t = 0.0;
    s->integrate(y, yp, t, 1.0);
    EXPECT_EQ(s->iflag(), 2);
    EXPECT_NEAR(y[0], std::exp(-1.0), 1e-6);
    // This component is twice the first throughout, so its allowed error is doubled too.
    EXPECT_NEAR(y[1], 2.0 * std::exp(-1.0), 2e-6);
  }
}

// Only trailing blanks are forgiven: case, a leading blank or an extra letter after a known name
// each make it unknown.
TEST(OdeSolverFactory, AnUnknownNameMakesNoIntegrator) {
  for (const char* name : {"", "ode45", "RKF45", " rkf45", "rkf45_steps"})
    EXPECT_EQ(make_ode_solver(name, 2, decay, 1e-6, 1e-6, {0.1, one_point, one_point_fft()}), nullptr) << name;
}

// The energy that pumping restores is asked for once, and only by the fixed
// step integrator of a breaking model that filters (1 and 2): computing it
// costs transforms of the whole sea.
TEST(OdeSolverFactory, TheInitialEnergyIsAskedForOnlyWhenTheFilterRuns) {
  const breaking_filter filter{.fc = 0.5, .kp = 1.0, .beta1 = 8.0, .beta2 = 30.0};
  struct energy_case {
    const char* name;
    int breaking;
    // Expected number of calls of the energy callback while the solver is made.
    int asked;
  };
  const energy_case cases[] = {
      {"rkf45_step", 1, 1}, {"rkf45_step", 2, 1}, {"rkf45_step", 0, 0}, {"rkf45_step", 4, 0},
      {"ode113", 1, 0},     {"rkf45", 2, 0},
  };
  for (const auto& c : cases) {
    int asked = 0;
    // The callback counts through a reference to the local counter, and integrate is not called,
    // so the count covers construction alone. Tolerances and filter stay the same in all cases,
    // leaving the name and the breaking model to decide.
    const auto s = make_ode_solver(c.name, 2, decay, 1e-6, 1e-6,
                                   {0.1, one_point, one_point_fft(), c.breaking, filter, [&] {
                                      ++asked;
                                      return 3.5;
                                    }});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(asked, c.asked) << c.name << " breaking " << c.breaking;
  }
}

}  // namespace
