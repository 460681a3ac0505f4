// The HOSM model in time: construction and field access, the linear limit
// against the linear model, conservation of mass and energy of a JONSWAP
// sea, the Stokes phase speed, convergence with the order, two dimensions
// against one, backward runs and the three integrators.

#include <gtest/gtest.h>

#include <cmath>

#include "hosm/wave_model_hosm.hpp"
#include "hosm_fixture.hpp"
#include "initial/initial_condition_jonswap.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/random_numbers.hpp"
#include "state/config.hpp"
#include "testing/run_error_checks.hpp"

using namespace hosm_test;

namespace {

struct run_options {
  const char* solver = "ode113";
  double relt = 1e-9;
  double abst = 1e-12;
  double dt = 0.1;
  int breaking = 0;
  breaking_filter filter{};  // the fixed-step integrator's filter and pumping
};

// layer: the FFT layer of g's grids, which outlives the model.
wave_model_hosm make_model(fft_layer& layer, const periodic_grid& g, int M, const std::vector<double>& eta,
                           const std::vector<double>& psi, run_options o = {}) {
  hosm_settings settings;
  settings.filter = o.filter;
  return wave_model_hosm(g.sim(), g.ext(), layer, M, eta, psi, o.solver, o.abst, o.relt, o.dt, o.breaking, false, 0,
                         std::nullopt, settings);
}

double mean_of(const std::vector<double>& f) {
  double s = 0.0;
  for (double v : f) s += v;
  return s / double(f.size());
}

// A JONSWAP sea drawn by the initial condition of the run (seed 3) on the
// FFT layer of g's grids.
struct jonswap_sea {
  std::vector<double> eta, psi;
  std::vector<complex> amplitudes;
  double omega_peak = 0.0;
};
jonswap_sea make_jonswap(fft_layer& layer, const periodic_grid& g, double kp, double hs) {
  random_init(3);
  const initial_condition_jonswap ic(g.sim(), layer, kp, hs, 3.3, 4, false, false);
  jonswap_sea s;
  ic.get_fields(s.eta, s.psi);
  s.amplitudes = ic.get_amplitudes();
  s.omega_peak = ic.peak_omega();
  return s;
}

class HosmModel : public ::testing::Test {
 protected:
  // The fixed-step integrator's filter keys, which some tests set, start
  // from their defaults.
  void SetUp() override { reset_config(); }
  void TearDown() override { reset_config(); }
};

// Phase of the first-harmonic coefficient of mode `mode` of eta.
double harmonic_phase(wave_model_hosm& m, int mode) { return std::arg(m.get_etah()[std::size_t(mode)]); }

// Angular frequency of mode `mode` measured over `periods` linear periods,
// following its phase an eighth of a period at a time.
double measured_omega(wave_model_hosm& m, int mode, double k, int periods, double g) {
  const double period = 2.0 * M_PI / std::sqrt(g * k);
  double unwrapped = 0.0, last = harmonic_phase(m, mode);
  const int steps = 8 * periods;
  for (int p = 1; p <= steps; ++p) {
    m.step(p * period / 8.0);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done);
    const double now = harmonic_phase(m, mode);
    unwrapped += std::remainder(now - last, 2.0 * M_PI);
    last = now;
  }
  return -unwrapped / (periods * period);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, field access and the step's bookkeeping.

TEST_F(HosmModel, ConstructionHoldsTheInitialStateAndItsDerivative) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.2;
  const stokes_wave s = make_stokes(g, 2, 0.1);
  fft_layer layer = g.layer();
  wave_model_hosm m = make_model(layer, g, 3, s.eta, s.psi);
  EXPECT_EQ(m.t(), 0.0);
  EXPECT_EQ(m.status(), wave_model::step_outcome::not_stepped);
  EXPECT_EQ(m.M, 3);
  EXPECT_EQ(m.rhs_call_total(), 0);
  EXPECT_EQ(m.hosm_rhs_call_count(), 0);
  EXPECT_EQ(m.solver().iflag(), 1);
  EXPECT_EQ(m.get_eta(), s.eta);
  EXPECT_EQ(m.get_psi(), s.psi);
  std::vector<double> eta_t(s.eta.size()), psi_t(s.eta.size());
  m.rhs(0.0, s.eta, s.psi, eta_t, psi_t, 3);
  EXPECT_EQ(m.get_eta_t(), eta_t);
  EXPECT_EQ(m.get_psi_t(), psi_t);
  EXPECT_EQ(m.valid_fields(), wave_model::fields::physical);
}

