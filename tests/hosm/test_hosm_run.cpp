// A HOSM run of the program from its input file: the wave-data file carries
// the model's elevation and, as its potential pair, the potential at the
// still-water level carried down from the surface (not the surface
// potential), at every output instant.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "hosm/wave_model_hosm.hpp"
#include "initial/initial_condition_jonswap.hpp"
#include "kinematics/kinematics_hosm_accurate.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_wisdom.hpp"
#include "numerics/random_numbers.hpp"
#include "output/swd_file_reader.hpp"
#include "state/config.hpp"
#include "testing/work_dir.hpp"

namespace {

// File amplitudes of a one-dimensional half spectrum: 2 conj(c) but the mean
// and the Nyquist entry of an even count, which are real and not doubled.
std::vector<std::complex<float>> file_amplitudes(const std::vector<complex>& c, int nx) {
  std::vector<std::complex<float>> a(c.size());
  for (std::size_t j = 1; j < c.size(); ++j) a[j] = std::complex<float>(2.0 * std::conj(c[j]));
  a[0] = {float(c[0].real()), 0.0f};
  if (nx % 2 == 0) a.back() = {float(c.back().real()), 0.0f};
  return a;
}

double max_abs_diff(const std::vector<std::complex<float>>& a, const std::vector<std::complex<float>>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, double(std::abs(a[i] - b[i])));
  return m;
}
double max_abs(const std::vector<std::complex<float>>& a) {
  double m = 0.0;
  for (const auto& v : a) m = std::max(m, double(std::abs(v)));
  return m;
}

}  // namespace

TEST(HosmRun, WaveDataFileCarriesThePotentialAtTheStillWaterLevel) {
  testing_support::work_dir dir;
  {
    std::ofstream in("run.nml");
    in << "&HOSM\n"
          "  SOLVER = 'HOSM'\n  M = 3\n  NDIM = 1\n  NX = 64\n  KXMAX = 1.0\n"
          "  KPJ = 0.2\n  HS = 1.5\n  RAND_SEED = 5\n"
          "  TMAX = 10.0\n  SF_NOUT = 3\n  OUTPUT(1) = 'swd'\n  OUTFILE = 'run'\n/\n";
  }
  ASSERT_EQ(std::system((std::string(KEPLI_BINARY) + " run.nml > console.txt 2>&1").c_str()), 0);
  const swd_test::swd_file f = swd_test::read_swd("run.swd");
  EXPECT_EQ(f.header.order, 3);
  EXPECT_EQ(f.header.amplitude_set, 1);
  ASSERT_EQ(f.header.steps, 4);  // the input's three and the one validation adds
  ASSERT_EQ(f.steps.size(), 4u);

  // The same run by hand: grids, sea state, model and kinematics.
  reset_config();
  const double g = config().G;
  const grid sim(64, 1, 1.0, 0.0, 1, 1, g, -1.0), ext(64, 1, 1.0, 0.0, 3, 1, g, -1.0);
  // The run's layer, planned with the wisdom the run left.
  fft_layer layer = plan_fft_layer(sim.nx, sim.ny, ext.nx, ext.ny);
  random_init(5);
  const initial_condition_jonswap ic(sim, layer, 0.2, 1.5, config().GAMMAJ, config().NJ, false, true);
  std::vector<double> eta, psi;
  ic.get_fields(eta, psi);
  wave_model_hosm model(sim, ext, layer, 3, eta, psi, "ode113", config().ABST, config().RELT, config().DT, 0, false,
                        0, ic.peak_omega(), {});
  kinematics_hosm_accurate kin(sim, ext, model, 3, config().H2_NSTEP, layer);
  for (int s = 0; s < 4; ++s) {
    const double t = 5.0 * s;
    if (s > 0) model.step(t);
    kin.update(t);
    const auto& step = f.steps[std::size_t(s)];
    const auto eta_file = file_amplitudes(model.get_etah(), 64);
    const auto phi_file = file_amplitudes(kin.get_psih(0.0), 64);
    const auto phi_t_file = file_amplitudes(kin.get_psih_t(0.0), 64);
    // Single precision of the file.
    EXPECT_LT(max_abs_diff(step[0], eta_file), 1e-6 * max_abs(eta_file)) << "step " << s;
    EXPECT_LT(max_abs_diff(step[2], phi_file), 1e-6 * max_abs(phi_file)) << "step " << s;
    EXPECT_LT(max_abs_diff(step[3], phi_t_file), 1e-6 * max_abs(phi_t_file)) << "step " << s;
    // ... which differs from the surface potential by the transfer over eta.
    EXPECT_GT(max_abs_diff(step[2], file_amplitudes(model.get_psih(), 64)), 1e-3 * max_abs(phi_file));
  }
  reset_config();
}

