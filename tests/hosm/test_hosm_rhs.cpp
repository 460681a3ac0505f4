// The HOSM right-hand side against exact spectral references: the order-2
// and order-3 terms of a few modes, alias-free padding, mass conservation,
// the series at high orders, the linear limit, the start-up ramp, and the
// 2-D core on waves along x.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

#include "hosm/hosm_rhs.hpp"
#include "hosm_fixture.hpp"
#include "numerics/complex.hpp"
#include "state/config.hpp"

using namespace hosm_test;

namespace {

struct rhs_result {
  std::vector<double> eta_t, psi_t;
};

rhs_result evaluate(const periodic_grid& g, int M, const std::vector<double>& eta,
                    const std::vector<double>& psi, double t = 0.0, const hosm_rhs_settings& settings = {}) {
  fft_layer layer = g.layer();
  hosm_rhs f = g.make_rhs(layer, M, settings);
  rhs_result r{std::vector<double>(eta.size()), std::vector<double>(eta.size())};
  f.rhs(t, eta, psi, r.eta_t, r.psi_t, M);
  return r;
}

// A random sea of the modes 1..kmax (and |ky| <= kymax), amplitude of the
// slope about eps, with psi of the linear free wave.
struct random_sea {
  sparse_field eta, psi;
};
random_sea make_random_sea(const periodic_grid& g, int kmax, int kymax, double eps, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
  random_sea s;
  int count = 0;
  for (int j = -kymax; j <= kymax; ++j)
    for (int i = (j > 0 ? 0 : 1); i <= kmax; ++i) ++count;
  for (int j = -kymax; j <= kymax; ++j)
    for (int i = (j > 0 ? 0 : 1); i <= kmax; ++i) {
      const double k = std::hypot(i * g.dkx, j * g.dky);
      const double a = eps / k / std::sqrt(double(count));
      const double th = phase(rng);
      s.eta += sparse_field::cosine(i, j, a, th);
      s.psi += sparse_field::sine(i, j, a * g.omega(k) / k / g.tanh_kh(k), th);
    }
  return s;
}

class config_guard : public ::testing::Test {
 protected:
  void SetUp() override { reset_config(); }
  void TearDown() override { reset_config(); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Order-2 and order-3 terms of a two- or three-mode state.

struct closed_form_case {
  const char* name;
  int M;
  int ny;
  double h;
  friend std::ostream& operator<<(std::ostream& os, const closed_form_case& c) { return os << c.name; }
};

class HosmClosedForm : public config_guard, public ::testing::WithParamInterface<closed_form_case> {};

TEST_P(HosmClosedForm, MatchesTheExactTermsOfFewModes) {
  const closed_form_case c = GetParam();
  periodic_grid g;
  g.nx = 32;
  g.ny = c.ny;
  g.dkx = 0.05;
  g.dky = 0.08;
  g.h = c.h;
  g.fx = c.M;
  g.fy = c.ny > 1 ? c.M : 1;
  // Modes whose products up to order M stay below the simulation grid's
  // Nyquist wavenumber (16 in x, 4 in y).
  sparse_field eta = sparse_field::cosine(2, 0, 0.30) + sparse_field::cosine(5, 0, 0.12, 0.7);
  sparse_field psi = sparse_field::sine(2, 0, 1.10, 0.2) + sparse_field::cosine(3, 0, 0.45, -1.1);
  if (c.ny > 1) {
    eta += sparse_field::cosine(1, 1, 0.2, 0.3);
    psi += sparse_field::sine(2, -1, 0.6, 0.4);
  }
  const exact_terms ref = hosm_terms(eta, psi, c.M, g);
  const auto [ex, ey] = ref.eta_t.extent();
  ASSERT_LT(ex, g.nx / 2);
  ASSERT_LT(ey, std::max(1, g.ny / 2));

  const rhs_result r = evaluate(g, c.M, eta.sample(g), psi.sample(g));
  const std::vector<double> eta_t = ref.eta_t.sample(g), psi_t = ref.psi_t.sample(g);
  // Rounding of transforms of fields of order one.
  EXPECT_LT(max_abs_diff(r.eta_t, eta_t), 1e-14 * std::max(1.0, max_abs(eta_t)));
  EXPECT_LT(max_abs_diff(r.psi_t, psi_t), 1e-14 * std::max(1.0, max_abs(psi_t)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HosmClosedForm,
    ::testing::Values(closed_form_case{"M2_deep_1d", 2, 1, -1.0}, closed_form_case{"M2_finite_1d", 2, 1, 12.0},
                      closed_form_case{"M3_deep_1d", 3, 1, -1.0}, closed_form_case{"M3_finite_1d", 3, 1, 9.0},
                      closed_form_case{"M2_deep_2d", 2, 8, -1.0}, closed_form_case{"M3_finite_2d", 3, 8, 15.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Padding: products are alias-free with a factor of M or more.

struct padding_case {
  int M;
  int ny;
  friend std::ostream& operator<<(std::ostream& os, const padding_case& c) {
    return os << "M = " << c.M << ", ny = " << c.ny;
  }
};
class HosmPadding : public config_guard, public ::testing::WithParamInterface<padding_case> {};

TEST_P(HosmPadding, FactorMIsAliasFreeAndMMinusOneIsNot) {
  const padding_case c = GetParam();
  periodic_grid g;
  g.nx = 32;
  g.ny = c.ny;
  g.dkx = 0.1;
  g.dky = 0.1;
  // Every mode below the Nyquist wavenumbers, so nothing sits on it.
  const random_sea sea = make_random_sea(g, 15, c.ny > 1 ? 3 : 0, 0.25, 7);
  const std::vector<double> eta = sea.eta.sample(g), psi = sea.psi.sample(g);
  auto with_factor = [&](int f) {
    periodic_grid p = g;
    p.fx = f;
    p.fy = c.ny > 1 ? f : 1;
    return evaluate(p, c.M, eta, psi);
  };
  const rhs_result at_m = with_factor(c.M), above = with_factor(c.M + 2), below = with_factor(c.M - 1);
  const double scale = max_abs(at_m.eta_t);
  EXPECT_LT(max_abs_diff(at_m.eta_t, above.eta_t), 1e-14 * scale);
  EXPECT_LT(max_abs_diff(at_m.psi_t, above.psi_t), 1e-14 * max_abs(at_m.psi_t));
  // Too little padding folds product modes back onto the grid's own.
  EXPECT_GT(max_abs_diff(at_m.eta_t, below.eta_t), 1e-6 * scale);
}

INSTANTIATE_TEST_SUITE_P(Cases, HosmPadding,
                         ::testing::Values(padding_case{3, 1}, padding_case{4, 1}, padding_case{5, 1},
                                           padding_case{3, 8}, padding_case{4, 8}));

// ---------------------------------------------------------------------------
// Mass: the mean of d eta/dt vanishes at every order.

TEST_F(config_guard, MeanOfEtaTendencyVanishesForEveryOrder) {
  for (int ny : {1, 8}) {
    periodic_grid g;
    g.nx = 48;
    g.ny = ny;
    g.dkx = 0.1;
    g.dky = 0.15;
    g.h = ny > 1 ? 20.0 : -1.0;
    const random_sea sea = make_random_sea(g, 12, ny > 1 ? 2 : 0, 0.3, 11);
    const std::vector<double> eta = sea.eta.sample(g), psi = sea.psi.sample(g);
    for (int M = 2; M <= 6; ++M) {
      g.fx = M;
      g.fy = ny > 1 ? M : 1;
      const rhs_result r = evaluate(g, M, eta, psi);
      double mean = 0.0;
      for (double v : r.eta_t) mean += v;
      mean /= double(r.eta_t.size());
      EXPECT_LT(std::fabs(mean), 1e-15 * max_abs(r.eta_t)) << "M = " << M << ", ny = " << ny;
    }
  }
}

// ---------------------------------------------------------------------------
// Orders past the ones the loops are compiled for (up to 8) continue the
// perturbation series: each order changes the tendencies by less than the
// order before it did, by about the slope.

TEST_F(config_guard, HighOrdersContinueTheSeries) {
  // Deep water in one dimension, finite depth in two.
  for (const auto& [ny, h] : {std::pair{1, -1.0}, std::pair{8, 25.0}}) {
    periodic_grid g;
    g.nx = 32;
    g.ny = ny;
    g.dkx = g.dky = 0.1;
    g.h = h;
    const random_sea sea = make_random_sea(g, 6, ny > 1 ? 2 : 0, 0.15, 5);
    const std::vector<double> eta = sea.eta.sample(g), psi = sea.psi.sample(g);
    std::vector<rhs_result> r;
    for (int M = 6; M <= 11; ++M) {
      g.fx = g.fy = M;  // alias-free at every order
      r.push_back(evaluate(g, M, eta, psi));
    }
    for (std::size_t j = 2; j < r.size(); ++j) {
      SCOPED_TRACE("M = " + std::to_string(j + 6) + ", ny = " + std::to_string(ny));
      EXPECT_LT(max_abs_diff(r[j].eta_t, r[j - 1].eta_t),
                0.5 * max_abs_diff(r[j - 1].eta_t, r[j - 2].eta_t));
      EXPECT_LT(max_abs_diff(r[j].psi_t, r[j - 1].psi_t),
                0.5 * max_abs_diff(r[j - 1].psi_t, r[j - 2].psi_t));
    }
  }
}

// ---------------------------------------------------------------------------
// The linear limit and the vertical-velocity recursion's special states.

// The restoring term -g eta takes the grid's gravity, as the grid's
// dispersion relation does; at higher orders the gravity enters through that
// term alone.
TEST_F(config_guard, OrderOneIsTheLinearFreeSurface) {
  periodic_grid g;
  g.nx = 24;
  g.h = 3.0;
  g.fx = 1;
  const sparse_field eta = sparse_field::cosine(3, 0, 0.4, 0.2), psi = sparse_field::sine(5, 0, 0.7);
  for (const double gravity : {9.8100004196167, 1.62, 24.79}) {
    g.g = gravity;
    const rhs_result r = evaluate(g, 1, eta.sample(g), psi.sample(g));
    EXPECT_LT(max_abs_diff(r.eta_t, psi.dz(1, g).sample(g)), 1e-14) << "g = " << gravity;
    EXPECT_LT(max_abs_diff(r.psi_t, (eta * -g.g).sample(g)), 1e-14) << "g = " << gravity;
  }
  g.fx = 3;
  const std::vector<double> e = eta.sample(g), p = psi.sample(g);
  g.g = 9.8100004196167;
  const rhs_result earth = evaluate(g, 3, e, p);
  g.g = 1.62;
  const rhs_result moon = evaluate(g, 3, e, p);
  EXPECT_EQ(moon.eta_t, earth.eta_t);
  for (std::size_t i = 0; i < e.size(); ++i)
    EXPECT_NEAR(moon.psi_t[i] - earth.psi_t[i], (9.8100004196167 - 1.62) * e[i], 1e-14) << i;
}

TEST_F(config_guard, VerticalVelocityOfSpecialStates) {
  periodic_grid g;
  g.nx = 32;
  g.ny = 4;
  g.dky = 0.5;
  g.fx = 4;
  g.fy = 4;
  const int M = 4;
  fft_layer layer = g.layer();
  hosm_rhs f = g.make_rhs(layer, M);
  const periodic_grid ext = g.extended();
  const std::size_t n_ext = std::size_t(ext.nx) * ext.ny;
  const sparse_field psi = sparse_field::sine(3, 1, 0.8) + sparse_field::cosine(1, 0, 0.3);

  // The padded spectrum of psi on the extended grid.
  std::vector<complex> psih(f.ext_half_size());
  f.transforms().forward_ext(psi.sample(ext), psih);

  std::vector<double> w(std::size_t(M) * n_ext);
  // A flat surface: only the linear vertical velocity.
  const std::vector<double> flat(n_ext, 0.0);
  f.vertical_velocity(flat, psih, M, w);
  const std::vector<double> w1 = psi.dz(1, ext).sample(ext);
  for (std::size_t i = 0; i < n_ext; ++i) ASSERT_NEAR(w[i], w1[i], 1e-14 * 10 * max_abs(w1));
  for (std::size_t i = n_ext; i < w.size(); ++i) ASSERT_EQ(w[i], 0.0);

  // A potential that holds only the mean: no velocity at any order.
  std::vector<complex> mean_only(f.ext_half_size(), complex(0.0, 0.0));
  mean_only[0] = 2.5;
  const std::vector<double> eta_ext = (sparse_field::cosine(2, 0, 0.2)).sample(ext);
  f.vertical_velocity(eta_ext, mean_only, M, w);
  for (double v : w) ASSERT_EQ(v, 0.0);
}

// ---------------------------------------------------------------------------
// The start-up ramp: |t| against TA, exponent NA.

TEST(HosmRamp, FactorTable) {
  struct row {
    double t, ta;
    int na;
    double expected;
  };
  const double e1 = 1.0 - std::exp(-1.0);
  const row rows[] = {
      {0.0, 0.0, 4, 1.0},                                    // default TA: no ramp
      {5.0, 0.0, 4, 1.0},
      {0.0, 10.0, 4, 0.0},                                   // at t = 0 the nonlinear terms are off
      {5.0, 10.0, 4, 1.0 - std::exp(-0.0625)},
      {std::nextafter(10.0, 0.0), 10.0, 4, e1},              // just below TA
      {10.0, 10.0, 4, 1.0},                                  // at and after TA nothing is scaled
      {20.0, 10.0, 4, 1.0},
      {-5.0, 10.0, 4, 1.0 - std::exp(-0.0625)},              // backward runs: |t|
      {-5.0, 10.0, 3, 1.0 - std::exp(-0.125)},               // odd NA stays within [0, 1]
      {-5.0, 0.0, 3, 1.0},                                   // no infinite quotient
      {-20.0, 10.0, 3, 1.0},
      {5.0, 10.0, 2147483647, 0.0},                          // huge exponents cost no time
      {5.0, 10.0, -2147483647 - 1, 1.0},
  };
  for (const row& r : rows)
    EXPECT_NEAR(hosm_rhs::ramp_factor(r.t, r.ta, r.na), r.expected, 1e-15)
        << "t = " << r.t << ", TA = " << r.ta << ", NA = " << r.na;
}

TEST_F(config_guard, RampScalesOnlyTheNonlinearTerms) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.1;
  const random_sea sea = make_random_sea(g, 10, 0, 0.3, 5);
  const std::vector<double> eta = sea.eta.sample(g), psi = sea.psi.sample(g);
  const rhs_result full = evaluate(g, 3, eta, psi, 0.0);
  hosm_rhs_settings ramped;
  ramped.ramp = {8.0, 4};
  // At t = 0 only the linear parts remain.
  const rhs_result start = evaluate(g, 3, eta, psi, 0.0, ramped);
  EXPECT_LT(max_abs_diff(start.eta_t, sea.psi.dz(1, g).sample(g)), 1e-14);
  EXPECT_LT(max_abs_diff(start.psi_t, (sea.eta * -g.g).sample(g)), 1e-13);
  // Half-way, the nonlinear parts are scaled by the factor, forward and backward.
  const double r = hosm_rhs::ramp_factor(4.0, 8.0, 4);
  for (double t : {4.0, -4.0}) {
    const rhs_result mid = evaluate(g, 3, eta, psi, t, ramped);
    for (std::size_t i = 0; i < eta.size(); ++i) {
      EXPECT_NEAR(mid.eta_t[i] - start.eta_t[i], r * (full.eta_t[i] - start.eta_t[i]), 1e-14);
      EXPECT_NEAR(mid.psi_t[i] - start.psi_t[i], r * (full.psi_t[i] - start.psi_t[i]), 1e-13);
    }
  }
}

TEST_F(config_guard, NegativeTmaxDoesNotFlipTheDerivatives) {
  periodic_grid g;
  g.nx = 16;
  const random_sea sea = make_random_sea(g, 6, 0, 0.2, 3);
  const std::vector<double> eta = sea.eta.sample(g), psi = sea.psi.sample(g);
  const rhs_result forward = evaluate(g, 3, eta, psi, -1.0);
  config().negative_tmax = true;
  config().TMAX = -100.0;
  const rhs_result backward = evaluate(g, 3, eta, psi, -1.0);
  EXPECT_EQ(forward.eta_t, backward.eta_t);
  EXPECT_EQ(forward.psi_t, backward.psi_t);
}

// ---------------------------------------------------------------------------
// Two dimensions: waves along x give the one-dimensional derivatives.

TEST_F(config_guard, TwoDimensionalCoreOnWavesAlongXMatchesOneDimension) {
  periodic_grid g1;
  g1.nx = 32;
  g1.dkx = 0.1;
  g1.h = 25.0;
  const random_sea sea = make_random_sea(g1, 12, 0, 0.3, 9);
  for (int M : {2, 4}) {
    g1.fx = M;
    const rhs_result one = evaluate(g1, M, sea.eta.sample(g1), sea.psi.sample(g1));
    periodic_grid g2 = g1;
    g2.ny = 6;
    g2.dky = 0.2;
    g2.fy = M;
    const rhs_result two = evaluate(g2, M, sea.eta.sample(g2), sea.psi.sample(g2));
    for (int j = 0; j < g2.ny; ++j)
      for (int i = 0; i < g1.nx; ++i) {
        ASSERT_NEAR(two.eta_t[std::size_t(j) * g1.nx + i], one.eta_t[i], 1e-13);
        ASSERT_NEAR(two.psi_t[std::size_t(j) * g1.nx + i], one.psi_t[i], 1e-13);
      }
  }
}

// ---------------------------------------------------------------------------
// The workspace lies in the layer's scratch area, which the kinematics fill
// with their own arrays at output instants: a call after another user has
// written over the whole area gives the derivatives of a call before, bit
// for bit (the padding's zeros and every array are laid out again).

TEST_F(config_guard, DerivativesDoNotDependOnWhatOthersLeftInTheScratchArea) {
  struct row {
    int nx, ny, M;
  };
  for (const row r : {row{64, 1, 3}, row{64, 1, 4}, row{32, 16, 3}, row{32, 8, 1}}) {
    SCOPED_TRACE(testing::Message() << "nx " << r.nx << " ny " << r.ny << " M " << r.M);
    periodic_grid g;
    g.nx = r.nx;
    g.ny = r.ny;
    g.fx = r.M > 1 ? (r.M + 2) / 2 : 1;
    g.fy = r.ny > 1 ? g.fx : 1;
    fft_layer layer = g.layer();
    hosm_rhs f = g.make_rhs(layer, r.M);
    const random_sea sea = make_random_sea(g, r.nx / 4, r.ny > 1 ? r.ny / 4 : 0, 0.15, 7);
    const std::vector<double> eta = sea.eta.sample(g), psi = sea.psi.sample(g);
    rhs_result before{std::vector<double>(eta.size()), std::vector<double>(eta.size())};
    rhs_result after = before;
    f.rhs(0.0, eta, psi, before.eta_t, before.psi_t, r.M);

    const shared_scratch::user stranger = shared_scratch::new_user();
    shared_scratch& area = layer.scratch();
    ASSERT_FALSE(area.claim(stranger));
    auto* values = reinterpret_cast<double*>(area.data());
    std::fill(values, values + area.size() / sizeof(double), std::numeric_limits<double>::quiet_NaN());
    f.rhs(0.0, eta, psi, after.eta_t, after.psi_t, r.M);
    EXPECT_EQ(after.eta_t, before.eta_t);
    EXPECT_EQ(after.psi_t, before.psi_t);
    EXPECT_FALSE(area.held_by(stranger));  // the call took the area back
  }
}
