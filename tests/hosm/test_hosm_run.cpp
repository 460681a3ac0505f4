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
