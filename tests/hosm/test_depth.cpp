// The variable depth: reading the bathymetry file (comments, separators,
// number forms, long lines), the depth on both grids and the reference
// depth, the weights and spectral factors of the three reference depths
// against the matching conditions and constant-depth grids, a bed the waves
// cannot tell from a flat one, and every stop.

#include "hosm/depth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dispersion_reference.hpp"
#include "frame/io.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::io_stop;
using testing_support::listing_stop;
using testing_support::report_of;
using vec = std::vector<double>;
constexpr double pi = 3.141592653589793;

// Simulation grid of 32 points over 64 m (dx = 2) and its extended grid,
// padded by 3: 64 points, dx_ext = 1, last point at x = 63.
constexpr double gravity = 9.8100004196167;
grid sim_grid(double h = -1.0) { return grid(32, 1, 32.0 * pi / 64.0, 0.0, 1, 1, gravity, h); }
grid ext_grid(double h = -1.0) { return grid(32, 1, 32.0 * pi / 64.0, 0.0, 3, 1, gravity, h); }

// The file the tests write, with the middle reference depth alpha of the
// way from the deepest to the shallowest depth.
depth_settings bed(double alpha = 0.5) { return {"bathymetry.dat", alpha}; }

// The broken line through the points, for the expected depths.
double broken_line(const std::vector<std::pair<double, double>>& p, double x) {
  for (std::size_t i = 1; i < p.size(); ++i)
    if (x <= p[i].first) {
      const double a = (x - p[i - 1].first) / (p[i].first - p[i - 1].first);
      return p[i - 1].second + a * (p[i].second - p[i - 1].second);
    }
  return p.back().second;
}

class Depth : public ::testing::Test {
 protected:
  static void write(const std::string& text) { testing_support::write_file("bathymetry.dat", text); }
  testing_support::work_dir dir_;
};

struct reading_case {
  const char* name;
  std::string text;
  std::vector<std::pair<double, double>> profile;  // what the file describes
};

class DepthReading : public Depth, public ::testing::WithParamInterface<reading_case> {};

// The depth at every x point of both grids is the file's profile,
// interpolated linearly, with a file x that is a grid point giving that
// line's depth.
TEST_P(DepthReading, GivesTheFilesProfileOnBothGrids) {
  write(GetParam().text);
  const grid sim = sim_grid(), ext = ext_grid();
  const depth d(sim, ext, bed());
  ASSERT_EQ(d.nx_ext, 64);
  ASSERT_EQ(d.nxh_ext, 33);
  ASSERT_EQ(d.h_ext.size(), 64u);
  ASSERT_EQ(d.h.size(), 32u);
  for (std::size_t i = 0; i < 64; ++i)
    EXPECT_NEAR(d.h_ext[i], broken_line(GetParam().profile, double(i)), 1e-13) << "x = " << i;
  for (std::size_t i = 0; i < 32; ++i)
    EXPECT_NEAR(d.h[i], broken_line(GetParam().profile, 2.0 * double(i)), 1e-13) << "x = " << 2 * i;
  EXPECT_EQ(d.h_ext[32], broken_line(GetParam().profile, 32.0));
  EXPECT_EQ(d.k_abs_ext, ext.get_k());
  EXPECT_TRUE(d.weight_max.empty() && d.tanh_mid.empty() && d.tanh_over_k_min.empty());
}

const std::vector<std::pair<double, double>> slope = {{0.0, 10.0}, {32.0, 6.0}, {64.0, 2.0}};

INSTANTIATE_TEST_SUITE_P(
    Files, DepthReading,
    ::testing::Values(
        reading_case{"Comments",
                     "# bathymetry of the basin\n! measured\n\n0 10   # deep end\n\n32 6 ! the slope\n"
                     "   # indented comment\n64 2\n# both ! characters\n! both # characters\n\n",
                     slope},
        reading_case{"SeparatorsAndNumberForms", "0.0,1.0d1\n3.2e1 , 6\n\t6.4D+01\t2.0E0 and a note\n+64.5 -2\n",
                     slope},
        // The second number of a line starts past the 128th character; the
        // whole line is read.
        reading_case{"LongLine", "0 10\n" + std::string(125, ' ') + "32 6.5" + std::string(200, ' ') + "# far\n64 2\n",
                     {{0.0, 10.0}, {32.0, 6.5}, {64.0, 2.0}}},
        // Land beyond the domain does not matter.
        reading_case{"BeyondTheDomain", "-10 -5\n0 10\n32 6\n64 2\n80 -1\n", slope}),
    [](const auto& info) { return std::string(info.param.name); });

