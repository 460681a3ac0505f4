#include "kinematics/kinematics_linear.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/spectral_setup.hpp"

namespace {

using testing_support::spectral_setup;

constexpr double g = 9.81;

// A linear model that counts how often its spectra are asked for, so the
// tests can tell a cache hit from a recomputation.
class counting_model final : public wave_model {
 public:
  counting_model(const spectral_setup& s, std::vector<complex> b0) : inner_(s.sim, s.ext, b0, s.layer) {
    init_base(s.sim, s.ext);
    set_state(inner_.t(), inner_.status(), fields::none);
  }
  void step(double time) override {
    inner_.step(time);
    set_state(inner_.t(), inner_.status(), fields::none);
  }
  std::vector<double> get_eta() const override { return inner_.get_eta(); }
  std::vector<double> get_psi() const override { return inner_.get_psi(); }
  std::vector<double> get_eta_t() const override { return inner_.get_eta_t(); }
  std::vector<double> get_psi_t() const override { return inner_.get_psi_t(); }
  std::vector<complex> get_etah() const override {
    ++spectrum_calls;
    return inner_.get_etah();
  }
  std::vector<complex> get_psih() const override {
    ++spectrum_calls;
    return inner_.get_psih();
  }
  std::vector<complex> get_etah_t() const override { return inner_.get_etah_t(); }
  std::vector<complex> get_psih_t() const override { return inner_.get_psih_t(); }

  mutable int spectrum_calls = 0;

