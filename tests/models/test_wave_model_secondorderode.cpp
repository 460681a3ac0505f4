#include "models/wave_model_secondorderode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/wave_model_secondorder.hpp"
#include "numerics/complex.hpp"
#include "testing/run_error_checks.hpp"
#include "numerics/ode_solver_ode113.hpp"
#include "numerics/ode_solver_rkf45.hpp"
#include "numerics/ode_solver_rkf45step.hpp"
#include "state/config.hpp"
#include "testing/second_order_sea.hpp"
#include "testing/spectral_setup.hpp"
#include "testing/spectrum_checks.hpp"

namespace {

using testing_support::max_abs;
using testing_support::max_diff;
using testing_support::mode_wave;
using testing_support::sea_case;
using testing_support::second_order_sea;
using testing_support::spectral_setup;
using testing_support::expect_spectra_near;
using testing_support::quiet;

// The right-hand side takes gravity from the grids, whose 9.81 is not the
// G key's default (9.81 in single precision): a right-hand side that read
// the key would miss the analytic sea by far more than the tests allow. The
// extended grid pads every direction of the sea by 2.
struct ode_sea {
  spectral_setup s;
  ode_sea(std::int64_t nx, std::int64_t ny, double h)
      : s((reset_config(), nx), ny, 100.0, 60.0, h, 2, 9.81, ny > 1 ? 2 : 1) {}
  ~ode_sea() { reset_config(); }
};

// A JONSWAP-like band along x in row my: modes from..to, largest at the
// peak, falling off below it and with a power-law tail above, the phases
// spread by a fixed irrational step.
std::vector<mode_wave> band(std::int64_t from, std::int64_t to, std::int64_t peak, double a_peak, std::int64_t my = 0) {
  std::vector<mode_wave> w;
  for (std::int64_t m = from; m <= to; ++m) {
    const double r = static_cast<double>(m) / static_cast<double>(peak);
    const double a = m <= peak ? a_peak * std::exp(2.0 * (r - 1.0)) : a_peak * std::pow(r, -2.5);
    w.push_back({m, my, a, 2.399963 * static_cast<double>(m + 7 * my)});
  }
  return w;
}

std::vector<mode_wave> operator+(std::vector<mode_wave> a, const std::vector<mode_wave>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<sea_case> seas = {
    {"pair_deep", 64, 1, -1.0, {{3, 0, 0.3, 0.3}, {7, 0, 0.1, -1.0}}},
    // 3 + 5 = 8 forces the free wave 8 off its own frequency.
    {"triple_finite", 64, 1, 6.0, {{3, 0, 0.2, 0.1}, {5, 0, 0.2, 0.2}, {8, 0, 0.05, 0.3}}},
    {"opposing_shallow", 48, 1, 2.0, {{2, 0, 0.05, 0.0}, {-4, 0, 0.04, 2.0}}},
    {"oblique_deep", 24, 16, -1.0, {{3, 1, 0.3, 0.3}, {4, -2, 0.1, -1.0}}},
    {"oblique_finite", 24, 16, 5.0, {{3, 1, 0.2, 0.3}, {0, 3, 0.1, -1.0}, {5, 0, 0.1, 2.0}}},
    // Bands up to the mode below the Nyquist mode: many pairs force the
    // Nyquist mode (15 + 17, 16 + 16) or modes beyond it, which the grid
    // does not hold as waves; a wave on the Nyquist column or row itself
    // takes part in no interaction.
    {"band_finite", 64, 1, 8.0, band(2, 31, 5, 0.12)},
    {"band_deep_nyquist_wave", 32, 1, -1.0, band(3, 15, 4, 0.1) + std::vector<mode_wave>{{16, 0, 0.002, 0.4}}},
    {"band_oblique", 24, 8, 6.0,
     band(1, 11, 3, 0.12) + band(2, 11, 3, 0.06, 1) + band(4, 10, 4, 0.03, -3) + band(5, 9, 5, 0.01, 3) +
         std::vector<mode_wave>{{-11, 2, 0.01, 0.2}, {12, 1, 0.004, 1.0}, {6, 4, 0.004, -0.5}, {12, 4, 0.002, 0.0}}},
};

class SecondOrderOdeRhs : public ::testing::TestWithParam<sea_case> {};

// The analytic second-order sea (free waves with their bound waves) solves
// the model's equations: at any time its own time derivative is the
// right-hand side of its fields, linear and quadratic terms together.
TEST_P(SecondOrderOdeRhs, IsSatisfiedByTheAnalyticSecondOrderSea) {
  const sea_case& c = GetParam();
  const ode_sea os(c.nx, c.ny, c.h);
  const spectral_setup& s = os.s;
  const auto b0 = second_order_sea{s, c.modes}.b0();
  auto exact = quiet<wave_model_secondorder>(s.sim, s.ext, b0, s.layer);
  auto ode = quiet<wave_model_secondorderode>(s.sim, s.ext, b0, "ode113", 1e-12, 1e-10, 0.1, s.layer);
  std::vector<double> eta_t(s.full()), psi_t(s.full());
  for (double t : {0.0, 3.3, -7.0}) {
    exact->step(t);
    const auto want_eta_t = exact->get_eta_t(), want_psi_t = exact->get_psi_t();
    ode->rhs(t, exact->get_eta(), exact->get_psi(), eta_t, psi_t);
    EXPECT_EQ(ode->linear_model().t(), t);
    EXPECT_LT(max_diff(eta_t, want_eta_t), 1e-12 * max_abs(want_eta_t)) << "t = " << t;
    EXPECT_LT(max_diff(psi_t, want_psi_t), 1e-12 * max_abs(want_psi_t)) << "t = " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Seas, SecondOrderOdeRhs, ::testing::ValuesIn(seas),
                         [](const auto& info) { return std::string(info.param.name); });

class SecondOrderOdeModel : public ::testing::TestWithParam<sea_case> {};

// Integrated forward, and truly backward from the same start, the model
// follows the analytic second-order model to the integrator's tolerance. The
// flag that validation sets for a negative TMAX changes nothing: the
// right-hand side is that of the real time and the integrator steps back.
TEST_P(SecondOrderOdeModel, FollowsTheAnalyticModelForwardAndBackward) {
  const sea_case& c = GetParam();
  const ode_sea os(c.nx, c.ny, c.h);
  const spectral_setup& s = os.s;
  const auto b0 = second_order_sea{s, c.modes}.b0();
  auto exact = quiet<wave_model_secondorder>(s.sim, s.ext, b0, s.layer);
  const double scale_eta = max_abs(exact->get_eta()), scale_psi = max_abs(exact->get_psi());
  for (bool backward : {false, true}) {
    config().negative_tmax = backward;
    auto ode = quiet<wave_model_secondorderode>(s.sim, s.ext, b0, "ode113", 1e-13, 1e-11, 0.1, s.layer);
    EXPECT_EQ(ode->rhs_call_total(), 0);
    EXPECT_EQ(ode->status(), wave_model::step_outcome::not_stepped);
    // The initial state is the analytic second-order field and its derivative.
    exact->step(0.0);
    EXPECT_LT(max_diff(ode->get_eta(), exact->get_eta()), 1e-14 * scale_eta);
    EXPECT_LT(max_diff(ode->get_eta_t(), exact->get_eta_t()), 1e-11 * max_abs(exact->get_eta_t()));
    std::int64_t calls = 0;
    for (double t : {1.5, 4.0, 9.0}) {
      const double target = backward ? -t : t;
      ode->step(target);
      calls += ode->rhs_call_count();
      ASSERT_EQ(ode->status(), wave_model::step_outcome::done);
      EXPECT_EQ(ode->t(), target);
      EXPECT_EQ(ode->linear_model().t(), target);
      exact->step(target);
      EXPECT_LT(max_diff(ode->get_eta(), exact->get_eta()), 1e-8 * scale_eta) << "t = " << target;
      EXPECT_LT(max_diff(ode->get_psi(), exact->get_psi()), 1e-8 * scale_psi) << "t = " << target;
      const auto etah = ode->get_etah(), etah_t = ode->get_etah_t();
      const auto want = exact->get_etah_t();
      for (std::size_t q = 0; q < want.size(); ++q) ASSERT_NEAR(std::abs(etah_t[q] - want[q]), 0.0, 1e-7 * scale_eta);
    }
    EXPECT_EQ(ode->rhs_call_total(), calls);
    EXPECT_GT(calls, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Seas, SecondOrderOdeModel, ::testing::Values(seas[1], seas[4], seas[5], seas[6], seas[7]),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<double> random_field(std::size_t n, unsigned seed, double sigma) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> u(0.0, sigma);
  std::vector<double> f(n);
  for (double& v : f) v = u(gen);
  return f;
}

// The state enters linearly (the quadratic terms come from the companion
// alone), the means of both derivatives vanish, and without companion waves
// the system is the linear one: eta_t = K psi, psi_t = -g eta less its mean.
TEST(SecondOrderOdeModelRhs, IsLinearInTheStateWithZeroMeans) {
  for (std::int64_t ny : {1, 8}) {
    const ode_sea os(16, ny, 4.0);
    const spectral_setup& s = os.s;
    const std::size_t n = s.full();
    auto ode = quiet<wave_model_secondorderode>(s.sim, s.ext, second_order_sea{s, {{2, 0, 0.3, 0.1}, {3, ny > 1 ? 1 : 0, 0.2, 1.0}}}.b0(),
                                                "rkf45", 1e-6, 1e-6, 0.1, s.layer);
    const auto x_eta = random_field(n, 1, 0.1), x_psi = random_field(n, 2, 0.5);
    const auto y_eta = random_field(n, 3, 0.1), y_psi = random_field(n, 4, 0.5);
    std::vector<double> z(n, 0.0), combo_eta(n), combo_psi(n);
    for (std::size_t q = 0; q < n; ++q) {
      combo_eta[q] = x_eta[q] + 2.0 * y_eta[q];
      combo_psi[q] = x_psi[q] + 2.0 * y_psi[q];
    }
    const double t = 2.5;
    std::vector<double> e0(n), p0(n), ex(n), px(n), ey(n), py(n), ec(n), pc(n);
    ode->rhs(t, z, z, e0, p0);
    ode->rhs(t, x_eta, x_psi, ex, px);
    ode->rhs(t, y_eta, y_psi, ey, py);
    ode->rhs(t, combo_eta, combo_psi, ec, pc);
    double mean_e = 0.0, mean_p = 0.0;
    for (std::size_t q = 0; q < n; ++q) {
      EXPECT_NEAR(ec[q] - e0[q], (ex[q] - e0[q]) + 2.0 * (ey[q] - e0[q]), 1e-13);
      EXPECT_NEAR(pc[q] - p0[q], (px[q] - p0[q]) + 2.0 * (py[q] - p0[q]), 1e-12);
      mean_e += ec[q];
      mean_p += pc[q];
    }
    EXPECT_NEAR(mean_e / static_cast<double>(n), 0.0, 1e-15);
    EXPECT_NEAR(mean_p / static_cast<double>(n), 0.0, 1e-14);
  }

  const ode_sea os(16, 8, -1.0);
  const spectral_setup& s = os.s;
  const std::size_t n = s.full();
  auto calm =
      quiet<wave_model_secondorderode>(s.sim, s.ext, std::vector<complex>(n), "rkf45", 1e-6, 1e-6, 0.1, s.layer);
  std::vector<double> eta(n, 0.25), psi(n, 0.0), eta_t(n), psi_t(n);
  calm->rhs(1.0, eta, psi, eta_t, psi_t);
  EXPECT_EQ(max_abs(eta_t), 0.0);
  EXPECT_LT(max_abs(psi_t), 1e-15);
  // One wave: eta = cos(k.x), psi = sin(k.x) gives eta_t = |k| sin(k.x), psi_t = -g cos(k.x).
  const auto x = s.sim.get_x(), y = s.sim.get_y();
  const double kx = 2.0 * s.sim.dkx, ky = s.sim.dky, k = std::hypot(kx, ky);
  for (std::size_t q = 0; q < n; ++q) {
    eta[q] = std::cos(kx * x[q] + ky * y[q]);
    psi[q] = std::sin(kx * x[q] + ky * y[q]);
  }
  calm->rhs(1.0, eta, psi, eta_t, psi_t);
  for (std::size_t q = 0; q < n; ++q) {
    EXPECT_NEAR(eta_t[q], k * psi[q], 1e-14);
    EXPECT_NEAR(psi_t[q], -s.sim.g * eta[q], 1e-13);
  }
}

struct solver_case {
  const char* text;
  const char* kind;  // "" for a refused text
};

// The integrator named by ODESOLVER, trailing blanks ignored; any other text
// stops the run.
TEST(SecondOrderOdeModelErrors, IntegratorChoice) {
  const ode_sea os(16, 1, -1.0);
  const spectral_setup& s = os.s;
  const auto b0 = second_order_sea{s, {{2, 0, 0.1, 0.0}}}.b0();
  for (const solver_case& c : {solver_case{"ode113", "ode113"}, solver_case{"rkf45     ", "rkf45"},
                               solver_case{"rkf45_step", "rkf45_step"}, solver_case{"RKF45", ""},
                               solver_case{"  ode113", ""}, solver_case{"", ""}}) {
    if (std::string(c.kind).empty()) {
      EXPECT_ERROR_STOP(wave_model_secondorderode(s.sim, s.ext, b0, c.text, 1e-6, 1e-6, 0.1, s.layer),
                        " : Invalid choice of odesolver in wave_model_secondorderode::constructor.")
          << '"' << c.text << '"';
      continue;
    }
    auto m = quiet<wave_model_secondorderode>(s.sim, s.ext, b0, c.text, 1e-6, 1e-6, 0.1, s.layer);
    ode_solver* solver = &m->solver();
    const std::string kind = dynamic_cast<ode_solver_ode113*>(solver)   ? "ode113"
                             : dynamic_cast<ode_solver_rkf45*>(solver)  ? "rkf45"
                             : dynamic_cast<ode_solver_rkf45step*>(solver) ? "rkf45_step"
                                                                           : "?";
    EXPECT_EQ(kind, c.kind) << '"' << c.text << '"';
  }
}

// A tolerance too small for the precision: the integrator raises it and stops
// short (status 3). The model stands at the time and state reached with the
// raised tolerances, and each repeated step to the same time goes on from
// there.
TEST(SecondOrderOdeModel, RepeatedStepAfterAToleranceRaiseContinues) {
  const ode_sea os(32, 1, 5.0);
  const spectral_setup& s = os.s;
  const auto b0 = second_order_sea{s, {{2, 0, 0.3, 0.1}, {5, 0, 0.1, 1.0}}}.b0();
  auto exact = quiet<wave_model_secondorder>(s.sim, s.ext, b0, s.layer);
  auto ode = quiet<wave_model_secondorderode>(s.sim, s.ext, b0, "ode113", 1e-30, 1e-30, 0.1, s.layer);
  ode->step(2.0);
  ASSERT_EQ(ode->status(), wave_model::step_outcome::tolerances_raised);
  EXPECT_LT(ode->t(), 2.0);
  EXPECT_GT(std::max(ode->relerr(), ode->abserr()), 1e-30);
  double reached = ode->t();
  for (int retry = 0; retry < 5; ++retry) {
    ode->step(2.0);
    ASSERT_EQ(ode->status(), wave_model::step_outcome::tolerances_raised);
    EXPECT_GT(ode->t(), reached);
    EXPECT_LT(ode->t(), 2.0);
    reached = ode->t();
    EXPECT_EQ(ode->linear_model().t(), reached);
    EXPECT_EQ(ode->relerr(), ode->solver().relerr());
    EXPECT_EQ(ode->abserr(), ode->solver().abserr());
    exact->step(reached);
    EXPECT_LT(max_diff(ode->get_eta(), exact->get_eta()), 1e-12 * max_abs(exact->get_eta()));
  }
}

// The fixed-step integrator, without breaking filter or energy pumping
// whatever BREAKING says.
TEST(SecondOrderOdeModel, FixedStepIntegration) {
  const ode_sea os(32, 1, -1.0);
  config().BREAKING = 2;
  const spectral_setup& s = os.s;
  const auto b0 = second_order_sea{s, {{2, 0, 0.3, 0.1}, {5, 0, 0.1, 1.0}}}.b0();
  auto ode = quiet<wave_model_secondorderode>(s.sim, s.ext, b0, "rkf45_step", 1e-6, 1e-6, 0.05, s.layer);
  auto* fixed = dynamic_cast<ode_solver_rkf45step*>(&ode->solver());
  ASSERT_NE(fixed, nullptr);
  EXPECT_FALSE(fixed->filtering());
  EXPECT_FALSE(fixed->energy_pumping());
  ode->step(3.0);
  ASSERT_EQ(ode->status(), wave_model::step_outcome::done);
  auto exact = quiet<wave_model_secondorder>(s.sim, s.ext, b0, s.layer);
  exact->step(3.0);
  // Fifth-order steps of omega dt < 0.1: a global error near 1e-9 of the amplitude.
  EXPECT_LT(max_diff(ode->get_eta(), exact->get_eta()), 1e-7 * max_abs(exact->get_eta()));
}

}  // namespace
