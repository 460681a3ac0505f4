#include "models/wave_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/spectral_setup.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::spectral_setup;

constexpr double pi = 3.141592653589793;

// A model whose state is a given elevation (and potential) field; the
// spectra are the forward transforms of the fields when a grid is set up.
class fixed_state_model final : public wave_model {
 public:
  // A field without a grid: the statistics need only the elevation.
  fixed_state_model(std::vector<double> eta, std::vector<double> psi = {}) : eta_(std::move(eta)), psi_(std::move(psi)) {
    if (psi_.empty()) psi_.assign(eta_.size(), 0.0);
  }
  fixed_state_model(const spectral_setup& s, std::vector<double> eta, std::vector<double> psi)
      : layer_(&s.layer), eta_(std::move(eta)), psi_(std::move(psi)) {
    init_base(s.sim, s.sim);
  }

  void step(double time) override { set_state(time, step_outcome::done, fields::none); }
  std::vector<double> get_eta() const override { return eta_; }
  std::vector<double> get_psi() const override { return psi_; }
  std::vector<double> get_eta_t() const override { return std::vector<double>(eta_.size(), 0.0); }
  std::vector<double> get_psi_t() const override { return std::vector<double>(eta_.size(), 0.0); }
  std::vector<complex> get_etah() const override { return layer_->forward(eta_); }
  std::vector<complex> get_psih() const override { return layer_->forward(psi_); }
  std::vector<complex> get_etah_t() const override { return {}; }
  std::vector<complex> get_psih_t() const override { return {}; }

 private:
  fft_layer* layer_ = nullptr;
  std::vector<double> eta_, psi_;
};

std::vector<double> cosine(int n, double a, int periods = 1) {
  std::vector<double> f(n);
  for (int i = 0; i < n; ++i) f[i] = a * std::cos(2 * pi * periods * i / n);
  return f;
}

TEST(WaveModelStatistics, CosineHasVarianceHalfASquaredNoSkewAndKurtosisOneAndAHalf) {
  for (int n : {8, 33, 256}) {
    fixed_state_model m(cosine(n, 0.8, 3));
    EXPECT_NEAR(m.mean(), 0.0, 1e-15);
    EXPECT_NEAR(m.variance(), 0.32, 1e-15);
    EXPECT_NEAR(m.skewness(), 0.0, 1e-13);
    EXPECT_NEAR(m.kurtosis(), 1.5, 1e-13);
    EXPECT_NEAR(m.max_eta(), 0.8, 1e-15);
  }
}

TEST(WaveModelStatistics, ConstantFieldHasNoShape) {
  fixed_state_model m(std::vector<double>(10, 2.5));
  EXPECT_EQ(m.mean(), 2.5);
  EXPECT_EQ(m.variance(), 0.0);
  EXPECT_EQ(m.skewness(), 0.0);
  EXPECT_EQ(m.kurtosis(), 0.0);
  EXPECT_EQ(m.skewness(true), 0.0);
  EXPECT_EQ(m.kurtosis(true), 0.0);
}

TEST(WaveModelStatistics, EmptyGrid) {
  fixed_state_model m(std::vector<double>{});
  EXPECT_TRUE(std::isnan(m.mean()));
  EXPECT_TRUE(std::isnan(m.variance()));
  EXPECT_TRUE(std::isnan(wave_model::central_moment(std::vector<double>{}, 3)));
  EXPECT_EQ(m.skewness(), 0.0);
  EXPECT_EQ(m.kurtosis(true), 0.0);
  EXPECT_EQ(m.max_eta(), -std::numeric_limits<double>::max());
}

// Sample statistics of a small skewed sample against the textbook
// estimators: unbiased variance s^2 = m2 n/(n-1), adjusted skewness
// G1 = g1 sqrt(n(n-1))/(n-2), adjusted excess kurtosis
// G2 = ((n+1) g2 + 6)(n-1)/((n-2)(n-3)), with g1 = m3/m2^1.5, g2 = m4/m2^2 - 3.
TEST(WaveModelStatistics, SampleCorrectionsMatchTextbookEstimators) {
  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 10.0, -2.0};
  const double n = static_cast<double>(x.size());
  const double mu = std::accumulate(x.begin(), x.end(), 0.0) / n;
  double m2 = 0, m3 = 0, m4 = 0;
  for (double v : x) {
    m2 += std::pow(v - mu, 2) / n;
    m3 += std::pow(v - mu, 3) / n;
    m4 += std::pow(v - mu, 4) / n;
  }
  const double g1 = m3 / std::pow(m2, 1.5), g2 = m4 / (m2 * m2) - 3.0;
  fixed_state_model m(x);
  EXPECT_NEAR(m.variance(), m2, 1e-13);
  EXPECT_NEAR(m.variance(true), m2 * n / (n - 1), 1e-13);
  EXPECT_NEAR(m.skewness(), g1, 1e-13);
  EXPECT_NEAR(m.skewness(true), g1 * std::sqrt(n * (n - 1)) / (n - 2), 1e-13);
  EXPECT_NEAR(m.kurtosis(), g2 + 3.0, 1e-13);
  EXPECT_NEAR(m.kurtosis(true), 3.0 + ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3)), 1e-12);
}

