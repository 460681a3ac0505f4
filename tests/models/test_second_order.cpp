#include "models/second_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/canonical_amplitudes.hpp"
#include "models/second_order_1d.hpp"
#include "models/second_order_2d.hpp"
#include "models/second_order_factory.hpp"
#include "numerics/complex.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/second_order_sea.hpp"
#include "testing/spectral_setup.hpp"

namespace {

using testing_support::max_abs;
using testing_support::mode_wave;
using testing_support::sea_case;
using testing_support::second_order_sea;
using testing_support::spectral_setup;

std::unique_ptr<second_order> make_kind(const grid& sim, const std::vector<complex>& b0, bool precalc) {
  std::unique_ptr<second_order> so = make_second_order(sim, b0, precalc);
  if (precalc) {
    ::testing::internal::CaptureStdout();  // keep the notices out of the test log
    so->precalculate();
    ::testing::internal::GetCapturedStdout();
  }
  return so;
}

// Half spectra of the transformed amplitudes.
void transformed_spectra(const grid& sim, second_order& so, const std::vector<complex>& b,
                         std::vector<complex>& etah, std::vector<complex>& psih) {
  std::vector<complex> a(b.size());
  ::testing::internal::CaptureStdout();
  so.add_second_order(b, a);
  ::testing::internal::GetCapturedStdout();
  etah.assign(static_cast<std::size_t>(sim.nxh * sim.ny), {});
  psih.assign(etah.size(), {});
  split_amplitudes(a, sim.nx, sim.ny, sim.ndim, sim.get_sqrt_omega_2g(), sim.get_sqrt_2g_omega(), etah, psih);
}

class SecondOrderBoundWaves : public ::testing::TestWithParam<sea_case> {};

// The transformation of free waves gives the classical second-order sea:
// the Stokes harmonic of each wave and the sum and difference components of
// each pair, in the elevation and in the surface potential, whether the
// coefficients are stored or computed on the fly. The reference solves the
// free-surface conditions directly (tests/testing/second_order_reference.hpp).
TEST_P(SecondOrderBoundWaves, MatchTheSecondOrderSolutionOfTheSurfaceConditions) {
  const sea_case& c = GetParam();
  const spectral_setup s(c.nx, c.ny, 100.0, 60.0, c.h);
  const second_order_sea sea{s, c.modes};
  std::vector<complex> etah_ref, psih_ref, free_eta, free_psi;
  sea.spectra(0.0, etah_ref, psih_ref);
  sea.spectra(0.0, free_eta, free_psi, false);
  // The bound waves are a few per cent of the free ones; the test resolves them to 1e-10.
  std::vector<complex> bound_only(etah_ref.size());
  for (std::size_t q = 0; q < etah_ref.size(); ++q) bound_only[q] = etah_ref[q] - free_eta[q];
  ASSERT_GT(max_abs(bound_only), 1e-3 * max_abs(free_eta));
  const double tol_eta = 1e-12 * max_abs(free_eta), tol_psi = 1e-12 * max_abs(free_psi);

  for (bool precalc : {true, false}) {
    auto so = make_kind(s.sim, sea.b0(), precalc);
    std::vector<complex> etah, psih;
    transformed_spectra(s.sim, *so, sea.b0(), etah, psih);
    for (std::size_t q = 0; q < etah.size(); ++q) {
      ASSERT_NEAR(std::abs(etah[q] - etah_ref[q]), 0.0, tol_eta) << "precalc " << precalc << ", bin " << q;
      ASSERT_NEAR(std::abs(psih[q] - psih_ref[q]), 0.0, tol_psi) << "precalc " << precalc << ", bin " << q;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seas, SecondOrderBoundWaves,
    ::testing::Values(
        sea_case{"stokes_deep", 64, 1, -1.0, {{5, 0, 0.2, 0.3}}},
        sea_case{"stokes_intermediate", 64, 1, 4.0, {{5, 0, 0.2, 0.3}}},
        sea_case{"stokes_shallow", 64, 1, 1.5, {{3, 0, 0.02, -0.4}}},
        sea_case{"pair_deep", 64, 1, -1.0, {{3, 0, 0.2, 0.3}, {7, 0, 0.1, -1.0}}},
        sea_case{"pair_finite", 64, 1, 5.0, {{3, 0, 0.2, 0.3}, {7, 0, 0.1, -1.0}}},
        sea_case{"opposing_pair", 64, 1, 8.0, {{4, 0, 0.2, 0.0}, {-6, 0, 0.15, 2.0}}},
        // 3 + 5 = 8: a bound wave lands on a free one and adds to it.
        sea_case{"bound_on_free_mode", 64, 1, 6.0, {{3, 0, 0.1, 0.1}, {5, 0, 0.1, 0.2}, {8, 0, 0.05, 0.3}}},
        // An odd count holds the modes -31..31; 10 + 21 = 31 is still a wave of the grid.
        sea_case{"odd_count", 63, 1, 4.0, {{10, 0, 0.05, 0.5}, {21, 0, 0.02, -0.5}}},
        sea_case{"oblique_deep", 32, 16, -1.0, {{3, 1, 0.2, 0.3}, {5, -2, 0.1, -1.0}}},
        sea_case{"oblique_finite", 32, 16, 6.0, {{3, 1, 0.2, 0.3}, {5, -2, 0.1, -1.0}}},
        sea_case{"zero_row_and_column", 32, 16, 5.0, {{0, 3, 0.1, 0.7}, {4, 0, 0.15, -0.2}}},
        sea_case{"odd_counts_2d", 31, 15, 8.0, {{3, 2, 0.1, 0.4}, {-4, 5, 0.05, 1.2}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct count_case {
  const char* name;
  std::int64_t nx, ny;
  std::vector<std::pair<std::int64_t, std::int64_t>> modes;  // nonzero b0 entries
  std::int64_t n_sum, n_diff;
};

void PrintTo(const count_case& c, std::ostream* os) { *os << c.name; }

class SecondOrderPairCounts : public ::testing::TestWithParam<count_case> {};

// Which components interact and into which modes: the mean and an even
// count's Nyquist mode never take part, a pair interacts only when its target
// is a wave of the grid, a wave pairs with itself once, and a difference pair
// is taken with each component conjugated in turn. Stored and on-the-fly
// enumeration count alike.
TEST_P(SecondOrderPairCounts, FollowTheGridModes) {
  const count_case& c = GetParam();
  const spectral_setup s(c.nx, c.ny, 100.0, 60.0, -1.0);
  std::vector<complex> b0(s.full());
  for (auto [mx, my] : c.modes) b0[s.full_bin(mx, my)] = {0.3, -0.1};
  auto stored = make_kind(s.sim, b0, true);
  EXPECT_EQ(stored->n_sum, c.n_sum);
  EXPECT_EQ(stored->n_diff, c.n_diff);
  EXPECT_TRUE(stored->precalc_done);
  auto fly = make_kind(s.sim, b0, false);
  std::vector<complex> a(b0.size());
  ::testing::internal::CaptureStdout();
  fly->add_second_order(b0, a);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(fly->n_sum, c.n_sum);
  EXPECT_EQ(fly->n_diff, c.n_diff);
  if (c.n_sum == 0 && c.n_diff == 0) {
    EXPECT_EQ(a, b0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SecondOrderPairCounts,
    ::testing::Values(count_case{"single_point", 1, 1, {{0, 0}}, 0, 0},
                      count_case{"two_points", 2, 1, {{0, 0}, {1, 0}}, 0, 0},
                      count_case{"one_wave", 64, 1, {{5, 0}}, 1, 0},
                      count_case{"harmonic_beyond_grid", 64, 1, {{16, 0}}, 0, 0},
                      count_case{"mean_and_nyquist_left_out", 64, 1, {{0, 0}, {32, 0}, {5, 0}}, 1, 0},
                      count_case{"two_waves", 64, 1, {{3, 0}, {7, 0}}, 3, 2},
                      count_case{"only_difference_on_grid", 64, 1, {{3, 0}, {30, 0}}, 1, 2},
                      count_case{"odd_count", 63, 1, {{10, 0}, {21, 0}}, 2, 2},
                      count_case{"oblique_wave", 32, 16, {{3, 2}}, 1, 0},
                      count_case{"nyquist_row_left_out", 32, 16, {{3, -8}, {2, 1}}, 1, 0},
                      count_case{"same_row", 32, 16, {{2, 1}, {5, 1}}, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A random sea on every mode of the plane.
std::vector<complex> random_amplitudes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> u(0.0, 0.05);
  std::vector<complex> b(n);
  for (complex& v : b) v = {u(gen), u(gen)};
  return b;
}

// Stored and on-the-fly coefficients visit the pairs in the same order, so
// the transformations agree bit for bit.
TEST(SecondOrderCoefficients, StoredAndOnTheFlyAgreeExactly) {
  for (auto [nx, ny] : {std::pair<std::int64_t, std::int64_t>{32, 1}, {33, 1}, {16, 12}, {15, 11}}) {
    const spectral_setup s(nx, ny, 80.0, 50.0, 7.0);
    const auto b0 = random_amplitudes(s.full(), 11);
    auto stored = make_kind(s.sim, b0, true);
    auto fly = make_kind(s.sim, b0, false);
    std::vector<complex> a1(b0.size()), a2(b0.size());
    stored->add_second_order(b0, a1);
    ::testing::internal::CaptureStdout();
    fly->add_second_order(b0, a2);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(a1, a2) << nx << " x " << ny;
    EXPECT_NE(a1, b0);
  }
}

// The time derivative is that of the transformation of b0 exp(-i omega t):
// compared with a central difference in time.
TEST(SecondOrderCoefficients, TimeDerivativeOfTheRotatingTransformation) {
  for (auto [nx, ny, h] : {std::tuple<std::int64_t, std::int64_t, double>{32, 1, -1.0}, {16, 12, 3.0}}) {
    const spectral_setup s(nx, ny, 80.0, 50.0, h);
    const auto b0 = random_amplitudes(s.full(), 5);
    auto so = make_kind(s.sim, b0, true);
    const auto omega = s.sim.get_omega_full();
    const auto rotated = [&](double t) {
      std::vector<complex> b(b0.size());
      for (std::size_t q = 0; q < b.size(); ++q) b[q] = b0[q] * std::polar(1.0, -omega[q] * t);
      std::vector<complex> a(b.size());
      so->add_second_order(b, a);
      return a;
    };
    std::vector<complex> dadt(b0.size());
    so->amplitudes_time_derivative(b0, dadt);
    const double dt = 1e-4;
    const auto ap = rotated(dt), am = rotated(-dt);
    const double scale = max_abs(dadt);
    for (std::size_t q = 0; q < b0.size(); ++q)
      ASSERT_NEAR(std::abs(dadt[q] - (ap[q] - am[q]) / (2.0 * dt)), 0.0, 1e-7 * scale) << q;
  }
}

TEST(SecondOrderCoefficients, WithoutPairsTheTransformationIsTheIdentity) {
  const spectral_setup s(64, 1, 100.0, 1.0, -1.0);
  std::vector<complex> b0(s.full());
  b0[s.full_bin(20, 0)] = {0.1, 0.2};  // its harmonic lies beyond the grid
  auto so = make_kind(s.sim, b0, true);
  std::vector<complex> a(b0.size()), dadt(b0.size());
  so->add_second_order(b0, a);
  so->amplitudes_time_derivative(b0, dadt);
  EXPECT_EQ(a, b0);
  const auto omega = s.sim.get_omega_full();
  for (std::size_t q = 0; q < b0.size(); ++q) EXPECT_EQ(dadt[q], complex(0.0, -omega[q]) * b0[q]);
}

TEST(SecondOrderCoefficients, PrecalculationReportsItsCountsOnTheConsole) {
  const spectral_setup s(64, 1, 100.0, 1.0, -1.0);
  std::vector<complex> b0(s.full());
  b0[s.full_bin(5, 0)] = {0.1, 0.0};
  second_order_1d so(s.sim, b0, true);
  ::testing::internal::CaptureStdout();
  so.precalculate();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Calculating coefficients for second-order theory...\n"
            "Superharmonic:              1 interactions.\n"
            "Subharmonic:              0 interactions.\n"
            "   Done in     0 seconds.\n");
}

// On the fly a count is printed when it is first found; an empty pair set
// leaves its count at 0 and prints it on every call.
TEST(SecondOrderCoefficients, OnTheFlyCountsArePrintedWhileZero) {
  const spectral_setup s(64, 1, 100.0, 1.0, -1.0);
  std::vector<complex> b0(s.full());
  b0[s.full_bin(5, 0)] = {0.1, 0.0};
  second_order_1d so(s.sim, b0, false);
  std::vector<complex> a(b0.size());
  ::testing::internal::CaptureStdout();
  so.add_second_order(b0, a);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Superharmonic:              1 interactions.\n"
            "Subharmonic:              0 interactions.\n");
  ::testing::internal::CaptureStdout();
  so.add_second_order(b0, a);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Subharmonic:              0 interactions.\n");
}

// Lists that do not fit the memory count as a failed allocation: the object
// says so, works on the fly with the same result, and has no time derivative.
TEST(SecondOrderCoefficients, ListsBeyondTheMemoryFallBackToOnTheFly) {
  const spectral_setup s(64, 1, 100.0, 1.0, 5.0);
  const auto b0 = second_order_sea{s, {{3, 0, 0.2, 0.3}, {7, 0, 0.1, -1.0}}}.b0();
  second_order::set_list_memory_limit(100);  // the 3 sum pairs (96 bytes) fit, the 2 difference pairs do not
  second_order_1d so(s.sim, b0, true);
  ::testing::internal::CaptureStdout();
  so.precalculate();
  const std::string out = ::testing::internal::GetCapturedStdout();
  second_order::set_list_memory_limit(0);
  EXPECT_EQ(out,
            "Calculating coefficients for second-order theory...\n"
            "Superharmonic:              3 interactions.\n"
            "Subharmonic:              2 interactions.\n"
            " Cannot allocate storage for second-order coefficients. The number of coefficients\n"
            " is likely too large. Using alternative, but much slower method.\n");
  EXPECT_FALSE(so.precalc_done);
  auto fly = make_kind(s.sim, b0, false);
  std::vector<complex> a1(b0.size()), a2(b0.size());
  ::testing::internal::CaptureStdout();
  so.add_second_order(b0, a1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // both counts are known
  ::testing::internal::CaptureStdout();
  fly->add_second_order(b0, a2);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, b0);
  EXPECT_ERROR_STOP(so.amplitudes_time_derivative(b0, a1),
                    " Cannot use second_order_amplitudes_time_derivative without precalculation of coefficients.");
}

TEST(SecondOrderCoefficientsErrors, TimeDerivativeNeedsStoredCoefficients) {
  const spectral_setup s(32, 1, 100.0, 1.0, -1.0);
  std::vector<complex> b0(s.full());
  b0[s.full_bin(3, 0)] = {0.1, 0.0};
  second_order_1d so(s.sim, b0, false);
  std::vector<complex> dadt(b0.size());
  EXPECT_ERROR_STOP(so.amplitudes_time_derivative(b0, dadt),
                    " Cannot use second_order_amplitudes_time_derivative without precalculation of coefficients.");
}

}  // namespace
