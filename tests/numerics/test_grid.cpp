/*
 * Builds grids from point counts, maximum wavenumbers, padding orders, gravity and depth, and
 * checks what they report against values computed in the tests. The first tests pin the scalar
 * sizes and spacings, the next the one-dimensional vectors, and the later ones the flattened
 * arrays made over the half plane (kx >= 0), the full plane and the quadrant. The layout test
 * takes the vectors as its reference, so it relies on the vector test for their signs and order.
 * The last tests cover the two wavenumber filters and the messages with which unusable filter
 * arguments stop the run.
 */
#include "numerics/grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "testing/run_error_checks.hpp"

namespace {

constexpr double pi = std::numbers::pi;

// The rows below fill this by position: first the constructor inputs, then the expected results
// from nx on, so the order of the fields matters.
struct grid_case {
  std::int64_t nx_in, ny_in;
  double kxmax_in, kymax_in;
  std::int64_t fx, fy;
  std::int64_t nx, ny;
  int ndim;
  double kxmax, kymax;  // expected after padding
};

// Point counts and maximum wavenumbers of padded grids, in one and two
// dimensions, for even and odd products n (f + 1). Whatever the padding, the
// extended grid keeps the wavenumber spacing and spans the same domain, so
// every mode of the simulation grid exists on it.
TEST(Grid, PaddingKeepsSpacingAndDomain) {
  // An order f of at least 1 gives n (f + 1) / 2 points, rounded down: 1024 with f = 3 gives 2048,
  // and 33 with f = 2 gives 99 / 2 = 49. Orders 0 and -1 leave the count as it was, where the
  // formula would give 512 and 0.
  const grid_case cases[] = {
      {1024, 1, 8.0, 8.0, 1, 1, 1024, 1, 1, 8.0, 0.0},
      {1024, 1, 8.0, 8.0, 3, 1, 2048, 1, 1, 16.0, 0.0},
      {1024, 1, 8.0, 8.0, 0, 0, 1024, 1, 1, 8.0, 0.0},
      {1024, 1, 8.0, 8.0, -1, -1, 1024, 1, 1, 8.0, 0.0},
      {64, 1, 0.3, 0.3, 4, 1, 160, 1, 1, 0.75, 0.0},
      {5, 1, 2.0, 2.0, 2, 1, 7, 1, 1, 2.0 * 7.0 / 5.0, 0.0},  // odd product: kmax = nx dkx / 2
      {256, 128, 1.0, 0.5, 3, 3, 512, 256, 2, 2.0, 1.0},
      {256, 128, 1.0, 0.5, 3, 1, 512, 128, 2, 2.0, 0.5},
      {33, 15, 1.0, 0.5, 2, 2, 49, 22, 2, 49.0 / 33.0, 0.5 * 22.0 / 15.0},
      {16, 1, 1.0, 1.0, 1, 3, 16, 2, 2, 1.0, 2.0},  // padded count 2 makes the grid two-dimensional
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx_in << "x" << c.ny_in << " f=" << c.fx << "," << c.fy);
    // Orders of 1 give n * 2 / 2 = n points, so this is the unpadded reference for the extended
    // grid.
    const grid sim(c.nx_in, c.ny_in, c.kxmax_in, c.kymax_in, 1, 1, 9.81, -1.0);
    const grid ext(c.nx_in, c.ny_in, c.kxmax_in, c.kymax_in, c.fx, c.fy, 9.81, -1.0);
    EXPECT_EQ(ext.nx, c.nx);
    EXPECT_EQ(ext.ny, c.ny);
    EXPECT_EQ(ext.ndim, c.ndim);
    EXPECT_EQ(ext.n, c.nx * c.ny);
    EXPECT_EQ(ext.nxh, c.nx / 2 + 1);
    EXPECT_EQ(ext.nx_even, c.nx % 2 == 0);
    EXPECT_NEAR(ext.kxmax, c.kxmax, 1e-14 * c.kxmax);
    // The spacing must agree to the last bit, so that modes of both grids have identical
    // wavenumbers. The padded maxima get a relative tolerance because they may carry rounding, as
    // in 2.0 * 7 / 5.
    EXPECT_EQ(ext.dkx, sim.dkx);
    EXPECT_EQ(ext.dkx, 2.0 * c.kxmax_in / static_cast<double>(c.nx_in));
    EXPECT_NEAR(ext.dx, pi / ext.kxmax, 1e-15 * ext.dx);
    EXPECT_NEAR(ext.lx, sim.lx, 1e-13 * sim.lx);
    EXPECT_NEAR(ext.lx, 2.0 * pi / ext.dkx, 1e-13 * sim.lx);
    if (c.ndim == 2) {
      EXPECT_NEAR(ext.kymax, c.kymax, 1e-14 * c.kymax);
      EXPECT_EQ(ext.dky, 2.0 * c.kymax_in / static_cast<double>(c.ny_in));
      EXPECT_EQ(ext.nyh, c.ny / 2 + 1);
      EXPECT_EQ(ext.ny_even, c.ny % 2 == 0);
      EXPECT_NEAR(ext.dy, pi / ext.kymax, 1e-15 * ext.dy);
      EXPECT_NEAR(ext.ly, 2.0 * pi / ext.dky, 1e-13 * ext.ly);
    } else {
      // In one dimension kymax_in has no effect: the y spacings are 1, not 0, while the maximum
      // wavenumber and the length in y are 0.
      EXPECT_EQ(ext.nyh, 1);
      EXPECT_EQ(ext.dky, 1.0);
      EXPECT_EQ(ext.dy, 1.0);
      EXPECT_EQ(ext.kymax, 0.0);
      EXPECT_EQ(ext.ly, 0.0);
      EXPECT_FALSE(ext.ny_even);
    }
  }
}

