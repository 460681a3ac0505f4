// Stokes-wave runs end to end: the wave-data file holds the regular wave of
// the fifth-order theory whichever way it travels, each harmonic turning by
// j omega dt per step, and the crest moving at the wave's phase speed. The
// heading shows in the file: the first harmonic sits on the mode of the wave
// vector (or, in the half plane the file holds, on its mirror turning the
// other way).

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "models/stokes.hpp"
#include "numerics/complex.hpp"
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

// Runs the group text over 12 s with an output every 2 s and reads the
// wave-data file.
swd_test::swd_file run_and_read(const std::string& keys) {
  {
    std::ofstream in("run.nml");
    in << "&HOSM " << keys << ",\n TMAX = 12.0, SF_NOUT = 7, OUTPUT(1) = 'swd', OUTFILE = 'wave' /\n";
  }
  const int status = run_kepli("run.nml");
  EXPECT_EQ(status, 0) << testing_support::read_file("KEPLI.LIS");
  if (status != 0) return {};
  return swd_test::read_swd("wave.swd");
}

constexpr double dt = 2.0;
constexpr std::size_t steps = 8;  // t = 0 .. 14 s: one step added by the input check

complex widen(std::complex<float> c) { return {c.real(), c.imag()}; }

// Index of mode (jx, jy) in one array of the file: jx outer, jy inner from
// -ny/2 (a single jy = 0 in one dimension).
std::size_t mode(const swd_test::swd_header& h, int jx, int jy) {
  return std::size_t(jx) * std::size_t(2 * h.ny_half + 1) + std::size_t(jy + h.ny_half);
}

// The field a file array holds at (x, y): the sum of Re(c exp(-i k.x)) over
// the modes the file lists.
double field_at(const swd_test::swd_header& h, const std::vector<std::complex<float>>& c, double x, double y) {
  double sum = 0.0;
  for (int jx = 0; jx <= h.nx_half; ++jx)
    for (int jy = -h.ny_half; jy <= h.ny_half; ++jy)
      sum += (widen(c[mode(h, jx, jy)]) * std::polar(1.0, -(jx * double(h.dkx) * x + jy * double(h.dky) * y))).real();
  return sum;
}

double theory_eta(const stokes& wave, std::int32_t order, double t, double x, double y) {
  double sum = 0.0;
  for (double term : wave.eta(t, x, y, order)) sum += term;
  return sum;
}

// Phase change of a file value from one step to the next.
double turn(std::complex<float> before, std::complex<float> after) {
  return std::arg(widen(after) * std::conj(widen(before)));
}

struct stokes_case {
  double depth;  // <= 0: deep water
  double k;      // KCX; negative: toward -x
  double a;
};

class StokesRun : public ::testing::TestWithParam<stokes_case> {};