// h0 is the mean of the extremes of the depth on the extended grid, whatever
// ALPHA_DEPTH holds; file extremes between grid points (1 m at x = 20.5) or
// past the last one (9 m at x = 64) are missed.
TEST_F(Depth, ReferenceDepthFromTheExtremesOnTheGrid) {
  write("0 8\n20.5 1\n21 8\n64 9\n");
  const depth d(sim_grid(), ext_grid(), bed(0.3));
  const double at20 = 8.0 + (1.0 - 8.0) * (20.0 / 20.5), at63 = 8.0 + 42.0 / 43.0;
  EXPECT_NEAR(*std::min_element(d.h_ext.begin(), d.h_ext.end()), at20, 1e-13);
  EXPECT_NEAR(*std::max_element(d.h_ext.begin(), d.h_ext.end()), at63, 1e-13);
  EXPECT_NEAR(d.h0, 0.5 * (at63 + at20), 1e-13);
}

// Bottom of the update tests: 10 m up to x = 16, a slope to 2 m at x = 48,
// 2 m beyond; with ALPHA_DEPTH 0.5 the middle reference depth 6 m lies at
// x = 32. A 4 s wave is in intermediate water over all of it.
class DepthUpdate : public Depth {
 protected:
  void SetUp() override {
    Depth::SetUp();
    write("0 10\n16 10\n48 2\n64 2\n");
  }
  const double omega = 2.0 * pi / 4.0;
};

// At every point the weights reproduce, from the three reference depths,
// the local tanh(k h), the frequency and the group velocity for the local
// wavenumber of omega (the root of the dispersion relation, not an iterate
// near it); at a point whose depth is a reference depth the weights single
// it out.
TEST_F(DepthUpdate, WeightsMatchTheLocalDispersion) {
  depth d(sim_grid(), ext_grid(), bed());
  d.update(omega);
  EXPECT_FALSE(d.flat);
  const double g = gravity;
  const double ref[3] = {10.0, 6.0, 2.0};
  ASSERT_EQ(d.weight_max.size(), 64u);
  ASSERT_EQ(d.weight_mid.size(), 64u);
  ASSERT_EQ(d.weight_min.size(), 64u);
  for (std::size_t i = 0; i < 64; ++i) {
    const double h = d.h_ext[i];
    const double k = hosm_test::exact_k(omega, h, g);
    const double w[3] = {d.weight_max[i], d.weight_mid[i], d.weight_min[i]};
    double tanh_sum = 0.0, omega_sum = 0.0, cg_sum = 0.0;
    for (int j = 0; j < 3; ++j) {
      const double wj = std::sqrt(g * k * std::tanh(k * ref[j]));
      tanh_sum += w[j] * std::tanh(k * ref[j]);
      omega_sum += w[j] * wj;
      cg_sum += w[j] * hosm_test::group_velocity(wj, k, ref[j]);
    }
    EXPECT_NEAR(tanh_sum / std::tanh(k * h), 1.0, 1e-10) << "x = " << i;
    EXPECT_NEAR(omega_sum / omega, 1.0, 1e-10) << "x = " << i;
    EXPECT_NEAR(cg_sum / hosm_test::group_velocity(omega, k, h), 1.0, 1e-10) << "x = " << i;
  }
  const struct {
    std::size_t x;
    double max, mid, min;
  } singled[] = {{0, 1, 0, 0}, {16, 1, 0, 0}, {32, 0, 1, 0}, {48, 0, 0, 1}, {63, 0, 0, 1}};
  for (const auto& s : singled) {
    EXPECT_NEAR(d.weight_max[s.x], s.max, 1e-12) << s.x;
    EXPECT_NEAR(d.weight_mid[s.x], s.mid, 1e-12) << s.x;
    EXPECT_NEAR(d.weight_min[s.x], s.min, 1e-12) << s.x;
  }
}