TEST_F(HosmModel, SpectraAreComputedOnRequestAndKeptUntilTheNextStep) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.2;
  const stokes_wave s = make_stokes(g, 2, 0.1);
  fft_layer transforms(g.nx, 1, g.nx, 1);  // the transforms the spectra are held to
  fft_layer layer = g.layer();
  wave_model_hosm m = make_model(layer, g, 3, s.eta, s.psi);
  const std::vector<complex> psih = m.get_psih();
  EXPECT_EQ(psih, transforms.forward(s.psi));
  EXPECT_TRUE(m.is_valid(wave_model::fields::psih));
  EXPECT_FALSE(m.is_valid(wave_model::fields::etah));
  EXPECT_EQ(m.get_psih(), psih);
  EXPECT_EQ(m.get_etah_t(), transforms.forward(m.get_eta_t()));
  EXPECT_EQ(m.get_psih_t(), transforms.forward(m.get_psi_t()));

  m.step(0.5);
  EXPECT_EQ(m.status(), wave_model::step_outcome::done);
  EXPECT_EQ(m.t(), 0.5);
  EXPECT_EQ(m.valid_fields() & wave_model::fields::spectral, wave_model::fields::none);
  EXPECT_EQ(m.get_etah(), transforms.forward(m.get_eta()));
  EXPECT_NE(m.get_psih(), psih);
}

TEST_F(HosmModel, CountsTheRightHandSideCallsOfEveryStep) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.2;
  const stokes_wave s = make_stokes(g, 2, 0.1);
  fft_layer layer = g.layer();
  wave_model_hosm m = make_model(layer, g, 3, s.eta, s.psi);
  std::int64_t sum = 0;
  for (double t : {0.3, 0.9, 1.7}) {
    m.step(t);
    EXPECT_GT(m.hosm_rhs_call_count(), 0);
    sum += m.hosm_rhs_call_count();
    EXPECT_EQ(m.rhs_call_total(), sum);
  }
  EXPECT_EQ(m.relerr(), m.solver().relerr());
  EXPECT_EQ(m.abserr(), m.solver().abserr());
}

TEST_F(HosmModel, RefusesWhatItCannotRun) {
  periodic_grid g;
  g.nx = 16;
  const std::vector<double> zero(16, 0.0);
  const grid sim = g.sim(), ext = g.ext();
  fft_layer layer = g.layer();
  EXPECT_ERROR_STOP(
      wave_model_hosm(sim, ext, layer, 3, zero, zero, "euler     ", 1e-12, 1e-9, 0.1, 0, false, 0, std::nullopt, {}),
      " : Invalid choice of odesolver in wave_model_hosm::constructor.");
  EXPECT_ERROR_STOP(wave_model_hosm(sim, ext, layer, 3, zero, zero, "ode113", 1e-12, 1e-9, 0.1, 0, false, 3, 1.0, {}),
                    " wave_model_hosm: vardepth must be 0, 1 or 2, not 3.");
  // The influx profiles, the bathymetry and the breaking models are
  // one-dimensional.
  periodic_grid g2 = g;
  g2.ny = 4;
  const std::vector<double> zero2(64, 0.0);
  fft_layer layer2 = g2.layer();
  EXPECT_ERROR_STOP(
      wave_model_hosm(g2.sim(), g2.ext(), layer2, 3, zero2, zero2, "ode113", 1e-12, 1e-9, 0.1, 0, true, 0, 1.0, {}),
      " wave_model_hosm: the influx boundary works on one-dimensional grids only (ny = 1).");
  EXPECT_ERROR_STOP(
      wave_model_hosm(g2.sim(), g2.ext(), layer2, 3, zero2, zero2, "ode113", 1e-12, 1e-9, 0.1, 0, false, 1, 1.0, {}),
      " wave_model_hosm: variable depth works on one-dimensional grids only (ny = 1).");
  for (int model : {4, 5}) {
    EXPECT_ERROR_STOP(wave_model_hosm(g2.sim(), g2.ext(), layer2, 3, zero2, zero2, "ode113", 1e-12, 1e-9, 0.1, model,
                                      false, 0, std::nullopt, {}),
                      " wave_model_hosm: breaking model " + std::to_string(model) +
                          " works on one-dimensional grids only (ny = 1).");
  }
}

