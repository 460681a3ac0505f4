// A HOSM run of the program from its input file: the wave-data file carries
// the model's elevation and, as its potential pair, the potential at the
// still-water level carried down from the surface (not the surface
// potential), at every output instant.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "driver/state/config.hpp"
#include "hosm/wave_model_hosm.hpp"
#include "initial/initial_condition_jonswap.hpp"
#include "kinematics/kinematics_hosm_accurate.hpp"
#include "numerics/fft.hpp"
#include "numerics/random_numbers.hpp"
#include "output/swd_file_reader.hpp"
#include "testing/work_dir.hpp"

namespace {

using complex = std::complex<double>;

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
  fft_init(sim.nx, sim.ny, ext.nx, ext.ny);
  random_init(5);
  const initial_condition_jonswap ic(sim, 0.2, 1.5, config().GAMMAJ, config().NJ, false, true);
  std::vector<double> eta, psi;
  ic.get_fields(eta, psi);
  wave_model_hosm model(sim, ext, 3, eta, psi, "ode113", config().ABST, config().RELT, config().DT, 0, false, 0,
                        ic.peak_omega());
  auto kin = kinematics_hosm_accurate::constructor(sim, ext, model, 3, config().H2_NSTEP);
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