// The spectral factors are those of constant-depth grids of the three
// reference depths; tanh/k is 1 at k = 0 and tends to the depth for small k.
TEST_F(DepthUpdate, SpectralFactorsOfTheReferenceDepths) {
  depth d(sim_grid(), ext_grid(), bed());
  d.update(omega);
  const struct {
    const vec& tanh_kh;
    const vec& over_k;
    double h;
  } refs[] = {{d.tanh_max, d.tanh_over_k_max, 10.0}, {d.tanh_mid, d.tanh_over_k_mid, 6.0},
              {d.tanh_min, d.tanh_over_k_min, 2.0}};
  for (const auto& r : refs) {
    EXPECT_EQ(r.tanh_kh, ext_grid(r.h).get_tanh_kh()) << r.h;
    EXPECT_EQ(r.tanh_kh[0], 0.0);
    ASSERT_EQ(r.over_k.size(), 33u);
    EXPECT_EQ(r.over_k[0], 1.0);
    for (std::size_t p = 1; p < 33; ++p) EXPECT_NEAR(r.over_k[p] * d.k_abs_ext[p], r.tanh_kh[p], 1e-15) << p;
    const double kh = d.k_abs_ext[1] * r.h;
    EXPECT_NEAR(r.over_k[1] / r.h, 1.0, kh * kh / 3.0) << r.h;
  }
  // ALPHA_DEPTH places the middle depth: a quarter of the way from 10 m to
  // 2 m is 8 m (at a lower frequency: the 4 s wave hardly tells 8 m from 10 m
  // in the shallow part, see below).
  depth quarter(sim_grid(), ext_grid(), bed(0.25));
  quarter.update(0.5 * omega);
  EXPECT_EQ(quarter.tanh_mid, ext_grid(8.0).get_tanh_kh());
  // A second update replaces the profiles by those of its frequency.
  const vec first = d.weight_mid;
  d.update(0.5 * omega);
  depth once(sim_grid(), ext_grid(), bed());
  once.update(0.5 * omega);
  EXPECT_NE(d.weight_mid, first);
  EXPECT_EQ(d.weight_max, once.weight_max);
  EXPECT_EQ(d.weight_mid, once.weight_mid);
  EXPECT_EQ(d.weight_min, once.weight_min);
}

// The wavenumber of depth::omega_to_k satisfies the dispersion relation to
// the iteration's tolerance, from shallow to deep water.
TEST(DepthWavenumber, SatisfiesDispersionRelation) {
  for (const double g : {gravity, 1.62})
    for (const double omega : {0.02, 0.8, 5.0, 40.0})
      for (const double h : {0.05, 2.0, 60.0, 5000.0}) {
        const double k = depth::omega_to_k(omega, h, g);
        EXPECT_NEAR(g * k * std::tanh(k * h) / (omega * omega), 1.0, 2e-6) << g << " " << omega << " " << h;
      }
}

// A file the depth cannot use stops the run with lines naming it.
TEST_F(Depth, StopsOnFilesItCannotUse) {
  const auto build = [] { depth d(sim_grid(), ext_grid(), bed()); };
  const std::string unsorted = " Input to iunterpolation routine x_in is not sorted (should be strictly increasing).";
  const std::string outside = " Interpolation value is outside valid range. Extrapolation not supported.";
  const struct {
    const char* text;
    testing_support::error_report stop;
  } cases[] = {
      {"# only\n\n! comments\n", listing_stop({" The bathymetry file bathymetry.dat holds no data lines."})},
      {"0 10\n30 6\n30 5\n64 2\n",
       listing_stop({" x in the bathymetry file bathymetry.dat must increase strictly: line 3 has x = 30.0 after x = 30.0.",
                     unsorted})},
      {"0 10\n64 2\n40 3\n",
       listing_stop({" x in the bathymetry file bathymetry.dat must increase strictly: line 3 has x = 40.0 after x = 64.0.",
                     unsorted})},
      {"0.5 10\n70 2\n",
       listing_stop({" The bathymetry file bathymetry.dat covers x = 0.5 to 70.0 but the grid needs x = 0.0 to 63.0.",
                     outside})},
      // Covers the simulation grid (last point 62) but not the extended one.
      {"0 10\n62.5 2\n",
       listing_stop({" The bathymetry file bathymetry.dat covers x = 0.0 to 62.5 but the grid needs x = 0.0 to 63.0.",
                     outside})},
      {"0 10\n",
       listing_stop({" The bathymetry file bathymetry.dat covers x = 0.0 to 0.0 but the grid needs x = 0.0 to 63.0.",
                     outside})},
      {"0 10\n30 0\n64 2\n",
       listing_stop({" The bathymetry file bathymetry.dat gives the depth 0.0 m at x = 30.0; depths must be positive."})},
      {"0 -1\n64 2\n",
       listing_stop({" The bathymetry file bathymetry.dat gives the depth -1.0 m at x = 0.0; depths must be positive."})},
  };
  for (const auto& c : cases) {
    write(c.text);
    EXPECT_EQ(report_of(build), c.stop) << c.text;
  }
}