// ---------------------------------------------------------------------------
// The linear limit: M = 1 is the linear model.

TEST_F(HosmModel, OrderOneReproducesTheLinearModelOnAJonswapSea) {
  struct sea_case {
    int nx, ny;
    double dkx, dky;
    double h;
  };
  for (const sea_case c : {sea_case{256, 1, 0.006, 1.0, -1.0}, sea_case{32, 16, 0.02, 0.03, 30.0}}) {
    periodic_grid g;
    g.nx = c.nx;
    g.ny = c.ny;
    g.dkx = c.dkx;
    g.dky = c.dky;
    g.h = c.h;
    g.fx = 1;
    fft_layer layer = g.layer();
    const jonswap_sea sea = make_jonswap(layer, g, 0.12, 2.0);
    wave_model_linear lin(g.sim(), g.ext(), sea.amplitudes, layer);
    wave_model_hosm m = make_model(layer, g, 1, sea.eta, sea.psi, {.relt = 1e-10, .abst = 1e-12});
    const double tp = 2.0 * M_PI / sea.omega_peak;
    const double scale = max_abs(sea.eta);
    for (double t : {1.0 * tp, 4.0 * tp}) {
      m.step(t);
      lin.step(t);
      ASSERT_EQ(m.status(), wave_model::step_outcome::done);
      // The integrator's tolerance, accumulated over a few periods.
      EXPECT_LT(max_abs_diff(m.get_eta(), lin.get_eta()), 1e-7 * scale) << "ny = " << c.ny << ", t = " << t;
      EXPECT_LT(max_abs_diff(m.get_psi(), lin.get_psi()), 1e-7 * max_abs(sea.psi)) << "ny = " << c.ny;
    }
  }
}

// ---------------------------------------------------------------------------
// Conservation of a moderate sea over fifty peak periods.

namespace {

// Largest relative change of the energy, sampled every five peak periods
// over fifty, of a JONSWAP sea of peak steepness kp Hs / 2 = 0.1 at order 3;
// the mean elevation must stay put to rounding at every sample.
double energy_change_over_fifty_periods(const periodic_grid& g) {
  const double kp = 0.2;
  fft_layer layer = g.layer();
  const jonswap_sea sea = make_jonswap(layer, g, kp, 1.0);
  wave_model_hosm m = make_model(layer, g, 3, sea.eta, sea.psi, {.relt = 1e-7, .abst = 1e-12});
  const double e0 = m.energy(), mass0 = mean_of(m.get_eta());
  const double tp = 2.0 * M_PI / sea.omega_peak;
  double worst = 0.0;
  for (int p = 5; p <= 50; p += 5) {
    m.step(p * tp);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done);
    worst = std::max(worst, std::fabs(m.energy() / e0 - 1.0));
    EXPECT_LT(std::fabs(mean_of(m.get_eta()) - mass0), 1e-15 * max_abs(sea.eta)) << "t = " << p << " Tp";
  }
  return worst;
}

}  // namespace

