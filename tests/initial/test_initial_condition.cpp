#include "initial/initial_condition.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "initial/initial_condition_spectral.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/random_numbers.hpp"
#include "testing/spectral_setup.hpp"

namespace {

using testing_support::spectral_setup;

constexpr double pi = 3.141592653589793;
constexpr double g = 9.81;

// A sea state with a given variance spectrum.
class given_spectrum final : public initial_condition_spectral {
 public:
  given_spectrum(const grid& sim, fft_layer& fft, std::vector<double> S, bool random_amplitudes)
      : S_(std::move(S)) {
    init(sim, fft);
    rand_amp = random_amplitudes;
  }
  std::vector<double> get_spectrum() const override { return S_; }

 private:
  std::vector<double> S_;
};

std::vector<double> random_field(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> f(n);
  for (double& v : f) v = u(gen);
  return f;
}

// init takes nx ny phases and then nx ny factors from the generator, filling
// each array with the second index fastest.
TEST(InitialCondition, DrawsPhasesThenFactorsRowsFastest) {
  const spectral_setup s(5, 3, 10.0, 10.0, -1.0);
  random_init(17);
  std::vector<double> draws(2 * s.full());
  for (double& d : draws) d = random_uniform();
  random_init(17);
  const given_spectrum ic(s.sim, s.fft(), std::vector<double>(s.full()), true);
  std::size_t k = 0;
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(ic.rand_phase[i + 5 * j], draws[k++] * 6.283185307179586);
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      const double r = draws[k++];
      EXPECT_EQ(ic.rand_factor[i + 5 * j], std::sqrt(-std::log(1.0 - r)));
    }
}

TEST(InitialCondition, SpectrumToAmplitudesWithFixedAndRandomModuli) {
  const spectral_setup s(12, 1, 30.0, 0.0, 4.0);
  random_init(3);
  std::vector<double> S(s.full());
  for (std::size_t q = 0; q < S.size(); ++q) S[q] = 0.01 * (q + 1);
  const given_spectrum ic(s.sim, s.fft(), S, false);
  const auto fixed = ic.spectrum_to_amplitudes(S, false);
  const auto random = ic.spectrum_to_amplitudes(S, true);
  const auto w = s.sim.get_sqrt_2g_omega_full();
  EXPECT_EQ(fixed[0], complex(0.0, 0.0));
  EXPECT_EQ(random[0], complex(0.0, 0.0));
  for (std::size_t q = 1; q < S.size(); ++q) {
    EXPECT_NEAR(std::abs(fixed[q]), std::sqrt(2 * S[q]) * w[q], 1e-15);
    EXPECT_NEAR(std::arg(fixed[q] * std::polar(1.0, -ic.rand_phase[q])), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(random[q]), std::abs(fixed[q]) * ic.rand_factor[q], 1e-15);
  }
  EXPECT_EQ(ic.get_amplitudes(), fixed);
}

// A spectrum with variance on positive kx only gives a field whose mean
// square is the sum of the spectrum (times the squared random factors).
TEST(InitialCondition, FieldVarianceIsTheSumOfTheSpectrum) {
  for (bool rand_amp : {false, true}) {
    const spectral_setup s(32, 1, 50.0, 0.0, -1.0);
    std::vector<double> S(s.full());
    for (std::size_t i = 1; i < 16; ++i) S[i] = 0.02 / i;
    const given_spectrum ic(s.sim, s.fft(), S, rand_amp);
    std::vector<double> eta, psi;
    ic.get_fields(eta, psi);
    double var = 0, expected = 0;
    for (double v : eta) var += v * v / 32;
    for (std::size_t q = 0; q < S.size(); ++q) expected += S[q] * (rand_amp ? std::pow(ic.rand_factor[q], 2) : 1.0);
    EXPECT_NEAR(var, expected, 1e-15);
  }
}

struct parity_case {
  std::int64_t nx, ny;
};

class Conversions : public ::testing::TestWithParam<parity_case> {};

// Fields to amplitudes and back returns the fields' spectra on every bin but
// k = 0 (the means are lost), on odd and even grids in one and two
// dimensions.
TEST_P(Conversions, FieldsToAmplitudesSplitsBackToTheFields) {
  const auto [nx, ny] = GetParam();
  const spectral_setup s(nx, ny, 40.0, 25.0, 6.0);
  const given_spectrum ic(s.sim, s.fft(), std::vector<double>(s.full()), false);
  auto eta = random_field(s.full(), 11), psi = random_field(s.full(), 12);
  for (double& v : eta) v += 0.5;  // a mean that does not come back
  const auto a = ic.fields_to_amplitudes(eta, psi);
  std::vector<complex> etah(s.half()), psih(s.half());
  ic.split_amplitudes(a, etah, psih);
  const auto e0 = s.fft().forward(eta), p0 = s.fft().forward(psi);
  EXPECT_EQ(etah[0], complex(0.0, 0.0));
  for (std::size_t q = 1; q < s.half(); ++q) {
    EXPECT_NEAR(std::abs(etah[q] - e0[q]), 0.0, 1e-15) << q;
    EXPECT_NEAR(std::abs(psih[q] - p0[q]), 0.0, 1e-15) << q;
  }
}

