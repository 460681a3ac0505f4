#include "kinematics/kinematics_stokes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "models/stokes_fixture.hpp"
#include "models/wave_model_stokes.hpp"
#include "numerics/complex.hpp"
#include "testing/run_error_checks.hpp"
#include "numerics/fft_layer.hpp"

namespace {

using stokes_test::stokes_run;
using stokes_test::sum;

constexpr double g = 9.8100004196167;

class KinematicsStokes : public testing::TestWithParam<stokes_run> {
 protected:
  fft_layer layer = stokes_test::layer_on(GetParam().sim(g));
};

// At every level, also above the still-water level, the potential on the
// grid is the theory's phi at the model's time, and its harmonic j sits on
// the grid mode (j KCX, j KCY) as -i/2 P sum_i eps^i A(i, j) F_j(z)
// exp(-i j omega t), F_j(z) the vertical profile of harmonic j; its time
// derivative is -i j omega times it, since on a fixed level the potential is
// a function of the phase alone. At z = 0 this is not the model's surface
// potential.
TEST_P(KinematicsStokes, PotentialOnALevelIsTheTheory) {
  const stokes_run r = GetParam();
  const grid s = r.sim(g);
  wave_model_stokes model(s, r.AC, r.KCX, r.KCY, r.order, layer);
  kinematics_stokes kin(s, model, r.AC, r.KCX, r.KCY, r.order, layer);
  const stokes& wave = model.wave();
  const double w = wave.omega(r.order), P = wave.c_coef[0] * std::sqrt(g / std::pow(wave.k, 3));
  const auto x = s.get_x_vector(), y = s.get_y_vector();
  for (double t : {0.0, 2.9}) {
    model.step(t);
    kin.update(t);
    for (double z : {0.0, -0.7 / wave.k, 0.3 * r.AC}) {
      SCOPED_TRACE("t = " + std::to_string(t) + ", z = " + std::to_string(z));
      const auto phi = kin.get_psi(z), phi_t = kin.get_psi_t(z);
      for (std::int64_t i = 0; i < s.nx; ++i)
        for (std::int64_t j = 0; j < s.ny; ++j) {
          ASSERT_EQ(phi[i + s.nx * j], sum(wave.phi(t, x[i], y[j], z, r.order)));
          ASSERT_EQ(phi_t[i + s.nx * j], sum(wave.phi_t(t, x[i], y[j], z, r.order)));
        }
      const auto phih = kin.get_psih(z), phih_t = kin.get_psih_t(z);
      for (int j = 1; j <= r.order; ++j) {
        const double profile = wave.deep() ? std::exp(j * wave.k * z) : std::cosh(j * wave.k * (r.h + z));
        double amplitude = 0.0;
        for (int i = j; i <= r.order; ++i) amplitude += std::pow(wave.eps, i) * wave.A(i, j);
        const complex expected = complex(0.0, -0.5) * P * amplitude * profile * std::polar(1.0, -j * w * t);
        const std::size_t q = r.harmonic_bin(j);
        EXPECT_NEAR(std::abs(phih[q] - expected), 0.0, 1e-14 * P * wave.eps) << "harmonic " << j;
        EXPECT_NEAR(std::abs(phih_t[q] - complex(0.0, -j * w) * phih[q]), 0.0, 1e-14 * P * wave.eps * w);
      }
    }
    if (r.order > 1) {
      EXPECT_NE(kin.get_psi(0.0), model.get_psi());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, KinematicsStokes,
                         testing::Values(stokes_run{0.1, 1.0, 0.0, -1.0, 5, false},
                                         stokes_run{0.3, 0.2, 0.0, 6.0, 3, false},
                                         stokes_run{0.03, 0.6, 0.8, 2.5, 5, true}));

class KinematicsStokesCache : public testing::Test {
 protected:
  grid sim{11, 1, 5.5, 0.0, 1, 1, g, 10.0};
  fft_layer layer = stokes_test::layer_on(sim);
};

// An evaluation at a cached level returns the cache until the next update,
// whatever the model has done since; the spectra at a level fill the field
// caches of that level; after an update everything is evaluated afresh at
// the model's time.
TEST_F(KinematicsStokesCache, LevelCacheHoldsUntilTheNextUpdate) {
  wave_model_stokes model(sim, 0.1, 1.0, 0.0, 5, layer);
  kinematics_stokes kin(sim, model, 0.1, 1.0, 0.0, 5, layer);
  kin.update(0.0);
  const auto phih = kin.get_psih(-1.0);
  EXPECT_EQ(kin.psi_level(), -1.0);
  const auto phi = kin.get_psi(-1.0);
  const auto phi_t0 = kin.get_psi_t(0.0);
  model.step(1.5);  // not yet followed by an update
  EXPECT_EQ(kin.get_psi(-1.0), phi);
  EXPECT_EQ(kin.get_psih(-1.0), phih);
  EXPECT_EQ(kin.get_psi_t(-0.0), phi_t0);
  EXPECT_NE(kin.get_psi(-2.0), phi);
  kin.update(1.5);
  EXPECT_FALSE(kin.psi_level().has_value());
  EXPECT_NE(kin.get_psi(-1.0), phi);
  model.step(0.0);
  kin.update(0.0);
  EXPECT_EQ(kin.get_psih(-1.0), phih);
}

// A new object caches nothing, at z = 0 neither: evaluated before its first
// update it answers from the theory, not from an empty cache.
TEST_F(KinematicsStokesCache, NewObjectCachesNoLevel) {
  wave_model_stokes model(sim, 0.1, 1.0, 0.0, 5, layer);
  const kinematics_stokes fresh(sim, model, 0.1, 1.0, 0.0, 5, layer);
  EXPECT_FALSE(fresh.psi_level() || fresh.psih_level() || fresh.psi_t_level() || fresh.psih_t_level());
  const auto phi = fresh.get_psi(0.0), phi_t = fresh.get_psi_t(0.0);
  kinematics_stokes updated(sim, model, 0.1, 1.0, 0.0, 5, layer);
  updated.update(0.0);
  EXPECT_EQ(phi, updated.get_psi(0.0));
  EXPECT_EQ(phi_t, updated.get_psi_t(0.0));
  EXPECT_NE(phi, std::vector<double>(phi.size(), 0.0));
}

TEST(KinematicsStokesErrors, BadAmplitudeOrOrder) {
  const grid sim(11, 1, 5.5, 0.0, 1, 1, g, -1.0);
  fft_layer layer = stokes_test::layer_on(sim);
  wave_model_stokes model(sim, 0.1, 1.0, 0.0, 5, layer);
  EXPECT_ERROR_STOP(kinematics_stokes(sim, model, -0.1, 1.0, 0.0, 5, layer), " : Amplitude must be larger than zero.");
  kinematics_stokes kin(sim, model, 0.1, 1.0, 0.0, 6, layer);
  kin.update(0.0);
  EXPECT_ERROR_STOP(kin.get_psi(0.0), " : Stokes wave order must be between 1 and 5.");
  EXPECT_ERROR_STOP(kin.get_psi_t(-1.0), " : Stokes wave order must be between 1 and 5.");
}

}  // namespace