// The truncated spectrum is what lets energy go: the nonlinear terms feed
// modes beyond the grid's largest wavenumber, which the dealiasing drops.
// So the change is small and shrinks as the grid resolves more of the
// cascade (with the integrator's tolerance it does not change at all).
TEST_F(HosmModel, EnergyOfAModerateSeaIsConservedUpToTheSpectralCutOff) {
  periodic_grid coarse;  // cut-off at 4 kp
  coarse.nx = 128;
  coarse.dkx = 0.0125;
  periodic_grid fine = coarse;  // cut-off at 16 kp, the same domain
  fine.nx = 512;
  const double e_coarse = energy_change_over_fifty_periods(coarse);
  const double e_fine = energy_change_over_fifty_periods(fine);
  EXPECT_LT(e_coarse, 1e-3);
  EXPECT_LT(e_fine, 0.25 * e_coarse);
}

TEST_F(HosmModel, EnergyOfAModerateTwoDimensionalSeaIsConserved) {
  periodic_grid g;
  g.nx = 32;
  g.ny = 32;
  g.dkx = 0.03;
  g.dky = 0.03;
  g.fy = 3;
  EXPECT_LT(energy_change_over_fifty_periods(g), 1e-3);
}

// ---------------------------------------------------------------------------
// A Stokes wave travels at the Stokes phase speed.

TEST_F(HosmModel, StokesWaveTravelsAtTheStokesPhaseSpeed) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.5;
  const int mode = 2;
  const double k = mode * g.dkx, ka = 0.1;
  const stokes_wave s = make_stokes(g, mode, ka);
  const double omega_linear = std::sqrt(g.g * k);
  for (int M : {1, 3, 4}) {
    g.fx = M;
    fft_layer layer = g.layer();
    wave_model_hosm m = make_model(layer, g, M, s.eta, s.psi, {.relt = 1e-10, .abst = 1e-13});
    const double omega = measured_omega(m, mode, k, 10, g.g);
    if (M == 1) {
      EXPECT_NEAR(omega / omega_linear, 1.0, 1e-7);
    } else {
      // The frequency correction (ka)^2 / 2 = 5e-3 is met to its next order,
      // (ka)^4, and to the free waves that a third-order start carries.
      EXPECT_NEAR(omega / s.omega, 1.0, 3e-4) << "M = " << M;
    }
  }
}

// ---------------------------------------------------------------------------
// Convergence with the order: a steep wave after a few periods.

TEST_F(HosmModel, SteepWaveConvergesWithTheOrder) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 1.0;
  const stokes_wave s = make_stokes(g, 1, 0.25);
  const double t_end = 3.0 * 2.0 * M_PI / s.omega;
  auto run = [&](int M) {
    periodic_grid p = g;
    p.fx = M;
    fft_layer layer = p.layer();
    wave_model_hosm m = make_model(layer, p, M, s.eta, s.psi, {.relt = 1e-11, .abst = 1e-13});
    m.step(t_end);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done);
    return m.get_eta();
  };
  const std::vector<double> reference = run(8);
  double previous = 1e300;
  for (int M = 1; M <= 6; ++M) {
    const double error = max_abs_diff(run(M), reference);
    EXPECT_LT(error, 0.6 * previous) << "M = " << M;
    previous = error;
  }
}

// ---------------------------------------------------------------------------
// Two dimensions with waves along x, and backward runs.

TEST_F(HosmModel, TwoDimensionalRunOfWavesAlongXMatchesOneDimension) {
  periodic_grid g1;
  g1.nx = 32;
  g1.dkx = 0.5;
  const stokes_wave s1 = make_stokes(g1, 2, 0.15);
  fft_layer layer1 = g1.layer();
  wave_model_hosm one = make_model(layer1, g1, 3, s1.eta, s1.psi);
  periodic_grid g2 = g1;
  g2.ny = 4;
  g2.dky = 0.3;
  g2.fy = 3;
  const stokes_wave s2 = make_stokes(g2, 2, 0.15);
  fft_layer layer2 = g2.layer();
  wave_model_hosm two = make_model(layer2, g2, 3, s2.eta, s2.psi);
  for (double t : {2.0, 5.0}) {
    one.step(t);
    two.step(t);
    const std::vector<double> e1 = one.get_eta(), e2 = two.get_eta();
    for (int j = 0; j < g2.ny; ++j)
      for (int i = 0; i < g1.nx; ++i) ASSERT_NEAR(e2[std::size_t(j) * g1.nx + i], e1[i], 1e-8) << "t = " << t;
  }
}

