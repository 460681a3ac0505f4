/*
 * Checks linear interpolation on tables in one and two dimensions, using functions it must
 * reproduce, then points beyond the table and tables out of order. interp1 and interp2 stop with
 * an error for a point outside the data, interp1_extrapolate carries the end segments on, and
 * find_interval answers -1. No state is shared between the tests.
 */
#include "numerics/interpolation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/run_error_checks.hpp"

namespace {

using vec = std::vector<double>;

// Linear interpolation reproduces polynomials of degree one exactly (to
// rounding) on unevenly spaced data, at the end points too.
TEST(Interpolation, ExactOnLinearFunctions) {
  const vec x = {-2.0, -1.5, 0.0, 0.1, 2.0, 7.5};
  vec y;
  for (double v : x) y.push_back(3.0 * v - 2.0);
  const vec at = {-2.0, -1.75, -1.5, 0.05, 1.0, 3.3, 7.5};
  const auto r = interp1(x, y, at);
  ASSERT_EQ(r.size(), at.size());
  for (std::size_t k = 0; k < at.size(); ++k) EXPECT_NEAR(r[k], 3.0 * at[k] - 2.0, 1e-14) << at[k];
  EXPECT_EQ(r.back(), y.back());  // the last abscissa uses the last interval with t = 1
  EXPECT_TRUE(interp1(x, y, vec{}).empty());
}

// Bilinear interpolation reproduces a + b x + c y + d x y exactly.
TEST(Interpolation, BilinearExactOnBilinearFunctions) {
  const vec xs = {0.0, 0.5, 2.0, 3.0}, ys = {-1.0, 0.0, 4.0};
  const auto f = [](double x, double y) { return 1.5 - 2.0 * x + 0.25 * y + 0.75 * x * y; };
  vec z;
  for (double y : ys)
    for (double x : xs) z.push_back(f(x, y));  // x fastest
  // The upper edges x = 3 and y = 4 begin no cell, so the last cell has to serve them.
  const vec px = {0.0, 0.2, 1.0, 2.0, 3.0, 2.9}, py = {-1.0, 3.0, -0.5, 4.0, 0.0, 4.0};
  const auto r = interp2(xs, ys, z, px, py);
  for (std::size_t k = 0; k < px.size(); ++k) EXPECT_NEAR(r[k], f(px[k], py[k]), 1e-14) << k;

  const vec unit = {0.0, 1.0};
  // With x fastest the rows are {0, 1} at y = 0 and {2, 3} at y = 1, so (0.5, 1) gives 2.5; with y
  // fastest it would give 2.
  const auto s = interp2(unit, unit, vec{0.0, 1.0, 2.0, 3.0}, vec{0.5, 0.5}, vec{0.5, 1.0});
  EXPECT_EQ(s, (vec{1.5, 2.5}));
}

TEST(Interpolation, ExtrapolationContinuesTheEndSegments) {
  vec yi(4);
  interp1_extrapolate(vec{0.0, 1.0}, vec{0.0, 2.0}, vec{-1.0, 2.0, 0.25, 1.0}, yi);
  EXPECT_EQ(yi, (vec{-2.0, 4.0, 0.5, 2.0}));
  // The end slopes are -1 and 2, hence 1 + 1 = 2 at x = -1 and 4 + 2 * 2 = 8 at x = 5. The
  // assignment in the argument gives yi one element per point before the call writes to it.
  interp1_extrapolate(vec{0.0, 1.0, 3.0}, vec{1.0, 0.0, 4.0}, vec{-1.0, 2.0, 5.0}, yi = vec(3));
  EXPECT_EQ(yi, (vec{2.0, 2.0, 8.0}));
  // A single point has no slope, so its value holds on both sides.
  interp1_extrapolate(vec{5.0}, vec{7.0}, vec{-1.0, 9.0}, yi = vec(2));
  EXPECT_EQ(yi, (vec{7.0, 7.0}));
  // Abscissae that fold back: the first bracketing segment, searched upwards, wins.
  interp1_extrapolate(vec{0.0, 2.0, 1.0, 3.0}, vec{0.0, 2.0, 0.0, 2.0}, vec{1.5}, yi = vec{9.0});
  // 1.5 lies in all three segments, which would give 1.5, 1 and 0.5 in turn, so the value shows
  // which one was used.
  EXPECT_EQ(yi, (vec{1.5}));
}

// An inner abscissa belongs to the interval it starts, so 2.0 gives 2; the last one starts none
// and falls to the interval before it, so 3.0 gives 2 as well.
TEST(Interpolation, FindInterval) {
  const vec x = {0.0, 1.0, 2.0, 3.0};
  EXPECT_EQ(find_interval(x, 0.0), 0);
  EXPECT_EQ(find_interval(x, 1.5), 1);
  EXPECT_EQ(find_interval(x, 2.0), 2);
  EXPECT_EQ(find_interval(x, 3.0), 2);
  EXPECT_EQ(find_interval(x, 3.5), -1);
  EXPECT_EQ(find_interval(x, -0.1), -1);
  EXPECT_EQ(find_interval(vec{}, 0.0), -1);
}

TEST(Interpolation, RefusesUnsortedDataAndExtrapolation) {
  // z holds 4 x 4 values, so its size fits both axes and only the order or the point can cause the
  // stop.
  const vec x = {0.0, 1.0, 1.0, 2.0}, y = {0.0, 1.0, 2.0, 3.0}, z(16, 0.0);
  const vec ok = {0.0, 1.0, 2.0, 3.0};
  // The order is tested before any point, even one far from the equal pair.
  EXPECT_ERROR_STOP(interp1(x, y, vec{0.1}),
                    " Input to iunterpolation routine x_in is not sorted (should be strictly increasing).");
  EXPECT_ERROR_STOP(interp1(ok, y, vec{1.0, 3.5}),
                    " Interpolation value is outside valid range. Extrapolation not supported.");
  // The lower bound has no slack: even a tiny negative value is outside.
  EXPECT_ERROR_STOP(interp1(ok, y, vec{-1e-300}),
                    " Interpolation value is outside valid range. Extrapolation not supported.");
  EXPECT_ERROR_STOP(interp2(x, ok, z, vec{0.5}, vec{0.5}),
                    " Input to interpolation routine x_in is not sorted (should be strictly increasing).");
  EXPECT_ERROR_STOP(interp2(ok, vec{0.0, 2.0, 1.0, 3.0}, z, vec{0.5}, vec{0.5}),
                    " Input to interpolation routine y_in is not sorted (should be strictly increasing).");
  // Both coordinates are outside here; x is the one reported.
  EXPECT_ERROR_STOP(interp2(ok, ok, z, vec{4.0}, vec{9.0}),
                    " range = [ 0.0 3.0], value = 4.0",
                    " Interpolation value is outside valid range of x_in. Extrapolation not supported.");
  EXPECT_ERROR_STOP(interp2(ok, ok, z, vec{1.0}, vec{-2.0}),
                    " range = [ 0.0 3.0], value = -2.0",
                    " Interpolation value is outside valid range of y_in. Extrapolation not supported.");
  EXPECT_ERROR_STOP(interp1(vec{1.0}, vec{1.0}, vec{1.0}),
                    " interp1: the data need at least two points and as many values as abscissae.");
}

}  // namespace