// Where the sample corrections would divide by zero or a negative count the
// plain values stand: unbiased variance of one point, skewness of two
// points, kurtosis of two and three points.
TEST(WaveModelStatistics, CorrectionsOnTinySamplesStayFiniteAndUncorrected) {
  fixed_state_model one({4.0});
  EXPECT_EQ(one.variance(true), 0.0);
  fixed_state_model two({1.0, 3.0});
  EXPECT_EQ(two.skewness(true), two.skewness());
  EXPECT_EQ(two.kurtosis(true), two.kurtosis());
  EXPECT_EQ(two.kurtosis(), 1.0);
  fixed_state_model three({0.0, 1.0, 5.0});
  EXPECT_TRUE(std::isfinite(three.kurtosis(true)));
  EXPECT_EQ(three.kurtosis(true), three.kurtosis());
  EXPECT_NE(three.skewness(true), three.skewness());
}

struct point_case {
  std::int64_t nx, ny;
};

class EvalSpectrumAt : public ::testing::TestWithParam<point_case> {};

// At grid nodes the point evaluation is the inverse transform; between them
// it is the trigonometric interpolant, so a field made of a few modes comes
// out exactly anywhere, in one and two dimensions, for odd and even sizes.
TEST_P(EvalSpectrumAt, GridNodesAndTrigonometricInterpolantBetweenThem) {
  const auto [nx, ny] = GetParam();
  const double lx = 40.0, ly = 30.0;
  const spectral_setup s(nx, ny, lx, ly, -1.0);
  const double kx1 = 2 * pi / lx, ky1 = ny > 1 ? 2 * pi / ly : 0.0;
  // Modes with kx = 0, negative ky, and (for even sizes) the Nyquist ones.
  const auto field = [&](double x, double y) {
    double v = 0.3 + 0.7 * std::cos(kx1 * x - 0.4) + 0.2 * std::sin(2 * kx1 * x - 3 * ky1 * y) +
               0.1 * std::cos(ky1 * y + 1.0);
    if (nx % 2 == 0) v += 0.05 * std::cos(pi * nx / lx * x);
    return v;
  };
  std::vector<double> eta(s.full());
  const std::vector<double> x = s.sim.get_x(), y = s.sim.get_y();
  for (std::size_t q = 0; q < eta.size(); ++q) eta[q] = field(x[q], y[q]);
  fixed_state_model m(s, eta, eta);
  for (std::size_t q = 0; q < eta.size(); q += 3) EXPECT_NEAR(m.eta_at(x[q], y[q]), eta[q], 1e-13);
  // Between nodes (the Nyquist mode only agrees on the nodes).
  if (nx % 2 == 1) {
    for (auto [px, py] : {std::pair{1.3, 2.9}, std::pair{17.77, 11.1}, std::pair{-5.0, 40.5}})
      EXPECT_NEAR(m.eta_at(px, py), field(px, py), 1e-13) << px << " " << py;
  }
  EXPECT_NEAR(m.psi_at(x[5], y[5]), eta[5], 1e-13);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EvalSpectrumAt,
                         ::testing::Values(point_case{16, 1}, point_case{15, 1}, point_case{16, 8}, point_case{15, 9},
                                           point_case{16, 9}));

TEST(EvalSpectrumAt, NegativeKyWaveHalfwayBetweenRowsAndTheNyquistMode) {
  const double lx = 40.0, ly = 30.0;
  const spectral_setup s(8, 6, lx, ly, -1.0);
  fixed_state_model m(s, std::vector<double>(s.full()), std::vector<double>(s.full()));
  std::vector<complex> c(s.half());
  // 2 Re(c e^{i(kx x + ky y)}) with kx = dkx and ky = -dky (row ny - 1).
  c[1 + 5 * 5] = {0.25, -0.1};  // nxh = 5
  const double x = 3.1, y = 0.5 * ly / 6;
  const double expected = 2 * (0.25 * std::cos(2 * pi / lx * x - 2 * pi / ly * y) +
                               0.1 * std::sin(2 * pi / lx * x - 2 * pi / ly * y));
  EXPECT_NEAR(m.eval_spectrum_at(x, y, c), expected, 1e-14);
  // A pure Nyquist mode of even nx is cos(nx/2 dkx x).
  std::vector<complex> nyq(s.half());
  nyq[4] = {1.0, 0.0};
  for (double px : {0.0, 2.5, 7.3}) EXPECT_NEAR(m.eval_spectrum_at(px, 1.7, nyq), std::cos(4 * 2 * pi / lx * px), 1e-14);
}

