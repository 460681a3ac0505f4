// A "Stokes" run end to end: the wave-data file holds the regular wave of
// the fifth-order theory, each harmonic turning by j omega dt per step.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>

#include "models/stokes.hpp"
#include "output/swd_file_reader.hpp"
#include "testing/work_dir.hpp"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double g = 9.8100004196167;

int run_kepli(const std::string& input) {
  const std::string command = std::string("'") + KEPLI_BINARY + "' " + input + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct stokes_case {
  double depth;  // <= 0: deep water
  double k;
  double a;
};

class StokesRun : public ::testing::TestWithParam<stokes_case> {};

TEST_P(StokesRun, WaveDataFileHoldsTheStokesWave) {
  const auto [depth, k, a] = GetParam();
  testing_support::work_dir dir;
  {
    std::ofstream in("run.nml");
    in << "&HOSM SOLVER = 'Stokes', NDIM = 1, AC = " << a << ", KCX = " << k << ", STOKES_ORDER = 5, H = " << depth
       << ",\n TMAX = 12.0, SF_NOUT = 7, OUTPUT(1) = 'swd', OUTFILE = 'wave' /\n";
  }
  ASSERT_EQ(run_kepli("run.nml"), 0);
  const auto file = swd_test::read_swd("wave.swd");
  const auto& h = file.header;
  EXPECT_EQ(h.shape, depth > 0 ? 2 : 1);
  ASSERT_EQ(file.steps.size(), 8u);  // one step added by the input check
  const double dt = 2.0;
  EXPECT_EQ(h.dt, float(dt));
  // The grid's spacing is the wave's own wavenumber: harmonic j is bin j.
  EXPECT_NEAR(h.dkx, k, 1e-6 * k);
  ASSERT_GE(h.nx_half, 5);

  const stokes theory(a, k, 0.0, depth, g);
  const double omega = theory.omega(5);
  for (std::size_t s = 0; s < file.steps.size(); ++s) {
    const auto& eta = file.steps[s][0];
    const double t = dt * double(s);
    // The elevation the file holds at a few points equals the theory's.
    for (double x : {0.0, 3.0, 17.5, 40.0}) {
      double from_file = 0.0;
      for (int j = 0; j <= h.nx_half; ++j)
        from_file += (std::complex<double>(eta[j].real(), eta[j].imag()) * std::polar(1.0, -j * k * x)).real();
      double exact = 0.0;
      for (double term : theory.eta(t, x, 0.0, 5)) exact += term;
      EXPECT_NEAR(from_file, exact, 2e-6 * a) << "t = " << t << ", x = " << x;
    }
    if (s == 0) continue;
    // Harmonic j turns by j omega dt from one step to the next.
    for (int j = 1; j <= 5; ++j) {
      const auto& before = file.steps[s - 1][0][j];
      if (std::abs(before) < 1e-5 * a) continue;  // a harmonic too small to carry a phase in single precision
      const double turned = std::arg(std::complex<double>(eta[j].real(), eta[j].imag()) *
                                     std::conj(std::complex<double>(before.real(), before.imag())));
      EXPECT_NEAR(std::remainder(turned - j * omega * dt, 2 * pi), 0.0, 1e-4) << "harmonic " << j << ", step " << s;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, StokesRun,
                         ::testing::Values(stokes_case{-1.0, 0.1, 0.5}, stokes_case{20.0, 0.1, 0.4},
                                           stokes_case{8.0, 0.1, 0.2}));

}  // namespace
