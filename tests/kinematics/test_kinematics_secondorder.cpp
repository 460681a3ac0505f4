#include "kinematics/kinematics_secondorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/wave_model_linear.hpp"
#include "models/wave_model_secondorder.hpp"
#include "models/wave_model_secondorderode.hpp"
#include "testing/second_order_sea.hpp"
#include "testing/spectral_setup.hpp"
#include "testing/spectrum_checks.hpp"

namespace {

using testing_support::max_abs;
using testing_support::max_diff;
using testing_support::sea_case;
using testing_support::second_order_sea;
using testing_support::spectral_setup;
using testing_support::expect_spectra_near;
using testing_support::quiet;

class SecondOrderKinematics : public ::testing::TestWithParam<sea_case> {};

// Below, at and above the still-water level the potential and its time
// derivative are those of the classical second-order sea: the surface
// potential less eta w, each harmonic carried by its own level factor (in
// deep water the Stokes harmonic of the potential vanishes). The level
// caches follow the model from update to update.
TEST_P(SecondOrderKinematics, PotentialOnALevelIsTheSecondOrderPotential) {
  const sea_case& c = GetParam();
  const spectral_setup s(c.nx, c.ny, 100.0, 60.0, c.h, 2, 9.81, c.ny > 1 ? 2 : 1);
  const second_order_sea sea{s, c.modes};
  auto model = quiet<wave_model_secondorder>(s.sim, s.ext, sea.b0(), s.layer);
  wave_model_linear companion(s.sim, s.ext, sea.b0(), s.layer);
  kinematics_secondorder kin(s.sim, s.ext, *model, companion, s.layer);
  for (double t : {0.0, 4.2, -3.0}) {
    model->step(t);
    companion.step(t);
    kin.update(t);
    for (double z : {0.0, -1.5, -4.0, 0.3, 0.0}) {
      const auto want = sea.potential_spectrum(t, z), want_t = sea.potential_spectrum(t, z, true);
      const std::string at = "t = " + std::to_string(t) + ", z = " + std::to_string(z);
      expect_spectra_near(kin.get_psih(z), want, 1e-12 * max_abs(want), "phi " + at);
      expect_spectra_near(kin.get_psih_t(z), want_t, 1e-12 * max_abs(want_t), "phi_t " + at);
      const auto phi = kin.get_psi(z), phi_t = kin.get_psi_t(z);
      const auto phi_ref = s.layer.backward(want), phi_t_ref = s.layer.backward(want_t);
      EXPECT_LT(max_diff(phi, phi_ref), 1e-12 * max_abs(phi_ref)) << at;
      EXPECT_LT(max_diff(phi_t, phi_t_ref), 1e-12 * max_abs(phi_t_ref)) << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seas, SecondOrderKinematics,
    ::testing::Values(sea_case{"stokes_deep", 64, 1, -1.0, {{5, 0, 0.2, 0.3}}},
                      sea_case{"stokes_finite", 64, 1, 5.0, {{4, 0, 0.1, -0.3}}},
                      // kh near 1600: cosh(kh) overflows, the level factor does not.
                      sea_case{"deep_but_finite", 64, 1, 5000.0, {{5, 0, 0.2, 0.3}}},
                      sea_case{"pair_finite", 64, 1, 6.0, {{3, 0, 0.2, 0.3}, {7, 0, 0.1, -1.0}}},
                      sea_case{"oblique_finite", 24, 16, 8.0, {{3, 1, 0.2, 0.3}, {4, -2, 0.1, -1.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same potential from the integrated model, which carries the bound
// waves through its equations instead of the transformation.
TEST(SecondOrderKinematics, IntegratedModelGivesTheSamePotential) {
  const spectral_setup s(24, 16, 100.0, 60.0, 6.0, 2, 9.81, 2);
  const second_order_sea sea{s, {{3, 1, 0.2, 0.3}, {4, -2, 0.1, -1.0}}};
  auto model = quiet<wave_model_secondorderode>(s.sim, s.ext, sea.b0(), "ode113", 1e-13, 1e-11, 0.1, s.layer);
  wave_model_linear companion(s.sim, s.ext, sea.b0(), s.layer);
  kinematics_secondorder kin(s.sim, s.ext, *model, companion, s.layer);
  model->step(3.5);
  ASSERT_EQ(model->status(), wave_model::step_outcome::done);
  companion.step(3.5);
  kin.update(3.5);
  for (double z : {0.0, -2.0}) {
    const auto want = sea.potential_spectrum(3.5, z), want_t = sea.potential_spectrum(3.5, z, true);
    expect_spectra_near(kin.get_psih(z), want, 1e-8 * max_abs(want), "phi");
    expect_spectra_near(kin.get_psih_t(z), want_t, 1e-8 * max_abs(want_t), "phi_t");
  }
}

// A new object has nothing cached at any level: evaluated before its first
// update it still answers from the model, not from empty caches.
TEST(SecondOrderKinematics, NewObjectCachesNoLevel) {
  const spectral_setup s(32, 1, 100.0, 1.0, 5.0, 2);
  const second_order_sea sea{s, {{3, 0, 0.2, 0.3}}};
  auto model = quiet<wave_model_secondorder>(s.sim, s.ext, sea.b0(), s.layer);
  wave_model_linear companion(s.sim, s.ext, sea.b0(), s.layer);
  kinematics_secondorder fresh(s.sim, s.ext, *model, companion, s.layer);
  const auto before = fresh.get_psih(0.0);
  const auto before_t = fresh.get_psi_t(0.0);
  fresh.update(0.0);
  EXPECT_EQ(before, fresh.get_psih(0.0));
  EXPECT_EQ(before_t, fresh.get_psi_t(0.0));
  EXPECT_GT(max_abs(before), 0.0);
}

}  // namespace
