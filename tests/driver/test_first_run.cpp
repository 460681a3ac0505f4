// End-to-end runs of the Linear solver: the wave-data file is read back with
// a reader written from the file's byte table, and the sea it holds is
// compared with the same sea built independently in this process.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "driver/read_config.hpp"
#include "driver/run_objects.hpp"
#include "frame/io.hpp"
#include "initial/initial_condition.hpp"
#include "initial/initial_condition_jonswap.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "output/swd_file_reader.hpp"
#include "state/config.hpp"
#include "testing/work_dir.hpp"

namespace {

constexpr double pi = std::numbers::pi;

int run_kepli(const std::string& input) {
  const std::string command = std::string("'") + KEPLI_BINARY + "' " + input + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_text(const std::string& name, const std::string& text) {
  std::ofstream out(name);
  out << text;
}

std::string read_text(const std::string& name) {
  std::ifstream in(name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The elevation at (x, y) of one stored array: the real part of the sum of
// the amplitudes times e^(-i (jx dkx x + jy dky y)). The spacings are the
// grid's own: the header's single-precision copies would shift the phases of
// the short waves by more than the amplitudes' rounding.
double elevation_at(const swd_test::swd_header& h, const std::vector<std::complex<float>>& c, double dkx, double dky,
                    double x, double y) {
  double sum = 0.0;
  std::size_t v = 0;
  const int ny_half = h.two_dimensional() ? h.ny_half : 0;
  for (int jx = 0; jx <= h.nx_half; ++jx)
    for (int jy = -ny_half; jy <= ny_half; ++jy, ++v) {
      const double phase = -(jx * dkx * x + jy * dky * y);
      sum += (complex(c[v].real(), c[v].imag()) * std::polar(1.0, phase)).real();
    }
  return sum;
}

struct run_case {
  int ndim;
  double depth;
  int swd_fmt;
  int shape;
  double tmax;  // negative: the run goes into the past
};

class FirstRun : public ::testing::TestWithParam<run_case> {};

TEST_P(FirstRun, WaveDataFileHoldsTheLinearSea) {
  const auto [ndim, depth, swd_fmt, shape, tmax] = GetParam();
  testing_support::work_dir dir;
  const std::string input = "&HOSM\n SOLVER = 'Linear', M = 1, NDIM = " + std::to_string(ndim) +
                            (ndim == 1 ? ", NX = 128" : ", NX = 32, NY = 16") + ", TP = 9.0, HS = 2.5,\n H = " +
                            std::to_string(depth) + ", SWD_FMT = " + std::to_string(swd_fmt) +
                            ", TMAX = " + std::to_string(tmax) + ", SF_NOUT = 5, RAND_SEED = 7,\n OUTPUT(1) = 'swd', OUTFILE = 'sea' /\n";
  write_text("run.nml", input);
  ASSERT_EQ(run_kepli("run.nml"), 0) << read_text("KEPLI.LIS");

  const std::string listing = read_text("KEPLI.LIS");
  EXPECT_NE(listing.find("\nStarting integration in time...\n"), std::string::npos);
  EXPECT_NE(listing.find("\n  0% [--D --:--:--]\n"), std::string::npos);
  EXPECT_NE(listing.find("\n100% ["), std::string::npos);
  EXPECT_NE(listing.find("\nTime spent:"), std::string::npos);
  EXPECT_EQ(listing.find("function evaluations"), std::string::npos);  // no integrator

  const auto file = swd_test::read_swd("sea.swd");
  const auto& h = file.header;
  float magic;
  std::memcpy(&magic, &h.magic_bits, 4);
  EXPECT_EQ(magic, 37.0221f);
  EXPECT_EQ(h.version, 100);
  EXPECT_EQ(h.shape, shape);
  EXPECT_EQ(h.amplitude_set, swd_fmt);
  EXPECT_EQ(h.producer, std::string("Kepli 1.0-03") + '\0' + std::string(17, ' '));
  ASSERT_EQ(h.date.size(), 20u);
  EXPECT_EQ(h.date[19], '\0');
  EXPECT_EQ(h.date[4], '-');
  EXPECT_EQ(h.date[10], ' ');
  EXPECT_EQ(h.date[13], ':');
  // The input text is the completed group and one NUL.
  ASSERT_GE(h.text.size(), 2u);
  EXPECT_EQ(h.text.back(), '\0');
  EXPECT_EQ(h.text.rfind("&HOSM", 0), 0u);
  EXPECT_NE(h.text.find("SOLVER=\"Linear"), std::string::npos);
  EXPECT_EQ(h.g, float(9.8100004196167));
  EXPECT_EQ(h.lscale, 1.0f);
  EXPECT_EQ(h.reserved, 0);
  // Validation adds one output step: 6 steps 10 s apart up to 50 s (or
  // down to -50 s).
  EXPECT_EQ(h.steps, 6);
  EXPECT_EQ(h.dt, float(tmax / 4));
  EXPECT_EQ(h.order, 1);
  EXPECT_EQ(h.nx_half, ndim == 1 ? 64 : 16);
  if (ndim == 2) {
    EXPECT_EQ(h.ny_half, 8);
  }
  if (depth > 0) {
    ASSERT_TRUE(h.depth.has_value());
    EXPECT_EQ(*h.depth, float(depth));
  } else {
    EXPECT_FALSE(h.depth.has_value());
  }
  const std::size_t arrays = swd_fmt == 3 ? 2 : 4;
  EXPECT_EQ(h.arrays_per_step(), arrays);
  EXPECT_EQ(file.file_size, h.size + 6 * arrays * h.values_per_array() * 8);
  ASSERT_EQ(file.steps.size(), 6u);

  // The same sea, built here from the same completed input.
  io::open(io::output_unit, "in_process.lis", {});
  reset_config();
  readConfig("run.nml");
  run_objects run;
  set_up_numerics(run);
  const auto& c = config();
  initial_condition_jonswap ic(run.simulation, *run.layer, c.KPJ, c.HS, c.GAMMAJ, c.NJ, c.TMA, c.RAND_AMP);
  wave_model_linear model(run.simulation, run.extended, ic.get_amplitudes(), *run.layer);
  io::close(io::output_unit);
  EXPECT_EQ(h.dkx, float(run.simulation.dkx));

  if (ndim == 2) {
    EXPECT_EQ(h.dky, float(run.simulation.dky));
  }
  const double dkx = run.simulation.dkx, dky = run.simulation.dky;
  const auto x = run.simulation.get_x(), y = run.simulation.get_y();
  for (std::size_t s = 0; s < 6; ++s) {
    model.step(run.schedule->t_sf[s]);
    const auto eta = model.get_eta();
    // Single precision: each stored part is within 2^-24 of its value, so
    // the sum is within about 2^-23 of the sum of the moduli.
    double moduli = 0.0;
    for (const auto& v : file.steps[s][0]) moduli += std::abs(complex(v.real(), v.imag()));
    for (std::size_t q = 0; q < eta.size(); ++q)
      ASSERT_NEAR(elevation_at(h, file.steps[s][0], dkx, dky, x[q], y[q]), eta[q], 1.5e-7 * moduli)
          << "step " << s << ", point " << q;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FirstRun,
                         ::testing::Values(run_case{1, -1.0, 1, 1, 40.0}, run_case{1, 40.0, 3, 2, 40.0},
                                           run_case{2, -1.0, 1, 4, 40.0}, run_case{2, 30.0, 3, 5, 40.0},
                                           run_case{1, 25.0, 1, 2, -40.0}, run_case{2, -1.0, 3, 4, -40.0}));

// One free wave: its stored amplitude has the wave's height and turns by
// omega dt per stored step.
class one_mode final : public initial_condition {
 public:
  explicit one_mode(std::vector<complex> b) : b_(std::move(b)) {}
  std::vector<double> get_spectrum() const override { return std::vector<double>(b_.size(), 0.0); }
  std::vector<complex> get_amplitudes() const override { return b_; }
  void get_fields(std::vector<double>&, std::vector<double>&) const override {}

 private:
  std::vector<complex> b_;
};

TEST(FirstRunOneMode, AmplitudeAndPhaseAdvanceOfAFreeWave) {
  testing_support::work_dir dir;
  io::open(io::output_unit, "in_process.lis", {});
  reset_config();
  auto& c = config();
  const int nx = 64, mode = 5;
  const double lx = 320.0, h = 25.0, amplitude = 0.8, dt = 1.7;
  c.SOLVER = "Linear";
  c.M = 1;
  c.NX = nx;
  c.KXMAX = nx * pi / lx;
  c.FX = 1;
  c.FY = 1;
  c.H = h;
  c.SF_NOUT = 8;
  c.TMAX = 7 * dt;
  c.OUTPUT.fill(fixed_text<10>("swd"));
  c.OUTFILE = "wave";
  c.cnml = "&HOSM /";

  run_objects run;
  set_up_numerics(run);
  const double k = mode * 2 * pi / lx, omega = std::sqrt(c.G * k * std::tanh(k * h));
  std::vector<complex> b(static_cast<std::size_t>(nx));
  // eta = A cos(kx - omega t + phi) has the canonical amplitude A / (2 sqrt(omega / 2g)) e^(i phi).
  b[mode] = std::polar(amplitude / (2 * std::sqrt(omega / (2 * c.G))), 0.4);
  one_mode ic(b);
  build_model(run, &ic);
  set_up_series(run);
  open_writers(run);
  run_loop(run);
  release(run, 0.0);
  io::close(io::output_unit);

  const auto file = swd_test::read_swd("wave.swd");
  ASSERT_EQ(file.steps.size(), 8u);
  for (std::size_t s = 0; s < file.steps.size(); ++s) {
    const auto& eta = file.steps[s][0];
    EXPECT_NEAR(std::abs(eta[mode]), amplitude, 1e-6);
    for (int j = 0; j <= nx / 2; ++j)
      if (j != mode) {
        EXPECT_LT(std::abs(eta[j]), 1e-6);
      }
    const double expected = std::remainder(omega * dt * double(s) - 0.4, 2 * pi);
    EXPECT_NEAR(std::remainder(std::arg(eta[mode]) - expected, 2 * pi), 0.0, 2e-6) << "step " << s;
  }
}

TEST(FirstRunEnds, UnwritableOutputFailsWithStatus2AndNamesTheFile) {
  testing_support::work_dir dir;
  write_text("run.nml",
             "&HOSM SOLVER = 'Linear', M = 1, NX = 64, TP = 8.0, TMAX = 20.0, SF_NOUT = 3,\n"
             " OUTPUT(1) = 'swd', OUTFILE = 'no_such_dir/sea' /\n");
  EXPECT_EQ(run_kepli("run.nml"), 2);
  EXPECT_NE(read_text("stderr.txt").find("no_such_dir/sea."), std::string::npos);
  EXPECT_FALSE(std::ifstream("no_such_dir/sea.swd").good());
}

}  // namespace
