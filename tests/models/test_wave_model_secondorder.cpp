#include "models/wave_model_secondorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/second_order_sea.hpp"
#include "testing/spectral_setup.hpp"
#include "testing/spectrum_checks.hpp"

namespace {

using testing_support::max_abs;
using testing_support::mode_wave;
using testing_support::sea_case;
using testing_support::second_order_sea;
using testing_support::spectral_setup;
using testing_support::expect_spectra_near;
using testing_support::quiet;

class SecondOrderModelInTime : public ::testing::TestWithParam<sea_case> {};

// Stepped forward and backward in any order, the model gives the classical
// second-order sea at that time: free waves turning at their linear
// frequency, each bound component at the sum or difference of the
// frequencies of its pair; fields, spectra and time derivatives alike.
TEST_P(SecondOrderModelInTime, FollowsTheSecondOrderSolution) {
  const sea_case& c = GetParam();
  const spectral_setup s(c.nx, c.ny, 100.0, 60.0, c.h);
  const second_order_sea sea{s, c.modes};
  auto m = quiet<wave_model_secondorder>(s.sim, s.ext, sea.b0(), s.layer);
  EXPECT_EQ(m->status(), wave_model::step_outcome::done);
  for (double t : {0.0, 7.3, 2.1, -40.0, 300.5}) {
    m->step(t);
    EXPECT_EQ(m->t(), t);
    EXPECT_EQ(m->status(), wave_model::step_outcome::done);
    std::vector<complex> etah, psih, etah_t, psih_t;
    sea.spectra(t, etah, psih);
    sea.spectra(t, etah_t, psih_t, true, true);
    const std::string at = "t = " + std::to_string(t);
    // Fields first, so that a stale field cache of an earlier time would show.
    const auto eta = m->get_eta(), psi = m->get_psi(), eta_t = m->get_eta_t(), psi_t = m->get_psi_t();
    const auto eta_ref = s.layer.backward(etah), psi_ref = s.layer.backward(psih);
    const auto eta_t_ref = s.layer.backward(etah_t), psi_t_ref = s.layer.backward(psih_t);
    for (std::size_t q = 0; q < s.full(); ++q) {
      ASSERT_NEAR(eta[q], eta_ref[q], 1e-12 * max_abs(eta_ref)) << at;
      ASSERT_NEAR(psi[q], psi_ref[q], 1e-12 * max_abs(psi_ref)) << at;
      ASSERT_NEAR(eta_t[q], eta_t_ref[q], 1e-12 * max_abs(eta_t_ref)) << at;
      ASSERT_NEAR(psi_t[q], psi_t_ref[q], 1e-12 * max_abs(psi_t_ref)) << at;
    }
    expect_spectra_near(m->get_etah(), etah, 1e-13 * max_abs(etah), "etah, " + at);
    expect_spectra_near(m->get_psih(), psih, 1e-13 * max_abs(psih), "psih, " + at);
    expect_spectra_near(m->get_etah_t(), etah_t, 1e-13 * max_abs(etah_t), "etah_t, " + at);
    expect_spectra_near(m->get_psih_t(), psih_t, 1e-13 * max_abs(psih_t), "psih_t, " + at);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seas, SecondOrderModelInTime,
    ::testing::Values(sea_case{"stokes_deep", 64, 1, -1.0, {{5, 0, 0.2, 0.3}}},
                      sea_case{"pair_finite", 64, 1, 5.0, {{3, 0, 0.2, 0.3}, {7, 0, 0.1, -1.0}}},
                      sea_case{"oblique_finite", 32, 16, 6.0, {{3, 1, 0.2, 0.3}, {5, -2, 0.1, -1.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Below the single-precision 1e-14 the free waves are b0 itself: the
// spectra are those of the constructor, bit for bit.
TEST(SecondOrderModel, StepsToAboutZeroReproduceTheInitialSpectra) {
  const spectral_setup s(32, 8, 100.0, 60.0, 4.0);
  const second_order_sea sea{s, {{3, 1, 0.2, 0.3}, {4, -2, 0.1, -1.0}}};
  auto m = quiet<wave_model_secondorder>(s.sim, s.ext, sea.b0(), s.layer);
  const auto etah0 = m->get_etah(), psih0 = m->get_psih();
  for (double t : {0.0, 9e-15, -9e-15}) {
    m->step(5.0);
    m->step(t);
    EXPECT_EQ(m->get_etah(), etah0) << t;
    EXPECT_EQ(m->get_psih(), psih0) << t;
  }
  m->step(2e-14);
  EXPECT_NE(m->get_etah(), etah0);
}

// The energy 0.5 <psi eta_t + g eta^2> of two waves and their bound waves
// is constant in time: every component keeps its modulus and no two share
// a wavenumber. It exceeds the free waves' energy only at second order.
TEST(SecondOrderModel, EnergyOfTwoWavesIsConstant) {
  for (double h : {-1.0, 5.0}) {
    const spectral_setup s(64, 1, 100.0, 1.0, h);
    const second_order_sea sea{s, {{3, 0, 0.3, 0.3}, {5, 0, 0.2, -1.0}}};
    auto m = quiet<wave_model_secondorder>(s.sim, s.ext, sea.b0(), s.layer);
    wave_model_linear lin(s.sim, s.ext, sea.b0(), s.layer);
    const double e_free = lin.energy();
    const double e0 = m->energy();
    EXPECT_NEAR(e0, e_free, 0.02 * e_free);
    EXPECT_GT(std::abs(e0 - e_free), 1e-6 * e_free);
    for (double t : {1.7, 13.0, -55.5}) {
      m->step(t);
      EXPECT_NEAR(m->energy(), e0, 1e-13 * e0) << "h = " << h << ", t = " << t;
    }
  }
}

// Waves along x on a two-dimensional grid are the one-dimensional sea in
// every row.
TEST(SecondOrderModel, WavesAlongXOnATwoDimensionalGridMatchTheOneDimensionalModel) {
  const std::vector<mode_wave> modes{{3, 0, 0.2, 0.3}, {7, 0, 0.1, -1.0}};
  for (double h : {-1.0, 4.0}) {
    std::vector<double> eta1, psi1, eta_t1;
    {
      const spectral_setup s1(32, 1, 100.0, 60.0, h);
      auto m1 = quiet<wave_model_secondorder>(s1.sim, s1.ext, second_order_sea{s1, modes}.b0(), s1.layer);
      m1->step(6.5);
      eta1 = m1->get_eta();
      psi1 = m1->get_psi();
      eta_t1 = m1->get_eta_t();
    }
    const spectral_setup s2(32, 8, 100.0, 60.0, h);
    auto m2 = quiet<wave_model_secondorder>(s2.sim, s2.ext, second_order_sea{s2, modes}.b0(), s2.layer);
    m2->step(6.5);
    const auto eta2 = m2->get_eta(), psi2 = m2->get_psi(), eta_t2 = m2->get_eta_t();
    for (std::size_t j = 0; j < 8; ++j) {
      for (std::size_t i = 0; i < 32; ++i) {
        ASSERT_NEAR(eta2[i + 32 * j], eta1[i], 1e-14) << "h = " << h;
        ASSERT_NEAR(psi2[i + 32 * j], psi1[i], 1e-13) << "h = " << h;
        ASSERT_NEAR(eta_t2[i + 32 * j], eta_t1[i], 1e-13) << "h = " << h;
      }
    }
  }
}

// Up to 16384 points the coefficients are stored; above, the model works on
// the fly, says so, still gives fields and spectra, and stops the run when a
// time derivative is asked for.
TEST(SecondOrderModel, PrecalculationLimit) {
  {
    const spectral_setup s(16384, 1, 10000.0, 1.0, -1.0);
    auto m = quiet<wave_model_secondorder>(s.sim, s.ext, second_order_sea{s, {{40, 0, 0.2, 0.3}}}.b0(), s.layer);
    EXPECT_TRUE(m->coefficients().precalc_requested);
    EXPECT_TRUE(m->coefficients().precalc_done);
  }
  const spectral_setup s(16385, 1, 10000.0, 1.0, -1.0);
  const second_order_sea sea{s, {{40, 0, 0.2, 0.3}}};
  ::testing::internal::CaptureStdout();
  wave_model_secondorder m(s.sim, s.ext, sea.b0(), s.layer);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " Not sufficient memory to precalculate all second-order coefficients.\n"
            " Using slower method without precalculation. Not all kinematics will be calculated.\n"
            " Consider using the SecondOrderODE solver instead.\n"
            "Superharmonic:              1 interactions.\n"
            "Subharmonic:              0 interactions.\n");
  EXPECT_FALSE(m.coefficients().precalc_requested);
  ::testing::internal::CaptureStdout();
  m.step(3.0);
  ::testing::internal::GetCapturedStdout();
  std::vector<complex> etah, psih;
  sea.spectra(3.0, etah, psih);
  expect_spectra_near(m.get_etah(), etah, 1e-13 * max_abs(etah), "etah");
  expect_spectra_near(m.get_psih(), psih, 1e-13 * max_abs(psih), "psih");
  EXPECT_EQ(m.get_eta().size(), s.full());
  const std::string line = " Cannot use second_order_amplitudes_time_derivative without precalculation of coefficients.";
  EXPECT_ERROR_STOP(m.get_psi_t(), line);
  EXPECT_ERROR_STOP(m.get_etah_t(), line);
}

}  // namespace
