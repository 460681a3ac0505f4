#include "initial/initial_condition_stokes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "initial/initial_condition_influx.hpp"
#include "models/stokes.hpp"
#include "models/stokes_fixture.hpp"
#include "numerics/complex.hpp"
#include "numerics/expect_stop.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/random_numbers.hpp"
#include "testing/spectral_setup.hpp"

namespace {

using stokes_test::sum;
using testing_support::spectral_setup;

constexpr double pi = 3.141592653589793;
constexpr double g = 9.81;

struct stokes_start {
  std::int64_t nx, ny;
  int mx, my;  // wave vector in grid steps
  double h;
  int order;
};

class InitialConditionStokes : public testing::TestWithParam<stokes_start> {};

// The fields are the theory at t = 0 on every point (the same on every
// request); their amplitudes fill only the bins of the harmonics
// +-m (KCX, KCY), m = 1..order, every other bin being exactly 0; split
// back, they give the fields' spectra.
TEST_P(InitialConditionStokes, FieldsAreTheWaveAndAmplitudesFillOnlyItsHarmonics) {
  const auto [nx, ny, mx, my, h, order] = GetParam();
  const double lx = 200.0, ly = 150.0;
  const spectral_setup s(nx, ny, lx, ly, h, 1, g);
  const double kcx = 2 * pi * mx / lx, kcy = ny > 1 ? 2 * pi * my / ly : 0.0;
  const double ac = 0.06 / std::hypot(kcx, kcy);
  const initial_condition_stokes ic(s.sim, s.fft(), ac, kcx, kcy, order);
  const stokes wave(ac, kcx, kcy, h, g);

  std::vector<double> eta, psi, eta2, psi2;
  ic.get_fields(eta, psi);
  ic.get_fields(eta2, psi2);
  EXPECT_EQ(eta, eta2);
  EXPECT_EQ(psi, psi2);
  const auto x = s.sim.get_x_vector(), y = s.sim.get_y_vector();
  for (std::int64_t i = 0; i < nx; ++i)
    for (std::int64_t j = 0; j < ny; ++j) {
      ASSERT_EQ(eta[i + nx * j], sum(wave.eta(0.0, x[i], y[j], order)));
      ASSERT_EQ(psi[i + nx * j], sum(wave.psi(0.0, x[i], y[j], order)));
    }

  const auto a = ic.get_amplitudes();
  std::set<std::size_t> harmonics;
  for (int m = 1; m <= order; ++m) {
    harmonics.insert(s.full_bin(m * mx, m * my));
    harmonics.insert(s.full_bin(-m * mx, -m * my));
  }
  for (std::size_t q = 0; q < a.size(); ++q) {
    if (!harmonics.count(q)) {
      EXPECT_EQ(a[q], complex(0.0)) << "bin " << q;
    }
  }
  EXPECT_NE(a[s.full_bin(mx, my)], complex(0.0));

  std::vector<complex> etah(s.half()), psih(s.half());
  ic.split_amplitudes(a, etah, psih);
  const auto etah_ref = s.fft().forward(eta), psih_ref = s.fft().forward(psi);
  double psi_scale = 0.0;
  for (const complex& v : psih_ref) psi_scale = std::max(psi_scale, std::abs(v));
  for (std::size_t q = 1; q < s.half(); ++q) {
    EXPECT_NEAR(std::abs(etah[q] - etah_ref[q]), 0.0, 1e-13 * ac) << "bin " << q;
    EXPECT_NEAR(std::abs(psih[q] - psih_ref[q]), 0.0, 1e-13 * psi_scale) << "bin " << q;
  }

  // The spectral peak is the first harmonic, at the linear frequency.
  const double k = wave.k;
  EXPECT_NEAR(ic.peak_omega(), std::sqrt(g * k * (h > 0.0 ? std::tanh(k * h) : 1.0)), 1e-14);
  const auto S = ic.get_spectrum();
  for (std::size_t q = 0; q < S.size(); ++q) EXPECT_EQ(S[q] == 0.0, a[q] == complex(0.0));
}

INSTANTIATE_TEST_SUITE_P(Grids, InitialConditionStokes,
                         testing::Values(stokes_start{64, 1, 3, 0, -1.0, 5}, stokes_start{48, 1, 2, 0, 12.0, 3},
                                         stokes_start{32, 16, 2, 1, 30.0, 5}, stokes_start{24, 12, 1, -2, -1.0, 4}));

// A wave vector between grid wavenumbers spreads over many bins.
TEST(InitialConditionStokesOffGrid, SpreadsOverManyBins) {
  const spectral_setup s(32, 1, 100.0, 0.0, -1.0, 1, g);
  const initial_condition_stokes ic(s.sim, s.fft(), 0.5, 2 * pi * 2.5 / 100.0, 0.0, 5);
  const auto a = ic.get_amplitudes();
  int filled = 0;
  for (const complex& v : a) filled += v != complex(0.0);
  EXPECT_GT(filled, 20);
}

// Every initial condition draws the same 2 nx ny numbers, whether it uses
// them or not, so a seed gives the same sea for every kind.
TEST(InitialConditionStokesAndInflux, DrawPhasesAndFactorsLikeEveryKind) {
  const spectral_setup s(12, 6, 60.0, 30.0, -1.0, 1, g);
  random_init(5);
  for (std::size_t q = 0; q < 2 * s.full(); ++q) random_uniform();
  const double next = random_uniform();
  random_init(5);
  const initial_condition_stokes stokes_ic(s.sim, s.fft(), 0.2, 2 * pi / 60.0, 0.0, 5);
  EXPECT_EQ(random_uniform(), next);
  random_init(5);
  const initial_condition_influx influx_ic(s.sim);
  EXPECT_EQ(random_uniform(), next);
  EXPECT_EQ(stokes_ic.rand_phase, influx_ic.rand_phase);
}

TEST(InitialConditionInflux, StillWater) {
  for (auto [nx, ny] : {std::pair<std::int64_t, std::int64_t>{16, 1}, {9, 6}}) {
    const spectral_setup s(nx, ny, 80.0, 40.0, 20.0, 1, g);
    const initial_condition_influx ic(s.sim);
    std::vector<double> eta(3, 1.0), psi;
    ic.get_fields(eta, psi);
    EXPECT_EQ(eta, std::vector<double>(s.full(), 0.0));
    EXPECT_EQ(psi, std::vector<double>(s.full(), 0.0));
    EXPECT_EQ(ic.get_spectrum(), std::vector<double>(s.full(), 0.0));
    EXPECT_EQ(ic.get_amplitudes(), std::vector<complex>(s.full()));
    EXPECT_EQ(ic.peak_omega(), 0.0);
  }
}

// The constructor checks nothing; the theory stops the run at the first
// request of the fields, amplitudes or spectrum.
TEST(InitialConditionStokesDeathTest, BadAmplitudeOrOrderStopsAtTheFirstRequest) {
  const spectral_setup s(16, 1, 100.0, 0.0, -1.0, 1, g);
  const initial_condition_stokes no_wave(s.sim, s.fft(), 0.0, 2 * pi / 100.0, 0.0, 5);
  const initial_condition_stokes bad_order(s.sim, s.fft(), 0.1, 2 * pi / 100.0, 0.0, 7);
  std::vector<double> eta, psi;
  EXPECT_STOP(no_wave.get_fields(eta, psi), " : Amplitude must be larger than zero.");
  EXPECT_STOP(no_wave.get_spectrum(), " : Amplitude must be larger than zero.");
  EXPECT_STOP(bad_order.get_amplitudes(), " : Stokes wave order must be between 1 and 5.");
  EXPECT_STOP(bad_order.peak_omega(), " : Stokes wave order must be between 1 and 5.");
}

}  // namespace