TEST_F(HosmModel, BackwardRunGivesThePastOfTheInitialState) {
  config().TMAX = -20.0;
  config().negative_tmax = true;
  // Linear waves: the past is the linear model at negative times.
  {
    periodic_grid g;
    g.nx = 128;
    g.dkx = 0.0125;
    g.fx = 1;
    fft_layer layer = g.layer();
    const jonswap_sea sea = make_jonswap(layer, g, 0.2, 2.0);
    wave_model_linear lin(g.sim(), g.ext(), sea.amplitudes, layer);
    wave_model_hosm m = make_model(layer, g, 1, sea.eta, sea.psi, {.relt = 1e-10, .abst = 1e-12});
    m.step(-20.0);
    lin.step(-20.0);
    ASSERT_EQ(m.status(), wave_model::step_outcome::done);
    EXPECT_EQ(m.t(), -20.0);
    EXPECT_LT(max_abs_diff(m.get_eta(), lin.get_eta()), 1e-7 * max_abs(sea.eta));
  }
  // Nonlinear waves: back to t = -6, then forward again from there.
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.5;
  const stokes_wave s = make_stokes(g, 2, 0.15);
  fft_layer layer = g.layer();
  wave_model_hosm m = make_model(layer, g, 3, s.eta, s.psi, {.relt = 1e-11, .abst = 1e-13});
  m.step(-6.0);
  ASSERT_EQ(m.status(), wave_model::step_outcome::done);
  EXPECT_GT(max_abs_diff(m.get_eta(), s.eta), 0.1 * max_abs(s.eta));
  // A model starts at t = 0; without a ramp the equations do not depend on
  // the time, so six seconds forward from the state of t = -6 lead to t = 0.
  wave_model_hosm again = make_model(layer, g, 3, m.get_eta(), m.get_psi(), {.relt = 1e-11, .abst = 1e-13});
  again.step(6.0);
  ASSERT_EQ(again.status(), wave_model::step_outcome::done);
  EXPECT_LT(max_abs_diff(again.get_eta(), s.eta), 1e-8);
  EXPECT_LT(max_abs_diff(again.get_psi(), s.psi), 1e-8);
}

// ---------------------------------------------------------------------------
// The three integrators.

TEST_F(HosmModel, EveryIntegratorAdvancesTheSameWave) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.5;
  const stokes_wave s = make_stokes(g, 2, 0.1);
  fft_layer layer = g.layer();
  wave_model_hosm reference = make_model(layer, g, 3, s.eta, s.psi, {.relt = 1e-11, .abst = 1e-13});
  reference.step(3.0);
  const struct {
    run_options o;
    double tol;
  } cases[] = {{{.solver = "rkf45", .relt = 1e-9, .abst = 1e-12}, 1e-7},
               {{.solver = "rkf45_step     ", .dt = 0.02}, 1e-6},
               {{.solver = "rkf45_step", .dt = 0.02, .breaking = 3}, 1e-6}};
  for (const auto& c : cases) {
    wave_model_hosm m = make_model(layer, g, 3, s.eta, s.psi, c.o);
    m.step(3.0);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done) << c.o.solver;
    EXPECT_EQ(m.t(), 3.0);
    EXPECT_LT(max_abs_diff(m.get_eta(), reference.get_eta()), c.tol) << c.o.solver;
  }
}

TEST_F(HosmModel, FixedStepBreakingFilterPumpsToTheInitialEnergy) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.5;
  const stokes_wave s = make_stokes(g, 2, 0.15);
  fft_layer layer = g.layer();
  wave_model_hosm m = make_model(layer, g, 3, s.eta, s.psi,
                                 {.solver = "rkf45_step", .dt = 0.05, .breaking = 1,
                                  .filter = {.fc = 0.5, .energy_pumping = true}});
  const double e0 = m.energy();
  m.step(2.0);
  EXPECT_NEAR(m.energy() / e0, 1.0, 1e-12);
}