// dkx = 2 * 8 / 1024 = 1/64 is exact in binary, and lx = 2 pi / dkx = 128 pi. Order 3 doubles the
// points and halves dx, which leaves lx unchanged.
TEST(Grid, OneDimensionalReferenceValues) {
  const grid g(1024, 1, 8.0, 8.0, 1, 1, 9.81, 20.0);
  EXPECT_EQ(g.dkx, 0.015625);
  EXPECT_EQ(g.dx, pi / 8.0);
  EXPECT_NEAR(g.lx, 128.0 * pi, 1e-12);
  EXPECT_EQ(g.nxh, 513);
  EXPECT_EQ(g.g, 9.81);
  EXPECT_EQ(g.h, 20.0);
  const grid e(1024, 1, 8.0, 8.0, 3, 1, 9.81, 20.0);
  EXPECT_EQ(e.dx, pi / 16.0);
  EXPECT_EQ(e.lx, g.lx);
}

// With an even count the Nyquist mode is stored as negative in the full vector and as positive in
// the half vector: four points give -2d in the one and +2d in the other. An odd count has no such
// mode.
TEST(Grid, WavenumberVectorsInFftOrder) {
  const double d = 0.5;  // dkx = 2 kxmax / nx
  const grid even(4, 1, 1.0, 1.0, 1, 1, 9.81, -1.0);
  const grid odd(5, 1, 1.25, 1.0, 1, 1, 9.81, -1.0);
  EXPECT_EQ(even.get_kx_vector_full(), (std::vector<double>{0, d, -2 * d, -d}));
  EXPECT_EQ(odd.get_kx_vector_full(), (std::vector<double>{0, d, 2 * d, -2 * d, -d}));
  EXPECT_EQ(even.get_kx_vector(), (std::vector<double>{0, d, 2 * d}));
  EXPECT_EQ(odd.get_kx_vector(), (std::vector<double>{0, d, 2 * d}));
  // One dimension: the y vectors hold the single value 0.
  EXPECT_EQ(even.get_ky_vector(), std::vector<double>{0.0});
  EXPECT_EQ(even.get_ky_vector_half(), std::vector<double>{0.0});
  EXPECT_EQ(even.get_y_vector(), std::vector<double>{0.0});
  const grid two(4, 6, 1.0, 3.0, 1, 1, 9.81, -1.0);  // dky = 1
  EXPECT_EQ(two.get_ky_vector(), (std::vector<double>{0, 1, 2, -3, -2, -1}));
  EXPECT_EQ(two.get_ky_vector_half(), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(two.get_x_vector(), (std::vector<double>{0, pi, 2 * pi, 3 * pi}));
  const double dy = pi / 3;
  EXPECT_EQ(two.get_y_vector(), (std::vector<double>{0, dy, 2 * dy, 3 * dy, 4 * dy, 5 * dy}));
}

// Every array of the half, full and quadrant shapes holds, at (i, j) with i
// fastest, the value of its vectors at i and j.
TEST(Grid, ArraysAreLaidOutXFastest) {
  // One grid has odd nx and even ny, the other the reverse, so both parities are covered in each
  // direction.
  for (const grid& g : {grid(5, 4, 1.0, 1.0, 1, 1, 9.81, -1.0), grid(6, 7, 1.0, 2.0, 1, 1, 9.81, -1.0)}) {
    const auto kxv = g.get_kx_vector(), kyv = g.get_ky_vector(), kxf = g.get_kx_vector_full();
    const auto kyh = g.get_ky_vector_half(), xv = g.get_x_vector(), yv = g.get_y_vector();
    const auto kx = g.get_kx(), ky = g.get_ky(), kxF = g.get_kx_full(), kyF = g.get_ky_full();
    const auto kxq = g.get_kx_quadrant(), kyq = g.get_ky_quadrant(), x = g.get_x(), y = g.get_y();
    const auto k = g.get_k(), kF = g.get_k_full();
    ASSERT_EQ(kx.size(), static_cast<std::size_t>(g.nxh * g.ny));
    ASSERT_EQ(kxF.size(), static_cast<std::size_t>(g.n));
    ASSERT_EQ(kxq.size(), static_cast<std::size_t>(g.nxh * g.nyh));
    for (std::int64_t j = 0; j < g.ny; ++j) {
      for (std::int64_t i = 0; i < g.nxh; ++i) {
        // Rows of the half plane are nxh long; those of the full plane below are nx long.
        const auto at = static_cast<std::size_t>(i + j * g.nxh);
        EXPECT_EQ(kx[at], kxv[i]);
        EXPECT_EQ(ky[at], kyv[j]);
        EXPECT_DOUBLE_EQ(k[at], std::hypot(kxv[i], kyv[j]));
        if (j < g.nyh) {
          const auto q = static_cast<std::size_t>(i + j * g.nxh);
          EXPECT_EQ(kxq[q], kxv[i]);
          // Compared with the half vector, because for even ny the last quadrant row is the
          // positive Nyquist wavenumber, while the half-plane array holds it as negative.
          EXPECT_EQ(kyq[q], kyh[j]);
        }
      }
      for (std::int64_t i = 0; i < g.nx; ++i) {
        const auto at = static_cast<std::size_t>(i + j * g.nx);
        EXPECT_EQ(kxF[at], kxf[i]);
        EXPECT_EQ(kyF[at], kyv[j]);
        EXPECT_DOUBLE_EQ(kF[at], std::hypot(kxf[i], kyv[j]));
        EXPECT_EQ(x[at], xv[i]);
        EXPECT_EQ(y[at], yv[j]);
      }
    }
  }
}

// omega^2 = g k tanh(kh) in finite depth and g k in deep water; the canonical
// weights are sqrt(omega/2g) and sqrt(g/2omega), whose product is 1/2 for
// every k > 0, and both vanish at the mean mode k = 0.
TEST(Grid, DispersionAndCanonicalWeights) {
  const double g0 = 9.81;
  // Depths of zero and below both mean deep water, where tanh(kh) is replaced by 1 and sech(kh) by
  // 0.
  for (double h : {-1.0, 0.0, 3.0, 40.0}) {
    SCOPED_TRACE(h);
    const grid g(16, 6, 0.4, 0.3, 1, 1, g0, h);
    const auto k = g.get_k(), t = g.get_tanh_kh(), w = g.get_omega(), s = g.get_sech_kh();
    const auto wp = g.get_sqrt_omega_2g(), we = g.get_sqrt_2g_omega();
    for (std::size_t i = 0; i < k.size(); ++i) {
      const double tanh_kh = h > 0 ? std::tanh(k[i] * h) : 1.0;
      EXPECT_DOUBLE_EQ(t[i], tanh_kh);
      EXPECT_EQ(s[i], h > 0 ? 1.0 / std::cosh(k[i] * h) : 0.0);
      // The tolerance scales with k, so at k = 0 it is zero and omega must vanish exactly.
      EXPECT_NEAR(w[i] * w[i], g0 * k[i] * tanh_kh, 1e-14 * g0 * k[i]);
      EXPECT_NEAR(wp[i] * wp[i], w[i] / (2 * g0), 1e-15);
      if (k[i] * tanh_kh > 0) {
        // The product 1/2 fixes the second weight as sqrt(g / (2 omega)); sqrt(2g / omega) would
        // give 1.
        EXPECT_NEAR(wp[i] * we[i], 0.5, 1e-15);
      } else {
        EXPECT_EQ(we[i], 0.0);
        EXPECT_EQ(wp[i], 0.0);
        EXPECT_EQ(w[i], 0.0);
      }
    }
    // In deep water tanh stays 1 even at the mean mode, so omega vanishes there through the factor
    // k alone.
    EXPECT_EQ(t[0], h > 0 ? 0.0 : 1.0);  // k = 0
  }
}

// The full-plane arrays equal the half-plane ones at the same wavenumber,
// and are even in kx.
TEST(Grid, FullPlaneMatchesHalfPlane) {
  const grid g(8, 5, 0.4, 0.3, 1, 1, 9.81, 12.0);
  const auto k = g.get_k(), t = g.get_tanh_kh(), w = g.get_omega();
  const auto wp = g.get_sqrt_omega_2g(), we = g.get_sqrt_2g_omega();
  const auto kF = g.get_k_full(), tF = g.get_tanh_kh_full(), wF = g.get_omega_full();
  const auto wpF = g.get_sqrt_omega_2g_full(), weF = g.get_sqrt_2g_omega_full();
  for (std::int64_t j = 0; j < g.ny; ++j) {
    for (std::int64_t i = 0; i < g.nx; ++i) {
      // With nx = 8 and nxh = 5, columns 5, 6 and 7 hold kx = -3, -2 and -1 times dkx and map to
      // columns 3, 2 and 1. The Nyquist column 4 maps to itself.
      const std::int64_t ih = i < g.nxh ? i : g.nx - i;  // column of |kx|
      const auto f = static_cast<std::size_t>(i + j * g.nx), h = static_cast<std::size_t>(ih + j * g.nxh);
      EXPECT_EQ(kF[f], k[h]);
      EXPECT_EQ(tF[f], t[h]);
      EXPECT_EQ(wF[f], w[h]);
      EXPECT_EQ(wpF[f], wp[h]);
      EXPECT_EQ(weF[f], we[h]);
    }
  }
}

TEST(Grid, SharpFilterKeepsTheEllipse) {
  // One dimension, nx = 16, dkx = 1: Nyquist kx = 8.
  const grid g1(16, 1, 8.0, 8.0, 1, 1, 9.81, -1.0);
  std::vector<double> all(9, 1.0);
  EXPECT_EQ(g1.get_kxky_filter(1, 1.0), all);  // the Nyquist mode lies on the ellipse and passes
  // The second argument scales the maximum wavenumber: 0.5 * 8 puts the cutoff at 4, and the mode
  // on it still passes.
  EXPECT_EQ(g1.get_kxky_filter(1, 0.5), (std::vector<double>{1, 1, 1, 1, 1, 0, 0, 0, 0}));
  // Two dimensions: kx/kxc)^2 + (ky/kyc)^2 <= 1 with kxc = 4, kyc = 2.
  const grid g2(16, 8, 8.0, 4.0, 1, 1, 9.81, -1.0);
  const auto f = g2.get_kxky_filter(1, 0.5);
  const auto kx = g2.get_kx(), ky = g2.get_ky();
  for (std::size_t i = 0; i < f.size(); ++i) {
    const double s = (kx[i] / 4) * (kx[i] / 4) + (ky[i] / 2) * (ky[i] / 2);
    EXPECT_EQ(f[i], s <= 1.0 ? 1.0 : 0.0) << kx[i] << " " << ky[i];
  }
  // Rows have nxh = 9 entries, so index 2 * 9 is (0, 2). One step further, at (1, 2), the sum is
  // 1/16 + 1 and the mode is removed.
  EXPECT_EQ(f[4], 1.0);                 // (4, 0) on the ellipse
  EXPECT_EQ(f[static_cast<std::size_t>(2 * 9)], 1.0);  // (0, 2) on the ellipse
  EXPECT_EQ(f[static_cast<std::size_t>(1 + 2 * 9)], 0.0);
}

TEST(Grid, SmoothFilterDecaysExponentially) {
  const grid g(64, 1, 32.0, 1.0, 1, 1, 9.81, -1.0);  // dkx = 1
  // The filter is exp(-V) with V = (k / (beta1 kp))^beta2, the last three arguments being kp,
  // beta1 and beta2, and it is set to zero where V exceeds 30. This kind works without the cutoff
  // fraction.
  const auto f = g.get_kxky_filter(2, std::nullopt, 1.0, 1.0, 1.0);  // V = k
  EXPECT_EQ(f[0], 1.0);
  EXPECT_EQ(f[5], std::exp(-5.0));
  EXPECT_EQ(f[30], std::exp(-30.0));  // V exactly 30 still passes
  EXPECT_EQ(f[31], 0.0);
  // Here beta1 kp = 16, so k = 16 gives exp(-1), k = 8 gives V = 2^-30, which is nearly no
  // damping, and k = 32 gives V = 2^30, far past the cut.
  const auto sharp = g.get_kxky_filter(2, 0.9, 2.0, 8.0, 30.0);  // V = (k/16)^30
  EXPECT_NEAR(sharp[16], std::exp(-1.0), 1e-15);
  EXPECT_NEAR(sharp[8], 1.0, 1e-8);
  EXPECT_EQ(sharp[32], 0.0);
}

TEST(Grid, FilterRefusesMissingOrUnusableArguments) {
  const grid g(16, 1, 8.0, 8.0, 1, 1, 9.81, -1.0);
  EXPECT_ERROR_STOP(g.get_kxky_filter(0, 0.9, 1.0, 1.0, 1.0), " :Illegal value of breaking in grid::get_kxky_filter.");
  // The kind is judged before the missing arguments: 3 is reported as illegal although no other
  // argument is given.
  EXPECT_ERROR_STOP(g.get_kxky_filter(3), " :Illegal value of breaking in grid::get_kxky_filter.");
  EXPECT_ERROR_STOP(g.get_kxky_filter(1), " : Missing input arguments in grid::get_kxky_filter.");
  EXPECT_ERROR_STOP(g.get_kxky_filter(2, 0.9, 1.0, 8.0), " : Missing input arguments in grid::get_kxky_filter.");
  EXPECT_ERROR_STOP(g.get_kxky_filter(1, 0.0), " : Illegal value of fc in grid::get_kxky_filter: 0.0 (must be positive).");
  EXPECT_ERROR_STOP(g.get_kxky_filter(2, 0.9, -1.0, 8.0, 30.0),
                    " : Illegal value of kp in grid::get_kxky_filter: -1.0 (must be positive).");
  EXPECT_ERROR_STOP(g.get_kxky_filter(2, 0.9, 1.0, 0.0, 30.0),
                    " : Illegal value of beta1 in grid::get_kxky_filter: 0.0 (must be positive).");
  // NaN must be refused too, which a test for x <= 0 would miss, since comparisons with NaN are
  // false.
  EXPECT_ERROR_STOP(g.get_kxky_filter(2, 0.9, 1.0, 8.0, std::nan("")),
                    " : Illegal value of beta2 in grid::get_kxky_filter: nan (must be positive).");
}

}  // namespace
