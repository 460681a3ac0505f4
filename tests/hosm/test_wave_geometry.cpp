// Wave geometry of a periodic elevation against a field whose crests, troughs
// and zero crossings are known exactly (hosm_test::crest_waves): two waves of
// 18 points on 36 points. Every cyclic shift of the field is checked, so each
// wave meets the periodic end in every possible way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "hosm/wave_geometry.hpp"
#include "hosm/wave_model_hosm.hpp"
#include "hosm_fixture.hpp"
#include "testing/run_error_checks.hpp"

namespace {

constexpr int n_points = 36, wave_points = 18;

// Point number 1..36 of any integer.
int wrap(int i) { return ((i - 1) % n_points + n_points) % n_points + 1; }

// The two-wave field shifted by s points: crests at the points 1 + s and
// 19 + s, up-crossings (the point before the zero) at 14 + s and 32 + s.
std::vector<double> two_waves(int s, double A = 1.0) { return hosm_test::crest_waves(n_points, wave_points, s, A); }

std::vector<double> positions(double dx) {
  std::vector<double> x(n_points);
  for (int i = 0; i < n_points; ++i) x[std::size_t(i)] = i * dx;
  return x;
}

struct crossings {
  std::int32_t count = -1;
  std::vector<std::int32_t> up, down, crest;
};
crossings crest_regions(const std::vector<double>& eta) {
  crossings c;
  c.up.assign(eta.size(), -1);
  c.down.assign(eta.size(), -1);
  c.crest.assign(eta.size(), -1);
  wave_model_hosm::find_crest_regions(eta, c.count, c.up, c.down, c.crest);
  return c;
}

std::vector<std::int32_t> padded(std::vector<std::int32_t> v, std::size_t n) {
  v.resize(n, 0);
  return v;
}

class WaveGeometry : public ::testing::Test {};

}  // namespace

// ---------------------------------------------------------------------------
// Local peaks.

TEST_F(WaveGeometry, LocalPeaksAreTheCrestsOfEveryShift) {
  for (int s = 0; s < n_points; ++s) {
    std::vector<std::int32_t> peaks(n_points, -1);
    std::int32_t count = -1;
    wave_model_hosm::find_local_peaks(two_waves(s), count, peaks);
    std::vector<std::int32_t> expected = {wrap(1 + s), wrap(19 + s)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(count, 2) << "shift " << s;
    EXPECT_EQ(peaks, padded(expected, n_points)) << "shift " << s;
  }
}

TEST_F(WaveGeometry, LocalPeaksNeedHeightAndAStrictMaximum) {
  struct row {
    const char* name;
    std::vector<double> eta;
    std::vector<std::int32_t> expected;
  };
  const row rows[] = {
      {"below 0.001 nowhere a peak", two_waves(3, 0.00076), {}},
      {"equal neighbours are no peak", {0.0, 0.5, 0.5, 0.0, -0.2, 0.1, 0.0, -0.1}, {6}},
      {"peak at point 1 against point N", {0.4, 0.1, 0.0, -0.1, 0.0, 0.2, 0.3, 0.35}, {1}},
      {"peak at point N against point 1", {0.3, 0.1, 0.0, -0.1, 0.0, 0.2, 0.3, 0.35}, {8}},
  };
  for (const row& r : rows) {
    std::vector<std::int32_t> peaks(r.eta.size(), -1);
    std::int32_t count = -1;
    wave_model_hosm::find_local_peaks(r.eta, count, peaks);
    EXPECT_EQ(count, std::int32_t(r.expected.size())) << r.name;
    EXPECT_EQ(peaks, padded(r.expected, r.eta.size())) << r.name;
  }
}

// ---------------------------------------------------------------------------
// Waves between zero crossings.

TEST_F(WaveGeometry, CrestRegionsOfEveryShift) {
  for (int s = 0; s < n_points; ++s) {
    const crossings c = crest_regions(two_waves(s));
    // Each wave: up-crossing u, crest 5 points on, last positive point 9 on.
    std::vector<std::int32_t> up = {wrap(14 + s), wrap(32 + s)};
    std::sort(up.begin(), up.end());
    std::vector<std::int32_t> down, crest;
    for (int u : up) {
      crest.push_back(wrap(u + 5));
      down.push_back(wrap(u + 9));
    }
    ASSERT_EQ(c.count, 2) << "shift " << s;
    EXPECT_EQ(c.up, padded(up, n_points)) << "shift " << s;
    EXPECT_EQ(c.down, padded(down, n_points)) << "shift " << s;
    EXPECT_EQ(c.crest, padded(crest, n_points)) << "shift " << s;
  }
}

TEST_F(WaveGeometry, LastWaveAcrossThePeriodicEnd) {
  struct row {
    const char* name;
    std::vector<double> eta;
    std::int32_t up, down, crest;
  };
  const row rows[] = {
      // The only up-crossing at point N: the wave begins at point 1.
      {"up-crossing at N", {0.2, 0.6, 0.1, -0.3, -0.5, -0.2, -0.1, -0.4}, 8, 3, 2},
      // One wave from point 6 over the end to point 1.
      {"crest in the end piece", {0.5, -1.0, -1.0, -1.0, -1.0, 0.2, 0.5, 0.6}, 5, 1, 8},
      {"crest in the start piece", {0.7, -1.0, -1.0, -1.0, -1.0, 0.2, 0.5, 0.6}, 5, 1, 1},
      {"tie goes to the start piece", {0.5, -1.0, -1.0, -1.0, -1.0, 0.2, 0.5, 0.3}, 5, 1, 1},
      // Positive from point 6 to the end and negative at point 1.
      {"ends at point N", {-0.5, -1.0, -1.0, -1.0, -1.0, 0.2, 0.5, 0.3}, 5, 8, 7},
      // A zero is neither sign: -1, 0, 1 holds no crossing.
      {"exact zero", {-1.0, 0.0, 1.0, 0.5, -0.5, -1.0, 0.3, -0.2}, 6, 7, 7},
  };
  for (const row& r : rows) {
    const crossings c = crest_regions(r.eta);
    ASSERT_EQ(c.count, 1) << r.name;
    EXPECT_EQ(c.up[0], r.up) << r.name;
    EXPECT_EQ(c.down[0], r.down) << r.name;
    EXPECT_EQ(c.crest[0], r.crest) << r.name;
  }
}

TEST_F(WaveGeometry, FieldWithoutUpCrossingHasNoWave) {
  for (const std::vector<double>& eta :
       {std::vector<double>(8, 0.3), std::vector<double>(8, -0.3), std::vector<double>(8, 0.0),
        std::vector<double>{0.0, 0.2, 0.0, -0.1, 0.0, 0.3, 0.1, 0.0}}) {
    const crossings c = crest_regions(eta);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.up, std::vector<std::int32_t>(8, 0));
    EXPECT_EQ(c.down, std::vector<std::int32_t>(8, 0));
    EXPECT_EQ(c.crest, std::vector<std::int32_t>(8, 0));
  }
}