// ---------------------------------------------------------------------------
// Runs of the program with the influx wavemaker and over a bathymetry: each
// ends normally and writes every step it announces, with finite values.

namespace {

std::string pair_line(double a, double b) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.17g %.17g\n", a, b);
  return buf;
}

struct bed_run_case {
  const char* name;
  const char* keys;  // besides the grid and the output
  bool influx;
};

class HosmBedRun : public ::testing::TestWithParam<bed_run_case> {};

}  // namespace

TEST_P(HosmBedRun, EndsNormallyWithASoundWaveDataFile) {
  const bed_run_case c = GetParam();
  testing_support::work_dir dir;
  constexpr double pi = 3.141592653589793, amp = 0.01, omega = 2.0 * pi / 2.5;
  {
    // A 2.5 s wave for 80 s; a bed from 1 m down to 0.5 m over the middle
    // of the 128 m domain and back at its end.
    std::ofstream series("influx.dat");
    series << "# t eta\n";
    for (int i = 0; i <= 1600; ++i) series << pair_line(0.05 * i, amp * std::cos(omega * 0.05 * i));
    std::ofstream bed("bathymetry.dat");
    bed << pair_line(0.0, 1.0) << pair_line(48.0, 1.0) << pair_line(72.0, 0.5) << pair_line(104.0, 0.5)
        << pair_line(120.0, 1.0) << pair_line(130.0, 1.0);
    std::ofstream in("run.nml");
    in << "&HOSM\n  SOLVER = 'HOSM'\n  M = 3\n  NDIM = 1\n  NX = 256\n  KXMAX = 6.283185307179586\n"
          "  H = 1.0\n  TMAX = 30.0\n  SF_NOUT = 4\n  OUTPUT(1) = 'swd'\n  OUTFILE = 'run'\n"
       << c.keys << "/\n";
  }
  ASSERT_EQ(std::system((std::string(KEPLI_BINARY) + " run.nml > console.txt 2>&1").c_str()), 0);
  const swd_test::swd_file f = swd_test::read_swd("run.swd");
  EXPECT_EQ(f.header.order, 3);
  ASSERT_EQ(f.header.steps, 5);  // the input's four and the one validation adds
  ASSERT_EQ(f.steps.size(), 5u);
  for (const auto& step : f.steps)
    for (const auto& array : step)
      for (const auto& v : array) ASSERT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
  const auto& eta_first = f.steps.front()[0];
  const auto& eta_last = f.steps.back()[0];
  if (!c.influx) {
    EXPECT_GT(max_abs(eta_first), 0.0);
    return;
  }
  // Calm at the start; at the end the recorded wave fills the domain at its
  // wavenumber over 1 m of water (k = 0.90 rad/m, line 18 of dk = 0.049).
  EXPECT_EQ(max_abs(eta_first), 0.0);
  std::size_t peak = 0;
  for (std::size_t j = 1; j < eta_last.size(); ++j)
    if (std::abs(eta_last[j]) > std::abs(eta_last[peak])) peak = j;
  EXPECT_NEAR(double(peak), 18.0, 1.0);
  EXPECT_GT(std::abs(eta_last[peak]), 0.1 * amp);
  EXPECT_LT(std::abs(eta_last[peak]), 2.0 * amp);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HosmBedRun,
    ::testing::Values(bed_run_case{"influx", "  ITYPE = 6\n  INFLUX_POS = 32.0\n", true},
                      bed_run_case{"influx_over_second_formulation", "  ITYPE = 6\n  INFLUX_POS = 32.0\n  VARDEPTH = 2\n", true},
                      bed_run_case{"first_formulation", "  VARDEPTH = 1\n  MB = 2\n  KPJ = 0.9\n  HS = 0.02\n", false},
                      bed_run_case{"second_formulation", "  VARDEPTH = 2\n  KPJ = 0.9\n  HS = 0.02\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A steep regular wave from the influx wavemaker stays free of grid-scale
// content far from the influx point, as a periodic wave of that steepness
// does. The source makes the surface rough at the grid scale at the influx
// point, where the nonlinear terms are faded out; weighting them only after
// their restriction to the grid let the restricted peak ring at the cut-off
// wavenumber over the whole domain (some 4 % of the amplitude here), and a
// source that started from a finite value switched the point source on at
// once in calm water.

namespace {

// Elevation at the n grid points from the file amplitudes of one step:
// eta(x) = Re sum_j c(j) e^(-i j dkx x).
std::vector<double> elevation_at_points(const std::vector<std::complex<float>>& c, int n) {
  constexpr double pi = 3.141592653589793;
  std::vector<double> eta(std::size_t(n), 0.0);
  for (int p = 0; p < n; ++p)
    for (std::size_t j = 0; j < c.size(); ++j)
      eta[std::size_t(p)] += (complex(c[j]) * std::polar(1.0, -2.0 * pi * double((long(j) * p) % n) / n)).real();
  return eta;
}

struct band_amplitudes {
  double wave;   // amplitude of everything the stretch holds
  double top;    // amplitude of the wavenumbers above 2/3 of the grid's largest
};

// Amplitudes in a stretch of points, from its Hann-windowed spectrum: a sine
// of amplitude a gives a; the window keeps the wave's own leakage far below
// the top third of the wavenumbers.
band_amplitudes stretch_amplitudes(const std::vector<double>& eta, std::size_t first, std::size_t count) {
  constexpr double pi = 3.141592653589793;
  double w2 = 0.0, all = 0.0, top = 0.0;
  std::vector<double> s(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double w = 0.5 * (1.0 - std::cos(2.0 * pi * double(i) / double(count - 1)));
    w2 += w * w / double(count);
    s[i] = w * eta[first + i];
  }
  for (std::size_t j = 1; j <= count / 2; ++j) {
    complex sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) sum += s[i] * std::polar(1.0, -2.0 * pi * double(j * i % count) / double(count));
    const double power = 2.0 * std::norm(sum) / double(count * count);
    all += power;
    if (3 * j > count) top += power;  // 2 pi j / count above 2/3 of pi, per grid spacing
  }
  return {std::sqrt(2.0 * all / w2), std::sqrt(2.0 * top / w2)};
}

}  // namespace

TEST(HosmInfluxRun, SteepWaveStaysFreeOfGridScaleContent) {
  testing_support::work_dir dir;
  constexpr double pi = 3.141592653589793;
  const double g = config_state{}.G;
  const double omega = 2.0 * pi / 6.0, k = omega * omega / g, a = 0.15 / k;  // ka = 0.15 in deep water
  {
    std::ofstream series("influx.dat");
    for (int i = 0; i <= 900; ++i) series << pair_line(0.1 * i, a * std::sin(omega * 0.1 * i));
    // 512 m at dx = 1 m, the influx point in the middle and both zones 64 m
    // long: the wave runs 120 m downstream of the adjustment zone before the
    // damping zone.
    std::ofstream in("run.nml");
    in << "&HOSM\n  SOLVER = 'HOSM'\n  M = 3\n  NDIM = 1\n  NX = 512\n  KXMAX = 3.141592653589793\n"
          "  H = -1.0\n  ITYPE = 6\n  TMAX = 80.0\n  SF_NOUT = 9\n  OUTPUT(1) = 'swd'\n  OUTFILE = 'run'\n/\n";
  }
  ASSERT_EQ(std::system((std::string(KEPLI_BINARY) + " run.nml > console.txt 2>&1").c_str()), 0);
  const swd_test::swd_file f = swd_test::read_swd("run.swd");
  ASSERT_EQ(f.steps.size(), 10u);  // every 10 s, and the one validation adds
  // From t = 60 s the wave fills the stretch from x = 330 m to 440 m.
  for (std::size_t s = 6; s < f.steps.size(); ++s) {
    const band_amplitudes b = stretch_amplitudes(elevation_at_points(f.steps[s][0], 512), 330, 110);
    EXPECT_NEAR(b.wave, a, 0.15 * a) << "t = " << 10 * s;
    // The wave's own harmonics there (order 19 and up) are far below 1e-6 a,
    // and a periodic wave of this steepness on this grid holds some 1e-4 a
    // there after the same time.
    EXPECT_LT(b.top, 5e-3 * a) << "t = " << 10 * s;
  }
}