 private:
  wave_model_linear inner_;
};

// A sea of a few modes with distinct wavenumbers, seeded deterministically.
std::vector<complex> few_modes(const spectral_setup& s) {
  std::vector<complex> b0(s.full());
  b0[s.full_bin(1, 0)] = {0.3, 0.1};
  b0[s.full_bin(3, 0)] = {-0.05, 0.2};
  b0[s.full_bin(7, 0)] = {0.02, -0.04};
  if (s.sim.ny > 1) {
    b0[s.full_bin(2, 1)] = {0.1, 0.05};
    b0[s.full_bin(-2, -1)] = {0.04, 0.0};
  }
  return b0;
}

struct depth_case {
  std::int64_t nx, ny;
  double h;
};

class LinearKinematics : public ::testing::TestWithParam<depth_case> {};

// Below the surface every coefficient is the surface coefficient times the
// linear level factor: exp(kz) in deep water, cosh(k(h+z))/cosh(kh) over
// depth h; psi_t follows from psi_t = -g eta at the surface.
TEST_P(LinearKinematics, LevelFactorOfLinearTheory) {
  const auto [nx, ny, h] = GetParam();
  const spectral_setup s(nx, ny, 200.0, 150.0, h, 3);
  counting_model model(s, few_modes(s));
  model.step(12.5);
  kinematics_linear kin(s.sim, s.ext, model, s.layer);
  kin.update(12.5);

  const auto k = s.sim.get_k();
  const auto psih0 = model.get_psih();
  const auto etah0 = model.get_etah();
  for (double z : {-0.5, -7.0, -30.0, 1.5}) {
    const auto psih = kin.get_psih(z);
    const auto psih_t = kin.get_psih_t(z);
    for (std::size_t i = 0; i < psih.size(); ++i) {
      const double f = h > 0 ? std::cosh(k[i] * (h + z)) / std::cosh(k[i] * h) : std::exp(k[i] * z);
      ASSERT_NEAR(std::abs(psih[i] - f * psih0[i]), 0.0, 1e-14 * (1 + std::abs(psih0[i])));
      ASSERT_NEAR(std::abs(psih_t[i] + g * f * etah0[i]), 0.0, 1e-13 * (1 + std::abs(etah0[i])));
    }
    // The mean coefficient is the same at every level.
    EXPECT_EQ(psih[0], psih0[0]);
    // The field at the level is the inverse transform of its spectrum.
    const auto psi = kin.get_psi(z);
    const auto back = s.layer.backward(psih);
    for (std::size_t q = 0; q < psi.size(); ++q) ASSERT_DOUBLE_EQ(psi[q], back[q]);
    const auto psi_t = kin.get_psi_t(z);
    const auto back_t = s.layer.backward(psih_t);
    for (std::size_t q = 0; q < psi_t.size(); ++q) ASSERT_DOUBLE_EQ(psi_t[q], back_t[q]);
  }
  if (h > 0) {
    // At the bottom the factor is 1/cosh(kh).
    const auto bottom = kin.get_psih(-h);
    for (std::size_t i = 0; i < bottom.size(); ++i)
      ASSERT_NEAR(std::abs(bottom[i] - psih0[i] / std::cosh(k[i] * h)), 0.0, 1e-14);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, LinearKinematics,
                         ::testing::Values(depth_case{64, 1, -1.0}, depth_case{64, 1, 20.0}, depth_case{33, 1, 5.0},
                                           depth_case{32, 16, -1.0}, depth_case{32, 15, 12.0}));

TEST(LinearKinematics, SurfaceLevelHandsOutTheModelsOwnQuantities) {
  const spectral_setup s(32, 1, 100.0, 1.0, 15.0);
  counting_model model(s, few_modes(s));
  model.step(3.0);
  kinematics_linear kin(s.sim, s.ext, model, s.layer);
  kin.update(3.0);
  for (double z : {0.0, -0.0}) {
    EXPECT_EQ(kin.get_psih(z), model.get_psih());
    EXPECT_EQ(kin.get_psih_t(z), model.get_psih_t());
    EXPECT_EQ(kin.get_psi(z), model.get_psi());
    EXPECT_EQ(kin.get_psi_t(z), model.get_psi_t());
  }
  // The surface requests leave the level cache untouched.
  EXPECT_FALSE(kin.psih_level().has_value());
  EXPECT_FALSE(kin.psi_level().has_value());
}

TEST(LinearKinematics, LevelCacheComputesOncePerUpdate) {
  const spectral_setup s(32, 1, 100.0, 1.0, -1.0);
  counting_model model(s, few_modes(s));
  kinematics_linear kin(s.sim, s.ext, model, s.layer);
  kin.update(0.0);

  const auto first = kin.get_psih(-2.0);
  const int calls = model.spectrum_calls;
  EXPECT_EQ(kin.get_psih(-2.0), first);
  EXPECT_EQ(model.spectrum_calls, calls);
  // The field of the level reuses the cached spectrum.
  kin.get_psi(-2.0);
  EXPECT_EQ(model.spectrum_calls, calls);
  // NaN never hits.
  kin.get_psih(std::numeric_limits<double>::quiet_NaN());
  kin.get_psih(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(model.spectrum_calls, calls + 2);
  // After an update the same level is computed afresh.
  model.step(1.0);
  kin.update(1.0);
  const auto later = kin.get_psih(-2.0);
  EXPECT_EQ(model.spectrum_calls, calls + 3);
  EXPECT_NE(later, first);
  // A field request leaves its level's spectrum cached: one model call each
  // for the potential and its rate at a new level.
  kin.get_psi(-4.0);
  kin.get_psih(-4.0);
  EXPECT_EQ(model.spectrum_calls, calls + 4);
  kin.get_psi_t(-4.0);
  kin.get_psih_t(-4.0);
  kin.get_psi_t(-4.0);
  EXPECT_EQ(model.spectrum_calls, calls + 5);
}

TEST(LinearKinematics, FactorStaysFiniteForShortWavesOverDeepFiniteWater) {
  // k h far beyond the range of cosh: the factor tends to exp(kz).
  for (double z : {0.0, -0.1, -3.0})
    EXPECT_NEAR(kinematics_linear::level_factor(50.0, z, 1000.0, std::cosh(50.0 * 1000.0)), std::exp(50.0 * z),
                1e-15);
  EXPECT_NEAR(kinematics_linear::level_factor(0.5, -4.0, 10.0, std::cosh(5.0)), std::cosh(3.0) / std::cosh(5.0),
              1e-15);
  // Levels below the bed of deep finite water: 200 below an 800 m bed the
  // factor is cosh(200)/cosh(800) = e^-600 to rounding, not the underflow
  // e^-1000 times e^400; 790 below a 10 m bed it grows beyond the double
  // range and is infinite, not 0 times infinity.
  EXPECT_NEAR(kinematics_linear::level_factor(1.0, -1000.0, 800.0, std::cosh(800.0)) / std::exp(-600.0), 1.0, 1e-13);
  const double beyond = kinematics_linear::level_factor(1.0, -800.0, 10.0, std::cosh(10.0));
  EXPECT_TRUE(std::isinf(beyond) && beyond > 0.0) << beyond;
}

// The values of a view, to compare with a returned array.
template <class T>
std::vector<T> as_vector(std::span<const T> v) {
  return {v.begin(), v.end()};
}

TEST(KinematicsFramework, ExtendedFieldsAreTheInterpolatedSurfaceFields) {
  const spectral_setup s(32, 1, 100.0, 1.0, -1.0, 3);
  counting_model model(s, few_modes(s));
  model.step(2.0);
  kinematics_linear kin(s.sim, s.ext, model, s.layer);
  kin.update(2.0);
  EXPECT_FALSE(kin.is_filled(kinematics::extended::psih));
  EXPECT_EQ(as_vector(kin.psi_ext()), s.layer.interpolate_to_ext(model.get_psi()));
  EXPECT_TRUE(kin.is_filled(kinematics::extended::psih));
  EXPECT_EQ(as_vector(kin.psih_ext()), s.layer.forward_to_ext(model.get_psi()));
  EXPECT_EQ(as_vector(kin.eta_ext()), s.layer.interpolate_to_ext(model.get_eta()));
  EXPECT_EQ(as_vector(kin.eta_t_ext()), s.layer.interpolate_to_ext(model.get_eta_t()));
  EXPECT_EQ(as_vector(kin.psi_t_ext()), s.layer.interpolate_to_ext(model.get_psi_t()));
  EXPECT_EQ(kin.energy(), model.energy());
  kin.update(2.0);
  EXPECT_FALSE(kin.is_filled(kinematics::extended::psih) || kin.is_filled(kinematics::extended::psi) ||
               kin.is_filled(kinematics::extended::eta));
}

// The extended caches lie in the layer's scratch area, which the model's
// right-hand side uses during the steps: once another user has written over
// it they count as empty and are filled again, with the same fields.
TEST(KinematicsFramework, ExtendedCachesAreFilledAgainAfterAnotherUserOfTheScratchArea) {
  const spectral_setup s(32, 4, 100.0, 1.0, 1.0, 3);
  counting_model model(s, few_modes(s));
  model.step(2.0);
  kinematics_linear kin(s.sim, s.ext, model, s.layer);
  kin.update(2.0);
  const std::vector<double> psi = as_vector(kin.psi_ext());
  const std::vector<double> eta = as_vector(kin.eta_ext());
  ASSERT_TRUE(kin.is_filled(kinematics::extended::psi | kinematics::extended::eta));

  const shared_scratch::user stranger = shared_scratch::new_user();
  shared_scratch& area = s.layer.scratch();
  ASSERT_FALSE(area.claim(stranger));
  auto* values = reinterpret_cast<double*>(area.data());
  std::fill(values, values + area.size() / sizeof(double), std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(kin.is_filled(kinematics::extended::psi) || kin.is_filled(kinematics::extended::eta));
  EXPECT_EQ(as_vector(kin.eta_ext()), eta);
  EXPECT_EQ(as_vector(kin.psi_ext()), psi);
  EXPECT_EQ(psi, s.layer.interpolate_to_ext(model.get_psi()));
}

TEST(KinematicsFramework, UpdateAtAnotherTimeThanTheModelsStops) {
  const spectral_setup s(16, 1, 50.0, 1.0, -1.0);
  counting_model model(s, few_modes(s));
  model.step(1.0);
  kinematics_linear kin(s.sim, s.ext, model, s.layer);
  const char* line = " Time mismatch in kinematics::update.";
  EXPECT_ERROR_STOP(kin.update(std::nextafter(1.0, 2.0)), line);
  EXPECT_ERROR_STOP(kin.update(std::numeric_limits<double>::quiet_NaN()), line);
  EXPECT_EQ(testing_support::report_of([&] { kin.update(1.0); }), testing_support::error_report{});  // exactly the model's time
}

}  // namespace