TEST_F(Depth, UnreadableLinesAreInputErrors) {
  const auto build = [] { depth d(sim_grid(), ext_grid(), bed()); };
  write("0 10\nthirty 6\n64 2\n");
  EXPECT_EQ(report_of(build), io_stop("read", "bathymetry.dat", "line 2: \"thirty\" is not a finite number"));
  write("0 10\n32 inf\n64 2\n");
  EXPECT_EQ(report_of(build), io_stop("read", "bathymetry.dat", "line 2: \"inf\" is not a finite number"));
  write("0 10\n32\n64 2\n");
  EXPECT_EQ(report_of(build),
            io_stop("read", "bathymetry.dat", "line 2: a data line needs two numbers, this one holds one"));
  EXPECT_EQ(report_of([] { depth d(sim_grid(), ext_grid(), {"missing.dat", 0.5}); }),
            io_stop("open", "missing.dat", io::system_error_text(ENOENT)));
}

// update needs three distinct reference depths (or a flat bed) and a
// positive frequency.
TEST_F(DepthUpdate, StopsWithoutThreeDistinctDepthsOrAFrequency) {
  for (const double alpha : {0.0, 1.0, 1.5, -0.2}) {
    depth d(sim_grid(), ext_grid(), bed(alpha));
    EXPECT_ERROR_STOP(d.update(omega), " Variable depth (vardepth = 2) needs alpha_depth strictly between 0 and 1, not " +
                                           io::format_free_real(alpha) + ".");
  }
  for (const double w : {0.0, -1.0}) {
    depth d(sim_grid(), ext_grid(), bed());
    EXPECT_ERROR_STOP(d.update(w),
                      " depth::update: the angular frequency must be positive, not " + io::format_free_real(w) + ".");
  }
}

// A flat bed is its own single reference depth, whatever ALPHA_DEPTH holds.
TEST_F(DepthUpdate, FlatBedPutsTheWholeWeightOnItsDepth) {
  write("0 5\n64 5\n");
  depth flat(sim_grid(), ext_grid(), bed(0.0));
  flat.update(omega);
  for (std::size_t i = 0; i < flat.weight_max.size(); ++i) {
    ASSERT_EQ(flat.weight_max[i], 1.0);
    ASSERT_EQ(flat.weight_mid[i], 0.0);
    ASSERT_EQ(flat.weight_min[i], 0.0);
  }
  for (std::size_t p = 1; p < flat.tanh_max.size(); ++p) {
    ASSERT_EQ(flat.tanh_max[p], std::tanh(5.0 * flat.k_abs_ext[p]));
    ASSERT_EQ(flat.tanh_min[p], flat.tanh_max[p]);
  }
}

// A dip of d metres in a bed of 10 m: linear down to 10 - d at x = 32 m
// from 28 m and back up at 36 m, so x = 29 m lies at 10 - d/4.
std::string dip_bed(double d) {
  char line[64];
  std::snprintf(line, sizeof line, "32 %.17g\n", 10.0 - d);
  return std::string("0 10\n28 10\n") + line + "36 10\n64 10\n";
}

// The weights where the depth is a quarter of the way down from the deepest
// to the shallowest of three equally spaced depths: the quadratic
// interpolation's, which the matching conditions tend to as the depths merge.
constexpr double quarter_max = 0.375, quarter_mid = 0.75, quarter_min = -0.125;

