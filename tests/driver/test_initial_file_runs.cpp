// Runs that start from an initial-condition file: a long-crested run from a
// frequency-direction spectrum holds the spectrum's significant wave height,
// and a spectrum file of a blank name is looked for, and reported, under the
// name the run gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "numerics/complex.hpp"
#include "output/swd_file_reader.hpp"
#include "testing/program_run.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;
using testing_support::run_kepli;

constexpr double pi = 3.141592653589793;

// A JONSWAP sea of peak period 10 s (gamma 3.3) in its frequency form,
// spread as (2/pi) cos^2 around 20 degrees, at directions 0, 10, ..., 350
// and frequencies from 0.5 to 6 times the peak frequency. Returns the
// file's significant wave height, 4 sqrt of the trapezoidal integral of
// the written densities over frequency and the whole turn of directions.
double write_directional_jonswap(const std::string& name, double hs) {
  const double fp = 0.1;
  std::vector<double> freqs;
  for (int i = 0; i <= 275; ++i) freqs.push_back(fp * (0.5 + 0.02 * i));
  std::vector<double> dirs;
  for (int d = 0; d < 360; d += 10) dirs.push_back(d);
  const auto shape = [fp](double f) {
    const double sigma = f <= fp ? 0.07 : 0.09;
    const double r = std::exp(-(f - fp) * (f - fp) / (2 * sigma * sigma * fp * fp));
    return std::pow(f, -5.0) * std::exp(-1.25 * std::pow(fp / f, 4.0)) * std::pow(3.3, r);
  };
  const auto spreading = [](double theta) {
    const double d = std::remainder(theta - 20.0, 360.0) * pi / 180;
    return std::abs(d) < pi / 2 ? (2 / pi) * std::cos(d) * std::cos(d) : 0.0;
  };
  const auto m0_of = [&](double scale) {
    double m0 = 0.0;
    for (std::size_t i = 0; i + 1 < freqs.size(); ++i)
      for (double d : dirs)
        m0 += scale * 0.5 * (shape(freqs[i]) + shape(freqs[i + 1])) * spreading(d) * (freqs[i + 1] - freqs[i]) *
              (10 * pi / 180);
    return m0;
  };
  const double scale = hs * hs / 16 / m0_of(1.0);

  std::ofstream out(name);
  out.precision(17);
  out << "n_freq\n" << freqs.size() << "\nn_dir\n" << dirs.size() << "\nfreqs\n";
  for (double f : freqs) out << f << ' ';
  out << "\ndirs\n";
  for (double d : dirs) out << d << ' ';
  out << "\nspectrum\n";
  for (double f : freqs) {
    for (double d : dirs) out << scale * shape(f) * spreading(d) << ' ';
    out << '\n';
  }
  return 4 * std::sqrt(m0_of(scale));
}

// A field is the real part of the sum of c(j) e^(-i j dkx x), so a mode
// j > 0 carries the variance |c(j)|^2 / 2.
double significant_height_of_first_step(const swd_test::swd_file& file) {
  double m0 = 0.0;
  const auto& eta = file.steps.at(0).at(0);
  for (std::size_t j = 1; j < eta.size(); ++j) m0 += 0.5 * std::norm(complex(eta[j]));
  return 4 * std::sqrt(m0);
}

// The long-crested run takes the spectrum integrated over all directions:
// with fixed amplitudes its elevation at t = 0 holds the file's variance up
// to the band the grid cuts off (a grid to 16 kp holds all but about 0.25 %
// of it). The slice at theta = 0 of the density per unit area, taken as the
// density per unit kx, gives 10.4 m instead of 3 m.
TEST(InitialFileRun, LongCrestedRunHoldsTheSignificantWaveHeightOfADirectionalSpectrum) {
  testing_support::work_dir dir;
  const double hs_file = write_directional_jonswap("directional.dat", 3.0);
  EXPECT_NEAR(hs_file, 3.0, 1e-12);
  {
    std::ofstream in("run.nml");
    in << "&HOSM SOLVER = 'Linear', M = 1, NDIM = 1, NX = 512, KXMAX = -16.0, ITYPE = 3,\n"
       << " INITFILE = 'directional.dat', RAND_AMP = .false., TMAX = 10.0, SF_NOUT = 2, OUTPUT(1) = 'swd',\n"
       << " OUTFILE = 'long_crested' /\n";
  }
  ASSERT_EQ(run_kepli("run.nml"), 0) << read_file("KEPLI.LIS") << read_file("stderr.txt");
  const double hs_run = significant_height_of_first_step(swd_test::read_swd("long_crested.swd"));
  EXPECT_NEAR(hs_run, hs_file, 0.01 * hs_file);
}

// ITYPE 3 with a blank INITFILE reads the file named after the output,
// OUTFILE without ".swd" and with ".dat"; when it is missing the run
// stops with an I/O error that names it.
TEST(InitialFileRun, BlankSpectrumFileNameIsTheOutputStemWithDat) {
  testing_support::work_dir dir;
  const auto write_input = [] {
    std::ofstream in("run.nml");
    in << "&HOSM SOLVER = 'Linear', M = 1, NDIM = 1, NX = 64, ITYPE = 3, INITFILE = '',\n"
       << " TMAX = 10.0, SF_NOUT = 2, OUTPUT(1) = 'swd', OUTFILE = 'stem.swd' /\n";
  };
  write_input();
  EXPECT_EQ(run_kepli("run.nml"), 2);
  EXPECT_EQ(read_file("stderr.txt"), " I/O error: cannot open stem.dat: No such file or directory\n");

  write_directional_jonswap("stem.dat", 2.0);
  ASSERT_EQ(run_kepli("run.nml"), 0) << read_file("KEPLI.LIS") << read_file("stderr.txt");
  EXPECT_NE(read_file("stem.log_nml").find("INITFILE='stem.dat',"), std::string::npos) << read_file("stem.log_nml");
  EXPECT_EQ(swd_test::read_swd("stem.swd").steps.size(), 3u);
}

// An error raised below the driver, in the set-up, ends the program as the
// error stop did: the interpolation of a spectrum file whose directions span
// a full turn refuses it, the run names the file after the refusal, leaves
// no wave-data file and fails with status 1.
TEST(InitialFileRun, ASpectrumTheInterpolationRefusesStopsTheRunNamingTheFile) {
  testing_support::work_dir dir;
  testing_support::write_file("spec.dat",
                              "n_freq\n2\nn_dir\n2\nfreqs\n0.05 0.4\ndirs\n0 360\nspectrum\n1 1\n1 1\n");
  testing_support::write_file("run.nml",
                              "&HOSM SOLVER = 'Linear', M = 1, NDIM = 1, NX = 64, ITYPE = 3, INITFILE = 'spec.dat',\n"
                              " TMAX = 10.0, SF_NOUT = 2, OUTPUT(1) = 'swd', OUTFILE = 'run' /\n");
  EXPECT_EQ(run_kepli("run.nml"), 1);
  const std::string listing = read_file("KEPLI.LIS");
  const std::string tail =
      "\n Input to interpolation routine y_in is not sorted (should be strictly increasing).\n File: spec.dat\n";
  EXPECT_EQ(listing.substr(listing.size() - std::min(listing.size(), tail.size())), tail) << listing;
  EXPECT_EQ(read_file("stdout.txt"), "");
  EXPECT_EQ(read_file("stderr.txt"), "");
  EXPECT_FALSE(std::filesystem::exists("run.swd"));
}

}  // namespace
