#include "initial/initial_condition_jonswap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "initial/initial_condition_crossingjonswap.hpp"
#include "initial/jonswap_spectrum.hpp"
#include "numerics/random_numbers.hpp"
#include "testing/spectral_setup.hpp"

namespace {

using testing_support::spectral_setup;

constexpr double pi = 3.141592653589793;
constexpr double kp = 0.0404;  // peak period about 10 s
constexpr double hs = 5.5;
constexpr double gamma_j = 3.3;

double sum_of(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

double mean_square(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return s / static_cast<double>(v.size());
}

// Variance of the deep-water k^-3 tail between k1 and k2 (> 5 kp, where the
// peak enhancement is off): (alpha/2) int k^-3 exp(-1.25 (kp/k)^2) dk.
double tail_variance(double alpha, double k1, double k2) {
  return alpha / (4.0 * kp * kp * 1.25) * (std::exp(-1.25 * std::pow(kp / k2, 2)) - std::exp(-1.25 * std::pow(kp / k1, 2)));
}

// A one-dimensional sea of fixed amplitudes on 4096 points over 40 peak
// wavelengths (40 bins per kp, resolved up to 51 kp). The variance of the
// generated elevation is the sum of the spectrum (every wave runs towards
// +x, so no bin and its mirror both carry variance). alpha normalises the
// band 0 < k < 10 kp to hs^2/16; the grid also carries the k^-3 tail above
// 10 kp, about 0.8 % of the variance, so 4 sqrt(m0) lies 0.4 % above HS.
// With that tail added the grid sum matches hs^2/16 to the accuracy of the
// sum over bins (1e-6).
TEST(JonswapSea, OneDimensionalSignificantWaveHeight) {
  const spectral_setup s(4096, 1, 40 * 2 * pi / kp, 0.0, -1.0);
  random_init(1);
  const initial_condition_jonswap ic(s.sim, s.fft(), kp, hs, gamma_j, 4, false, false);
  EXPECT_EQ(ic.n_spread, 0);
  const auto S = ic.get_spectrum();
  std::vector<double> eta, psi;
  ic.get_fields(eta, psi);
  const double m0 = mean_square(eta);
  EXPECT_NEAR(m0, sum_of(S), 1e-12 * m0);
  const double last_k = s.sim.dkx * static_cast<double>(s.sim.nx / 2 - 1);
  EXPECT_NEAR(m0, hs * hs / 16 + tail_variance(ic.alpha, 10 * kp, last_k), 1e-6 * m0);
  EXPECT_NEAR(4 * std::sqrt(m0), hs, 0.005 * hs);
  EXPECT_GT(4 * std::sqrt(m0), hs);
  // Only positive wavenumbers carry variance.
  for (std::size_t i = s.sim.nx / 2; i < S.size(); ++i) ASSERT_EQ(S[i], 0.0);
}

// The same in two dimensions on 256 x 256 points over 10 peak wavelengths
// (10 bins per kp, resolved up to 12.8 kp along the axes): the grid holds the
// tail above 10 kp at least up to the inscribed circle and at most entirely.
TEST(JonswapSea, TwoDimensionalSignificantWaveHeight) {
  const double l = 10 * 2 * pi / kp;
  const spectral_setup s(256, 256, l, l, -1.0);
  random_init(1);
  const initial_condition_jonswap ic(s.sim, s.fft(), kp, hs, gamma_j, 4, false, false);
  const auto S = ic.get_spectrum();
  std::vector<double> eta, psi;
  ic.get_fields(eta, psi);
  const double m0 = mean_square(eta);
  EXPECT_NEAR(m0, sum_of(S), 1e-12 * m0);
  const double base = hs * hs / 16;
  EXPECT_GT(m0, (base + tail_variance(ic.alpha, 10 * kp, s.sim.kxmax)) * (1 - 1e-4));
  EXPECT_LT(m0, (base + tail_variance(ic.alpha, 10 * kp, INFINITY)) * (1 + 1e-4));
  EXPECT_NEAR(4 * std::sqrt(m0), hs, 0.005 * hs);
}

TEST(JonswapSea, FiniteDepthFormKeepsTheHeight) {
  const spectral_setup deep(1024, 1, 40 * 2 * pi / kp, 0.0, -1.0);
  random_init(2);
  const initial_condition_jonswap tma_deep(deep.sim, deep.fft(), kp, hs, gamma_j, 4, true, false);
  random_init(2);
  const initial_condition_jonswap plain(deep.sim, deep.fft(), kp, hs, gamma_j, 4, false, false);
  EXPECT_FALSE(tma_deep.tma);
  EXPECT_EQ(tma_deep.alpha, plain.alpha);
  EXPECT_EQ(tma_deep.get_spectrum(), plain.get_spectrum());

  const spectral_setup shallow(1024, 1, 40 * 2 * pi / kp, 0.0, 25.0);
  random_init(2);
  const initial_condition_jonswap tma(shallow.sim, shallow.fft(), kp, hs, gamma_j, 4, true, false);
  EXPECT_TRUE(tma.tma);
  std::vector<double> eta, psi;
  tma.get_fields(eta, psi);
  EXPECT_NEAR(4 * std::sqrt(mean_square(eta)), hs, 0.005 * hs);
  // The peak of the finite-depth form stays at kp.
  const auto S = tma.get_spectrum();
  const auto peak = std::max_element(S.begin(), S.end()) - S.begin();
  EXPECT_NEAR(tma.kx[peak], kp, tma.dkx);
}

TEST(JonswapSea, SameSeedSameSeaBitForBit) {
  const spectral_setup s(64, 32, 1000.0, 800.0, -1.0);
  std::vector<double> eta1, psi1, eta2, psi2, eta3, psi3;
  random_init(42);
  initial_condition_jonswap(s.sim, s.fft(), 0.05, 3.0, gamma_j, 2, false, true).get_fields(eta1, psi1);
  random_init(42);
  initial_condition_jonswap(s.sim, s.fft(), 0.05, 3.0, gamma_j, 2, false, true).get_fields(eta2, psi2);
  random_init(43);
  initial_condition_jonswap(s.sim, s.fft(), 0.05, 3.0, gamma_j, 2, false, true).get_fields(eta3, psi3);
  EXPECT_EQ(eta1, eta2);
  EXPECT_EQ(psi1, psi2);
  EXPECT_NE(eta1, eta3);
}

// Two systems with the same peak and shape are one system of height
// sqrt(HS1^2 + HS2^2), since alpha grows as hs^2.
TEST(CrossingSeas, EqualSystemsMakeOneSystemOfCombinedHeight) {
  struct shape_case {
    std::int64_t ny;
    std::array<double, 2> thp;
  };
  for (const auto& c : {shape_case{1, {-22.5, 40.0}}, shape_case{32, {0.0, 0.0}}}) {
    const spectral_setup s(64, c.ny, 1000.0, 1000.0, -1.0);
    random_init(5);
    const initial_condition_crossingjonswap cross(s.sim, s.fft(), {0.05, 0.05}, c.thp, {2.0, 3.0},
                                                  {gamma_j, gamma_j}, {4, 4}, false, false);
    random_init(5);
    const initial_condition_jonswap single(s.sim, s.fft(), 0.05, std::sqrt(13.0), gamma_j, 4, false, false);
    const auto Sc = cross.get_spectrum(), Ss = single.get_spectrum();
    for (std::size_t q = 0; q < Sc.size(); ++q) ASSERT_NEAR(Sc[q], Ss[q], 1e-12 * Ss[q] + 1e-300) << q;
    // The same draws, so the same sea.
    const auto ac = cross.get_amplitudes(), as = single.get_amplitudes();
    for (std::size_t q = 0; q < ac.size(); ++q) ASSERT_NEAR(std::abs(ac[q] - as[q]), 0.0, 1e-12 * std::abs(as[q]) + 1e-300);
  }
}

// Crossing seas add the two systems: with the first along +x and the second
// along +y, the crossing spectrum less the first system is the second one
// turned by 90 degrees (an odd square grid, so every bin turns onto a bin).
TEST(CrossingSeas, TwoDimensionalSystemsAdd) {
  const std::int64_t n = 63;
  const spectral_setup s(n, n, 1500.0, 1500.0, 30.0);
  random_init(8);
  const initial_condition_crossingjonswap cross(s.sim, s.fft(), {0.04, 0.06}, {0.0, 90.0}, {2.0, 1.5}, {3.3, 1.5},
                                                {4, 10}, true, false);
  EXPECT_TRUE(cross.tma);
  random_init(8);
  const initial_condition_jonswap first(s.sim, s.fft(), 0.04, 2.0, 3.3, 4, true, false);
  random_init(8);
  const initial_condition_jonswap second(s.sim, s.fft(), 0.06, 1.5, 1.5, 10, true, false);
  const auto Sc = cross.get_spectrum(), S1 = first.get_spectrum(), S2 = second.get_spectrum();
  const auto bin = [&](std::int64_t mx, std::int64_t my) { return s.full_bin(mx, my); };
  double total = 0.0;
  for (std::int64_t my = -n / 2; my <= n / 2; ++my)
    for (std::int64_t mx = -n / 2; mx <= n / 2; ++mx) {
      const double turned = S2[bin(my, -mx)];
      ASSERT_NEAR(Sc[bin(mx, my)] - S1[bin(mx, my)], turned, 1e-10 * (turned + S1[bin(mx, my)]) + 1e-300)
          << mx << " " << my;
      total += Sc[bin(mx, my)];
    }
  EXPECT_NEAR(total, sum_of(S1) + sum_of(S2), 1e-10 * total);
}

TEST(JonswapSea, PeakOmegaBelongsToTheLargestBin) {
  // kp between two bins: the peak frequency is that of the bin.
  const spectral_setup s(512, 1, 2000.0, 0.0, -1.0);
  random_init(1);
  const double kp_off = 2 * pi / 2000.0 * 12.4;
  const initial_condition_jonswap ic(s.sim, s.fft(), kp_off, 2.0, gamma_j, 4, false, false);
  EXPECT_NEAR(ic.peak_omega(), std::sqrt(9.81 * 12 * 2 * pi / 2000.0), 1e-14);
}

}  // namespace