// ---------------------------------------------------------------------------
// Zero crossings and breaking scales.

TEST_F(WaveGeometry, ZeroCrossingOfAStraightLine) {
  EXPECT_EQ(zero_crossing_position(0.0, 1.0, -1.0, 1.0), 0.5);
  EXPECT_DOUBLE_EQ(zero_crossing_position(2.0, 2.5, 0.3, -0.2), 2.3);
  EXPECT_DOUBLE_EQ(zero_crossing_position(7.0, 8.0, -0.1, 0.9), 7.1);
}

// Scales of every wave of every shift against the closed form: half
// wavelength o = 9 dx, k = pi/o, crest 4.5 dx after the up-crossing, troughs
// and crest of magnitude 1.3 A, so s = 1.3 A k.
TEST_F(WaveGeometry, BreakingScalesOfEveryWaveAndShift) {
  struct row {
    double A, dx, depth, g, alpha;
  };
  const row rows[] = {{1.0, 1.0, -1.0, 9.8100004196167, 0.019999999552965164},
                      {0.6, 2.5, -1.0, 9.8100004196167, 0.019999999552965164},
                      {1.0, 1.0, 4.0, 9.8100004196167, 0.019999999552965164},
                      {1.0, 1.0, 4.0, 1.62, 0.05},
                      {0.01, 1.0, -1.0, 9.8100004196167, 0.019999999552965164}};
  for (const row& r : rows) {
    const double g = r.g, alpha = r.alpha;
    const double o = 9.0 * r.dx, k = M_PI / o;
    const double omega = r.depth > 0.0 ? std::sqrt(g * k * std::tanh(k * r.depth)) : std::sqrt(g * k);
    const double s = 1.3 * r.A * k;
    const double Hb = (0.87 * 0.5 - 0.30000001192092896) / k;
    const double Lb = std::max((24.3 * s - 1.5) / k, 0.0);
    const double Tb = (18.4 * s + 1.399999976158142) / omega;
    const std::vector<double> x = positions(r.dx);
    for (int shift = 0; shift < n_points; ++shift) {
      const std::vector<double> eta = two_waves(shift, r.A);
      const crossings c = crest_regions(eta);
      ASSERT_EQ(c.count, 2);
      for (int w = 0; w < 2; ++w) {
        const breaking_scales b = breaking_eddy_viscosity(x, eta, c.down[std::size_t(1 - w)], c.up[std::size_t(w)],
                                                          c.down[std::size_t(w)], c.up[std::size_t(1 - w)], g,
                                                          r.depth, alpha);
        const std::string where = "A " + std::to_string(r.A) + ", shift " + std::to_string(shift) + ", wave " +
                                  std::to_string(w + 1);
        EXPECT_NEAR(b.Hb, Hb, 1e-12 * Hb) << where;
        EXPECT_NEAR(b.Lb, Lb, 1e-12 * std::max(Lb, 1.0)) << where;
        EXPECT_NEAR(b.Tb, Tb, 1e-12 * Tb) << where;
        EXPECT_NEAR(b.nu, alpha * Lb * Hb / Tb, 1e-12 * std::max(alpha * Lb * Hb / Tb, 1e-300)) << where;
      }
    }
  }
  // The flat wave (last row): 24.3 s < 1.5 gives no breaking length and no
  // viscosity at all.
  const std::vector<double> flat = two_waves(5, 0.01);
  const crossings c = crest_regions(flat);
  const breaking_scales b =
      breaking_eddy_viscosity(positions(1.0), flat, c.down[1], c.up[0], c.down[0], c.up[1], 9.81, -1.0, 0.02);
  EXPECT_EQ(b.Lb, 0.0);
  EXPECT_EQ(b.nu, 0.0);
}

TEST_F(WaveGeometry, BreakingScalesRefuseIndicesOffTheGrid) {
  const std::vector<double> eta = two_waves(0), x = positions(1.0);
  EXPECT_ERROR_STOP(breaking_eddy_viscosity(x, eta, 0, 14, 23, 32, 9.81, -1.0, 0.02),
                    " breaking_eddy_viscosity: crossing index 0 outside the points 1 to 36.");
  EXPECT_ERROR_STOP(breaking_eddy_viscosity(x, eta, 5, 14, 23, 37, 9.81, -1.0, 0.02),
                    " breaking_eddy_viscosity: crossing index 37 outside the points 1 to 36.");
}