TEST_P(StokesRun, WaveDataFileHoldsTheStokesWave) {
  const auto [depth, k, a] = GetParam();
  testing_support::work_dir dir;
  std::ostringstream keys;
  keys << "SOLVER = 'Stokes', NDIM = 1, AC = " << a << ", KCX = " << k << ", STOKES_ORDER = 5, H = " << depth;
  const auto file = run_and_read(keys.str());
  const auto& h = file.header;
  EXPECT_EQ(h.shape, depth > 0 ? 2 : 1);
  ASSERT_EQ(file.steps.size(), steps);
  EXPECT_EQ(h.dt, float(dt));
  // The grid's spacing is the wave's own wavenumber: harmonic j is bin j.
  EXPECT_NEAR(h.dkx, std::abs(k), 1e-6 * std::abs(k));
  ASSERT_GE(h.nx_half, 5);

  const stokes theory(a, k, 0.0, depth, g);
  const double omega = theory.omega(5);
  const double direction = k > 0 ? 1.0 : -1.0;
  const double wavelength = 2 * pi / std::abs(k), phase_speed = omega / std::abs(k);
  // Crest position from the file's elevation over one wavelength.
  const int samples = 4000;
  auto crest = [&](const std::vector<std::complex<float>>& eta) {
    int best = 0;
    double highest = -1e300;
    for (int p = 0; p < samples; ++p) {
      const double v = field_at(h, eta, p * wavelength / samples, 0.0);
      if (v > highest) highest = v, best = p;
    }
    return best * wavelength / samples;
  };
  double crest_before = crest(file.steps[0][0]);
  for (std::size_t s = 0; s < file.steps.size(); ++s) {
    const auto& eta = file.steps[s][0];
    const double t = dt * double(s);
    // The elevation the file holds at a few points equals the theory's.
    for (double x : {0.0, 3.0, 17.5, 40.0})
      EXPECT_NEAR(field_at(h, eta, x, 0.0), theory_eta(theory, 5, t, x, 0.0), 2e-6 * a) << "t = " << t << ", x = " << x;
    if (s == 0) continue;
    // Harmonic j turns by j omega dt from one step to the next, against the
    // clock for a wave toward -x.
    for (int j = 1; j <= 5; ++j) {
      const auto& before = file.steps[s - 1][0][j];
      if (std::abs(before) < 1e-5 * a) continue;  // a harmonic too small to carry a phase in single precision
      EXPECT_NEAR(std::remainder(turn(before, eta[j]) - direction * j * omega * dt, 2 * pi), 0.0, 1e-4)
          << "harmonic " << j << ", step " << s;
    }
    // The crest moves c dt along the wave's heading.
    const double crest_now = crest(eta);
    EXPECT_NEAR(std::remainder(crest_now - crest_before, wavelength), direction * phase_speed * dt,
                2 * wavelength / samples)
        << "step " << s;
    crest_before = crest_now;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, StokesRun,
                         ::testing::Values(stokes_case{-1.0, 0.1, 0.5}, stokes_case{20.0, 0.1, 0.4},
                                           stokes_case{8.0, 0.1, 0.2}, stokes_case{20.0, -0.1, 1.0},
                                           stokes_case{-1.0, -0.1, 0.5}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return std::string(c.depth > 0 ? "finite" : "deep") + (c.k > 0 ? "_plus_x" : "_minus_x") +
                                  "_" + std::to_string(info.index);
                         });

// A heading in any quadrant, for the Stokes solver and for a HOSM run started
// from the Stokes wave: the file's elevation is the theory's, and the first
// harmonic's mode and the way it turns give the heading of (KCX, KCY).
struct heading_case {
  const char* name;
  const char* solver;
  int ndim;
  double kcx, kcy, depth, a;
  double tolerance;  // of the elevation, relative to a: single precision, or the HOSM integration
};

class StokesHeading : public ::testing::TestWithParam<heading_case> {};

TEST_P(StokesHeading, FileCarriesTheWavesHeading) {
  const auto& c = GetParam();
  testing_support::work_dir dir;
  std::ostringstream keys;
  keys << "SOLVER = '" << c.solver << "', NDIM = " << c.ndim << ", AC = " << c.a << ", KCX = " << c.kcx
       << ", KCY = " << c.kcy << ", STOKES_ORDER = 5, H = " << c.depth;
  if (std::string(c.solver) == "HOSM") keys << ", ITYPE = 4, M = 5, RELT = 1e-10, ABST = 1e-12";
  const auto file = run_and_read(keys.str());
  const auto& h = file.header;
  ASSERT_EQ(file.steps.size(), steps);
  EXPECT_NEAR(h.dkx, std::abs(c.kcx), 1e-6 * std::abs(c.kcx));
  if (c.ndim == 2) {
    EXPECT_NEAR(h.dky, std::abs(c.kcy), 1e-6 * std::abs(c.kcy));
  }

  const stokes theory(c.a, c.kcx, c.ndim == 2 ? c.kcy : 0.0, c.depth, g);
  const double omega = theory.omega(5);
  // The half plane holds kx >= 0: the wave's first harmonic, or its mirror
  // when kcx < 0, at jx = 1 and jy = the sign of kcx kcy.
  const int jy = c.ndim == 2 ? (c.kcx * c.kcy > 0 ? 1 : -1) : 0;
  const std::size_t first = mode(h, 1, jy), other = mode(h, 1, -jy);
  for (std::size_t s = 0; s < file.steps.size(); ++s) {
    const auto& eta = file.steps[s][0];
    const double t = dt * double(s);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {11.0, 7.5}, {40.0, -23.0}, {-5.0, 61.0}}) {
      const double yy = c.ndim == 2 ? y : 0.0;
      EXPECT_NEAR(field_at(h, eta, x, yy), theory_eta(theory, 5, t, x, yy), c.tolerance * c.a)
          << "t = " << t << ", x = " << x << ", y = " << yy;
    }
    EXPECT_NEAR(std::abs(eta[first]), c.a, 1e-2 * c.a);
    if (c.ndim == 2) {
      EXPECT_LT(std::abs(eta[other]), c.tolerance * c.a);
    }
    if (s == 0) continue;
    // A mode turning by +omega dt travels along its own wavenumber, one
    // turning by -omega dt against it.
    const double turned = turn(file.steps[s - 1][0][first], eta[first]);
    EXPECT_NEAR(std::abs(turned), omega * dt, 1e-4);
    const double along = turned > 0 ? 1.0 : -1.0;
    const double heading = std::atan2(along * jy * h.dky, along * h.dkx) * 180.0 / pi;
    EXPECT_NEAR(std::remainder(heading - std::atan2(theory.ky, theory.kx) * 180.0 / pi, 360.0), 0.0, 1e-4)
        << "step " << s << ", heading " << heading;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headings, StokesHeading,
    ::testing::Values(heading_case{"stokes_2d_minus_y", "Stokes", 2, 0.08, -0.06, 20.0, 0.5, 2e-6},
                      heading_case{"stokes_2d_minus_x", "Stokes", 2, -0.08, 0.06, -1.0, 0.5, 2e-6},
                      heading_case{"stokes_2d_minus_both", "Stokes", 2, -0.06, -0.08, 30.0, 0.5, 2e-6},
                      heading_case{"hosm_1d_minus_x", "HOSM", 1, -0.1, 0.0, 20.0, 1.0, 1e-4},
                      heading_case{"hosm_2d_minus_y", "HOSM", 2, 0.08, -0.06, -1.0, 0.5, 1e-4}),
    [](const auto& info) { return std::string(info.param.name); });