// A 6 s wave over a 10 m bed with a dip. A dip of up to 1 mm changes
// tanh(k h) by less than 1e-4, and the bed is flat for the blended operator:
// one depth, the bed's own 10 m, and its whole weight everywhere. A 1 cm dip
// is felt, and its weights are the ones the matching conditions give, which
// merging depths take towards the quadratic interpolation's (an iterate of
// the wavenumber within 1e-6 of the root gave 2.1, -2.7 and 1.6 there).
TEST_F(Depth, AlmostFlatBedIsFlatForTheBlendedOperator) {
  const double omega = 2.0 * pi / 6.0, g = gravity;
  const struct {
    double dip;
    bool flat;
  } cases[] = {{1e-7, true}, {1e-6, true}, {1e-5, true}, {1e-4, true}, {1e-3, true}, {1e-2, false}, {0.1, false}};
  for (const auto& c : cases) {
    write(dip_bed(c.dip));
    depth d(sim_grid(), ext_grid(), bed());
    ::testing::internal::CaptureStdout();
    d.update(omega);
    const std::string listing = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(d.flat, c.flat) << c.dip;
    if (c.flat) {
      EXPECT_EQ(d.flat_depth, 10.0) << c.dip;
      EXPECT_EQ(listing.rfind(" Info: the bathymetry is taken as flat at 10.0 m: its depths, " +
                                  io::format_free_real(10.0 - c.dip) + " to ",
                              0),
                0u)
          << listing;
      for (std::size_t i = 0; i < 64; ++i) {
        ASSERT_EQ(d.weight_max[i], 1.0);
        ASSERT_EQ(d.weight_mid[i] + d.weight_min[i], 0.0);
      }
      EXPECT_EQ(d.tanh_max, ext_grid(10.0).get_tanh_kh());
      EXPECT_EQ(d.tanh_min, d.tanh_max);
      EXPECT_EQ(d.tanh_over_k_mid, d.tanh_over_k_max);
      continue;
    }
    EXPECT_EQ(listing, "");
    // At x = 29 m; the weights differ from the interpolation's by the order
    // of the dip relative to the depth.
    const double tol = 0.1 * c.dip;
    EXPECT_NEAR(d.weight_max[29], quarter_max, tol) << c.dip;
    EXPECT_NEAR(d.weight_mid[29], quarter_mid, tol) << c.dip;
    EXPECT_NEAR(d.weight_min[29], quarter_min, tol) << c.dip;
    // Away from the dip the deepest depth alone, to rounding.
    EXPECT_NEAR(d.weight_max[10], 1.0, 1e-9) << c.dip;
    const double k = hosm_test::exact_k(omega, d.h_ext[29], g);
    const double t = d.weight_max[29] * std::tanh(k * 10.0) + d.weight_mid[29] * std::tanh(k * (10.0 - 0.5 * c.dip)) +
                     d.weight_min[29] * std::tanh(k * (10.0 - c.dip));
    EXPECT_NEAR(t / std::tanh(k * d.h_ext[29]), 1.0, 1e-8) << c.dip;
  }
}

// Waves too short for the bed's deep part: 2 s waves (k h = 10 at 10 m) over
// a bed from 10 m to 1 m barely tell 10 m from 5.5 m, and the weights that
// match them grow large with opposite signs (-3.4 and 4.4 at 4.7 m). Their
// blend of tanh(k h)/k is negative for the longer waves of the spectrum,
// which would grow without bound: the run stops at the first such point.
TEST_F(Depth, WeightsThatMakeWavesGrowStop) {
  write("0 10\n16 10\n48 1\n64 1\n");
  depth d(sim_grid(), ext_grid(), bed());
  const testing_support::error_report stop = report_of([&] { d.update(pi); });
  EXPECT_EQ(stop.status, 1);
  ASSERT_EQ(stop.lines.size(), 2u);
  EXPECT_EQ(stop.lines[0].to, message_line::destination::listing);
  EXPECT_EQ(stop.lines[0].text.rfind(" depth::update: at x = 35.0 m (depth 4.65625 m) the weights -3.4", 0), 0u)
      << stop.lines[0].text;
  EXPECT_EQ(stop.lines[1], listing_record("      the waves of omega = " + io::format_free_real(pi) +
                                          " hardly tell the reference depths apart there. Use a lower frequency or "
                                          "vardepth = 1."));
}

}  // namespace
