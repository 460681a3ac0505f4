#include "models/wave_model_stokes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "models/stokes_fixture.hpp"
#include "numerics/complex.hpp"
#include "testing/run_error_checks.hpp"
#include "numerics/fft_layer.hpp"

namespace {

using stokes_test::stokes_run;
using stokes_test::sum;

constexpr double g = 9.8100004196167;

std::string run_name(const testing::TestParamInfo<stokes_run>& info) {
  return std::string(info.param.two_d ? "TwoD" : "OneD") + (info.param.h > 0.0 ? "Finite" : "Deep") + "Order" +
         std::to_string(info.param.order);
}

class WaveModelStokes : public testing::TestWithParam<stokes_run> {
 protected:
  fft_layer layer = stokes_test::layer_on(GetParam().sim(g));
};

// Every field is the theory's sum on the grid point at the model time, and
// every harmonic j of the spectra sits on its grid mode (j KCX, j KCY) with
// the phase -j omega t: the elevation's harmonic carries the theory's
// amplitude sum_i eps^i B(i, j) / (2 k), and the time-derivative spectra
// are -i j omega times the field spectra where the field is a function of
// the phase alone (the elevation).
TEST_P(WaveModelStokes, FieldsAndSpectraAreTheTheoryOnTheGrid) {
  const stokes_run r = GetParam();
  const grid s = r.sim(g);
  wave_model_stokes m(s, r.AC, r.KCX, r.KCY, r.order, layer);
  const stokes wave(r.AC, r.KCX, r.KCY, r.h, g);
  const std::vector<double> x = s.get_x_vector(), y = s.get_y_vector();
  const std::int64_t nx = s.nx, ny = s.ny, nxh = s.nxh;
  ASSERT_EQ(y.size(), std::size_t(ny));
  const double w = wave.omega(r.order);
  for (double t : {0.0, 3.3, -1.7}) {
    SCOPED_TRACE("t = " + std::to_string(t));
    if (t != 0.0) m.step(t);
    EXPECT_EQ(m.t(), t);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done);
    const auto eta = m.get_eta(), psi = m.get_psi(), eta_t = m.get_eta_t(), psi_t = m.get_psi_t();
    for (std::int64_t i = 0; i < nx; ++i)
      for (std::int64_t j = 0; j < ny; ++j) {
        const std::size_t q = i + nx * j;
        EXPECT_EQ(eta[q], sum(wave.eta(t, x[i], y[j], r.order)));
        EXPECT_EQ(psi[q], sum(wave.psi(t, x[i], y[j], r.order)));
        EXPECT_EQ(eta_t[q], sum(wave.eta_t(t, x[i], y[j], r.order)));
        EXPECT_EQ(psi_t[q], sum(wave.phi_t_surface(t, x[i], y[j], r.order)));
      }
    const auto etah = m.get_etah(), etah_t = m.get_etah_t();
    const auto psih = m.get_psih(), psih_t = m.get_psih_t();
    const double psi_scale = std::abs(psih[r.harmonic_bin(1)]);
    for (int j = 1; j <= r.order; ++j) {
      double amplitude = 0.0;
      for (int i = j; i <= r.order; ++i) amplitude += std::pow(wave.eps, i) * wave.B(i, j) / (2.0 * wave.k);
      const std::size_t q = r.harmonic_bin(j);
      const complex turn = std::polar(1.0, -j * w * t);
      EXPECT_NEAR(std::abs(etah[q] - amplitude * turn), 0.0, 1e-15 * r.AC) << "harmonic " << j;
      EXPECT_NEAR(std::abs(etah_t[q] - complex(0.0, -j * w) * etah[q]), 0.0, 1e-14 * r.AC * w);
      // The surface potential too is a sine series in the phase.
      EXPECT_NEAR((psih[q] / (complex(0.0, -1.0) * turn)).imag(), 0.0, 1e-14 * psi_scale);
      EXPECT_GT(std::abs(psih_t[q]), 0.0);
    }
    // Nothing outside the harmonics: the sum of squares of the listed
    // modes is the whole variance of eta.
    double listed = 0.0, total = 0.0;
    for (std::size_t q = 0; q < etah.size(); ++q) {
      const std::int64_t i = q % nxh, j = q / nxh;
      const double weight = i == 0 ? 1.0 : 2.0;
      total += weight * std::norm(etah[q]);
      if (i >= 1 && (!r.two_d ? j == 0 : j == i)) listed += weight * std::norm(etah[q]);
    }
    EXPECT_NEAR(listed, total, 1e-15 * total);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, WaveModelStokes,
                         testing::Values(stokes_run{0.1, 1.0, 0.0, -1.0, 5, false},
                                         stokes_run{0.5, 0.25, 0.0, 8.0, 3, false},
                                         stokes_run{0.04, 0.6, 0.8, 2.0, 5, true},
                                         stokes_run{0.2, 0.3, 0.2, -1.0, 1, true}),
                         run_name);

class WaveModelStokesCaches : public testing::Test {
 protected:
  grid sim{11, 1, 5.5, 0.0, 1, 1, g, 10.0};
  fft_layer layer = stokes_test::layer_on(sim);
};

// After construction and after every step (also to the same time) only eta
// and psi are valid; a spectrum of a time derivative fills the field first.
TEST_F(WaveModelStokesCaches, StepLeavesOnlyTheStateValid) {
  wave_model_stokes m(sim, 0.1, 1.0, 0.0, 5, layer);
  using fields = wave_model::fields;
  auto only_state_valid = [&] { return m.valid_fields() == (fields::eta | fields::psi); };
  EXPECT_TRUE(only_state_valid());
  const auto etah_t = m.get_etah_t();
  EXPECT_TRUE(m.is_valid(fields::eta_t | fields::etah_t));
  EXPECT_FALSE(m.is_valid(fields::psi_t));
  EXPECT_FALSE(m.is_valid(fields::etah));
  const auto psih_t = m.get_psih_t();
  EXPECT_TRUE(m.is_valid(fields::psi_t | fields::psih_t));

  m.step(0.0);
  EXPECT_TRUE(only_state_valid());
  EXPECT_EQ(m.get_etah_t(), etah_t);
  m.step(0.8);
  EXPECT_TRUE(only_state_valid());
  EXPECT_NE(m.get_etah_t(), etah_t);
  m.step(0.0);
  EXPECT_EQ(m.get_psih_t(), psih_t);
}

TEST(WaveModelStokesErrors, BadAmplitudeOrOrderStopsInTheConstructor) {
  const grid sim(11, 1, 5.5, 0.0, 1, 1, g, -1.0);
  fft_layer layer = stokes_test::layer_on(sim);
  EXPECT_ERROR_STOP(wave_model_stokes(sim, 0.0, 1.0, 0.0, 5, layer), " : Amplitude must be larger than zero.");
  EXPECT_ERROR_STOP(wave_model_stokes(sim, 0.1, 1.0, 0.0, 6, layer), " : Stokes wave order must be between 1 and 5.");
  EXPECT_ERROR_STOP(wave_model_stokes(sim, 0.1, 1.0, 0.0, 0, layer), " : Stokes wave order must be between 1 and 5.");
}

}  // namespace