std::vector<std::string> lines_of(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(WriteSnapshot, OneDimensionalHeaderAndRecords) {
  testing_support::work_dir dir;
  const spectral_setup s(5, 1, 10.0, 0.0, -1.0);
  std::vector<double> eta = {0.1, -0.2, 1.0 / 3.0, 4e-17, 5.0}, psi = {1.0, 2.0, 3.0, 4.0, -1e300};
  fixed_state_model m(s, eta, psi);
  m.step(12.345);
  testing_support::write_file("run.dat", std::string(10000, 'x'));  // replaced, not appended to
  m.write_snapshot("run   ", s.sim, 3);
  const auto lines = lines_of("run.dat");
  const std::vector<std::string> header = {
      "! Time for snapshot: t =     12.35",
      "! Namelist input needed to use this file as initial condition:",
      "! M        =     3",
      "! ndim     =     1",
      "! nx       =     5",
      "! kxmax    =    1.57079632679489655800",
      "! itype    =     2",
      "! initfile = 'run.dat'",
      "! init_fmt =    10",
      "!",
  };
  ASSERT_EQ(lines.size(), header.size() + 5);
  for (std::size_t l = 0; l < header.size(); ++l) EXPECT_EQ(lines[l], header[l]) << l;
  for (std::size_t i = 0; i < 5; ++i) {
    std::istringstream rec(lines[header.size() + i]);
    double x, y, e, p;
    rec >> x >> y >> e >> p;
    EXPECT_EQ(x, i * 2.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(e, eta[i]);
    EXPECT_EQ(p, psi[i]);
  }
}

TEST(WriteSnapshot, TwoDimensionalHeaderAndColumnMajorPointOrder) {
  testing_support::work_dir dir;
  const spectral_setup s(3, 2, 6.0, 8.0, 5.0);
  std::vector<double> eta(6), psi(6);
  for (std::size_t q = 0; q < 6; ++q) {
    eta[q] = 0.5 * q;
    psi[q] = -1.0 * q;
  }
  fixed_state_model m(s, eta, psi);
  m.step(-2.0);
  m.write_snapshot("snap", s.sim, 7);
  const auto lines = lines_of("snap.dat");
  ASSERT_EQ(lines.size(), 12u + 6u);
  EXPECT_EQ(lines[0], "! Time for snapshot: t =     -2.00");
  EXPECT_EQ(lines[3], "! ndim     =     2");
  EXPECT_EQ(lines[5], "! ny       =     2");
  EXPECT_EQ(lines[6], "! kxmax    =    1.57079632679489655800");
  EXPECT_EQ(lines[7], "! kymax    =    0.78539816339744827900");
  EXPECT_EQ(lines[9], "! initfile = 'snap.dat'");
  EXPECT_EQ(lines[11], "!");
  // All rows of the first x column come first.
  const std::vector<std::size_t> order = {0, 3, 1, 4, 2, 5};
  for (std::size_t r = 0; r < 6; ++r) {
    std::istringstream rec(lines[12 + r]);
    double x, y, e, p;
    rec >> x >> y >> e >> p;
    const std::size_t q = order[r];
    EXPECT_EQ(x, 2.0 * (q % 3));
    EXPECT_EQ(y, 4.0 * (q / 3));
    EXPECT_EQ(e, eta[q]);
    EXPECT_EQ(p, psi[q]);
  }
}

TEST(WriteSnapshot, WideValuesTurnIntoAsterisks) {
  testing_support::work_dir dir;
  const spectral_setup s(4, 1, 1e-3, 0.0, -1.0);  // kxmax = 4 pi / 1e-3 > 10000
  fixed_state_model m(s, std::vector<double>(4), std::vector<double>(4));
  m.step(1.0e6);
  m.write_snapshot("wide", s.sim, 123456);
  const auto lines = lines_of("wide.dat");
  EXPECT_EQ(lines[0], "! Time for snapshot: t = *********");
  EXPECT_EQ(lines[2], "! M        = *****");
  EXPECT_EQ(lines[5], "! kxmax    = *************************");
}

TEST(WriteSnapshot, UnwritableFileEndsTheRunNamingIt) {
  testing_support::work_dir dir;
  const spectral_setup s(4, 1, 10.0, 0.0, -1.0);
  fixed_state_model m(s, std::vector<double>(4), std::vector<double>(4));
  EXPECT_EQ(testing_support::report_of([&] { m.write_snapshot("no_such_dir/run", s.sim, 3); }),
            testing_support::io_stop("open", "no_such_dir/run.dat", "No such file or directory"));
  EXPECT_FALSE(std::filesystem::exists("no_such_dir"));
}

}  // namespace