// Order 1 is the linear wave: on the smallest grid of four points, the
// elevation's first mode has the amplitude a and turns at the linear
// frequency sqrt(g k tanh(k h)); its rate is a omega and the surface
// potential's amplitude a g / omega; nothing else is excited.
TEST(StokesOrderOne, RunWritesTheLinearWave) {
  struct order_one_case {
    double depth, k, a;
  };
  for (const auto [depth, k, a] : {order_one_case{-1.0, 0.1, 0.5}, order_one_case{15.0, 0.2, 0.3},
                                   order_one_case{15.0, -0.2, 0.3}}) {
    SCOPED_TRACE("h = " + std::to_string(depth) + ", k = " + std::to_string(k));
    testing_support::work_dir dir;
    std::ostringstream keys;
    keys << "SOLVER = 'Stokes', NDIM = 1, AC = " << a << ", KCX = " << k << ", STOKES_ORDER = 1, H = " << depth;
    const auto file = run_and_read(keys.str());
    const auto& h = file.header;
    ASSERT_EQ(file.steps.size(), steps);
    EXPECT_EQ(h.nx_half, 2);
    EXPECT_NEAR(h.dkx, std::abs(k), 1e-6 * std::abs(k));
    const double kk = std::abs(k);
    const double omega = std::sqrt(g * kk * (depth > 0 ? std::tanh(kk * depth) : 1.0));
    const double direction = k > 0 ? 1.0 : -1.0;
    for (std::size_t s = 0; s < file.steps.size(); ++s) {
      const auto& arrays = file.steps[s];
      EXPECT_NEAR(std::abs(arrays[0][1]), a, 1e-6 * a);
      EXPECT_NEAR(std::abs(arrays[1][1]), a * omega, 1e-6 * a * omega);
      EXPECT_NEAR(std::abs(arrays[2][1]), a * g / omega, 1e-6 * a * g / omega);
      for (std::size_t v : {0u, 2u})
        for (std::size_t a_ = 0; a_ < 4; ++a_) EXPECT_LT(std::abs(arrays[a_][v]), 1e-6) << "array " << a_ << ", mode " << v;
      const double t = dt * double(s);
      EXPECT_NEAR(field_at(h, arrays[0], 0.0, 0.0), a * std::cos(omega * t), 1e-6 * a);
      if (s == 0) continue;
      EXPECT_NEAR(std::remainder(turn(file.steps[s - 1][0][1], arrays[0][1]) - direction * omega * dt, 2 * pi), 0.0,
                  1e-5);
    }
  }
}

}  // namespace