// The elevation alone becomes free waves along their own wavenumbers: the
// split returns eta's spectrum, and a linear model started from the
// amplitudes carries every component forward in its own direction.
TEST_P(Conversions, ElevationBecomesWavesTravellingAlongTheirWavenumbers) {
  const auto [nx, ny] = GetParam();
  const spectral_setup s(nx, ny, 40.0, 25.0, -1.0);
  const given_spectrum ic(s.sim, s.fft(), std::vector<double>(s.full()), false);
  const auto eta = random_field(s.full(), 13);
  const auto a = ic.eta_to_amplitudes(eta);
  EXPECT_EQ(ic.field_to_amplitudes(eta), a);
  std::vector<complex> etah(s.half()), psih(s.half());
  ic.split_amplitudes(a, etah, psih);
  const auto e0 = s.fft().forward(eta);
  const auto w = s.sim.get_omega();
  const auto kx = s.sim.get_kx(), ky = s.sim.get_ky();
  const double kx_nyquist = s.sim.nx_even ? s.sim.dkx * static_cast<double>(s.sim.nx / 2) : -1.0;
  const double ky_nyquist = s.sim.ny_even ? -s.sim.dky * static_cast<double>(s.sim.ny / 2) : 1.0;
  for (std::size_t q = 1; q < s.half(); ++q) {
    EXPECT_NEAR(std::abs(etah[q] - e0[q]), 0.0, 1e-15) << q;
    const bool column_own = kx[q] == 0.0 || kx[q] == kx_nyquist;
    if (column_own && (ky[q] == 0.0 || ky[q] == ky_nyquist)) {
      EXPECT_NEAR(std::abs(psih[q]), 0.0, 1e-15) << q;  // own mirror: standing, no potential
    } else if (!column_own) {
      // kx > 0 carries the wave: the potential of a free wave along +k.
      EXPECT_NEAR(std::abs(psih[q] - complex(0.0, -g / w[q]) * e0[q]), 0.0, 1e-14 * g / w[q]) << q;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parities, Conversions,
                         ::testing::Values(parity_case{8, 1}, parity_case{9, 1}, parity_case{8, 6},
                                           parity_case{9, 7}, parity_case{8, 7}, parity_case{9, 6}));

// A wave along y (kx = 0 column) given as elevation comes back with its own
// amplitude, not doubled, and runs towards positive y.
TEST(InitialCondition, WaveAlongYFromTheElevationRunsTowardsPositiveY) {
  const double ly = 40.0;
  const spectral_setup s(8, 16, 20.0, ly, -1.0);
  const given_spectrum ic(s.sim, s.fft(), std::vector<double>(s.full()), false);
  const double k = 2 * pi * 3 / ly, omega = std::sqrt(g * k), A = 0.3;
  const auto y = s.sim.get_y();
  std::vector<double> eta(s.full());
  for (std::size_t q = 0; q < eta.size(); ++q) eta[q] = A * std::cos(k * y[q]);
  wave_model_linear m(s.sim, s.ext, ic.eta_to_amplitudes(eta), s.layer);
  m.step(1.3);
  const auto e = m.get_eta();
  for (std::size_t q = 0; q < e.size(); ++q) EXPECT_NEAR(e[q], A * std::cos(k * y[q] - omega * 1.3), 1e-14) << q;
}

TEST(InitialCondition, PeakOmegaOfTheFirstLargestBin) {
  const spectral_setup s(8, 6, 40.0, 30.0, 5.0);
  std::vector<double> S(s.full());
  S[s.full_bin(1, 2)] = 1.0;
  S[s.full_bin(3, 1)] = 1.0;  // rows outer: the first of the two maxima
  S[s.full_bin(2, -1)] = 0.5;
  const given_spectrum ic(s.sim, s.fft(), S, false);
  const double k = std::hypot(3 * 2 * pi / 40.0, 2 * pi / 30.0);
  EXPECT_NEAR(ic.peak_omega(), std::sqrt(g * k * std::tanh(5.0 * k)), 1e-14);
  const given_spectrum calm(s.sim, s.fft(), std::vector<double>(s.full()), false);
  EXPECT_EQ(calm.peak_omega(), 0.0);
  const spectral_setup deep(8, 1, 40.0, 0.0, -1.0);
  std::vector<double> S1(deep.full());
  S1[3] = 2.0;
  EXPECT_NEAR(given_spectrum(deep.sim, deep.fft(), S1, false).peak_omega(), std::sqrt(g * 3 * 2 * pi / 40.0), 1e-14);
}

}  // namespace
