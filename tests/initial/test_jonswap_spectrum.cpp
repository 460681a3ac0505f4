#include "initial/jonswap_spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double pi = 3.141592653589793;

// Integral of f over [a, b] by the composite Simpson rule with n panels.
template <class F>
double simpson(F f, double a, double b, int n) {
  const double h = (b - a) / (2.0 * n);
  double sum = f(a) + f(b);
  for (int i = 1; i < 2 * n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(a + i * h);
  return sum * h / 3.0;
}

TEST(JonswapSpectrumK, CutOffsAndPeakEnhancementBounds) {
  const double kp = 0.5, alpha = 0.01, gamma = 3.3;
  EXPECT_EQ(jonswap_spectrum_k(0.0, kp, alpha, gamma, -1.0, false), 0.0);
  EXPECT_EQ(jonswap_spectrum_k(-0.3, kp, alpha, gamma, -1.0, false), 0.0);
  // Deep water: K/Kp = k/kp, so the low cut-off sits at k = 0.1 kp exactly.
  const double k_lo = 0.1 * kp;
  ASSERT_EQ(k_lo / kp, 0.1);
  EXPECT_EQ(jonswap_spectrum_k(k_lo, kp, alpha, gamma, -1.0, false), 0.0);
  EXPECT_GT(jonswap_spectrum_k(std::nextafter(k_lo, 1.0), kp, alpha, gamma, -1.0, false), 0.0);
  // At K/Kp = 5 the enhancement is off; just below it, on.
  const double k5 = 5.0 * kp;
  ASSERT_EQ(k5 / kp, 5.0);
  const double plain = alpha * 0.5 * std::pow(k5, -3.0) * std::exp(-1.25 / 25.0);
  EXPECT_NEAR(jonswap_spectrum_k(k5, kp, alpha, gamma, -1.0, false), plain, 1e-13 * plain);
  const double kb = std::nextafter(k5, 0.0);
  const double r = std::exp(-std::pow(std::sqrt(kb / kp) - 1.0, 2) / (2 * 0.09 * 0.09));
  const double enhanced = alpha * 0.5 * std::pow(kb, -3.0) * std::exp(-1.25 * std::pow(kp / kb, 2)) * std::pow(gamma, r);
  EXPECT_NEAR(jonswap_spectrum_k(kb, kp, alpha, gamma, -1.0, false), enhanced, 1e-13 * enhanced);
  EXPECT_GT(enhanced, plain);
}

TEST(JonswapSpectrumK, PeakValueIsGammaTimesPiersonMoskowitz) {
  for (double gamma : {1.0, 3.3, 7.0}) {
    const double kp = 0.0404, alpha = 0.0081;
    const double expected = 0.5 * alpha * std::pow(kp, -3.0) * std::exp(-1.25) * gamma;
    EXPECT_NEAR(jonswap_spectrum_k(kp, kp, alpha, gamma, -1.0, false), expected, 1e-13 * expected);
  }
}

TEST(JonswapSpectrumK, SpectralWidthDiffersBelowAndAbovePeak) {
  // One step away from the peak in sqrt(K/Kp) the enhancement is gamma^r
  // with sigma 0.07 below the peak and 0.09 above it.
  const double kp = 1.0, gamma = 3.3, alpha = 1.0;
  for (double x : {0.9, 1.1}) {
    const double k = x * x * kp;
    const double sigma = x < 1.0 ? 0.07 : 0.09;
    const double r = std::exp(-(x - 1.0) * (x - 1.0) / (2 * sigma * sigma));
    const double pm = 0.5 * std::pow(k, -3.0) * std::exp(-1.25 / std::pow(k, 2));
    EXPECT_NEAR(jonswap_spectrum_k(k, kp, alpha, gamma, -1.0, false), pm * std::pow(gamma, r), 1e-12 * pm);
  }
}

TEST(JonswapSpectrumK, FiniteDepthFormUsesOmegaSquaredOverG) {
  const double kp = 0.05, alpha = 0.01, gamma = 3.3, h = 20.0;
  // TMA with infinite depth is the deep-water spectrum, bit for bit.
  for (double k : {0.02, 0.05, 0.11}) {
    EXPECT_EQ(jonswap_spectrum_k(k, kp, alpha, gamma, -1.0, true), jonswap_spectrum_k(k, kp, alpha, gamma, -1.0, false));
    EXPECT_EQ(jonswap_spectrum_k(k, kp, alpha, gamma, 0.0, true), jonswap_spectrum_k(k, kp, alpha, gamma, 0.0, false));
    // Without the TMA flag the depth plays no part.
    EXPECT_EQ(jonswap_spectrum_k(k, kp, alpha, gamma, h, false), jonswap_spectrum_k(k, kp, alpha, gamma, -1.0, false));
  }
  // Finite depth: the shape follows K = k tanh(kh), the tail the true k.
  const double k = 0.08;
  const double K = k * std::tanh(k * h), Kp = kp * std::tanh(kp * h);
  const double r = std::exp(-std::pow(std::sqrt(K / Kp) - 1.0, 2) / (2 * 0.09 * 0.09));
  const double expected = 0.5 * alpha * std::pow(k, -3.0) * std::exp(-1.25 * std::pow(Kp / K, 2)) * std::pow(gamma, r);
  EXPECT_NEAR(jonswap_spectrum_k(k, kp, alpha, gamma, h, true), expected, 1e-13 * expected);
  // The peak stays at kp: K = Kp there.
  const double at_peak = 0.5 * alpha * std::pow(kp, -3.0) * std::exp(-1.25) * gamma;
  EXPECT_NEAR(jonswap_spectrum_k(kp, kp, alpha, gamma, h, true), at_peak, 1e-13 * at_peak);
}

// The directional density integrates over the directions back to the
// one-dimensional density, whatever the spreading exponent: c_n cos^n is
// normalised over |d| < pi/2 and the factor 1/k is the polar Jacobian.
class JonswapSpreading : public ::testing::TestWithParam<int> {};

TEST_P(JonswapSpreading, DirectionalDensityIntegratesToOneDimensional) {
  const int n = GetParam();
  const double kp = 0.05, alpha = 0.01, gamma = 3.3, thp = 0.4;
  const double kpx = kp * std::cos(thp), kpy = kp * std::sin(thp);
  for (double k : {0.04, 0.05, 0.07}) {
    const auto f = [&](double th) {
      return k * jonswap_spectrum_kxky(k * std::cos(th), k * std::sin(th), kpx, kpy, alpha, gamma, n, -1.0, false);
    };
    // Integrate over the half plane of directions around the peak, just
    // inside its edges, where the density of n = 0 jumps to zero.
    const double edge = 1e-12;
    const double total = simpson(f, thp - pi / 2 + edge, thp + pi / 2 - edge, 4000);
    const double one_d = jonswap_spectrum_k(k, kp, alpha, gamma, -1.0, false);
    EXPECT_NEAR(total, one_d, 1e-9 * one_d) << "n = " << n << ", k = " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Exponents, JonswapSpreading, ::testing::Values(0, 1, 2, 3, 4, 10, 31));

TEST(JonswapSpectrumKxky, NothingAtRightAnglesOrBehindThePeak) {
  const double kp = 0.05, alpha = 0.01, gamma = 3.3;
  const double kpx = kp, kpy = 0.0;
  EXPECT_EQ(jonswap_spectrum_kxky(0.0, 0.0, kpx, kpy, alpha, gamma, 4, -1.0, false), 0.0);
  EXPECT_EQ(jonswap_spectrum_kxky(0.0, kp, kpx, kpy, alpha, gamma, 0, -1.0, false), 0.0);
  EXPECT_EQ(jonswap_spectrum_kxky(0.0, -kp, kpx, kpy, alpha, gamma, 0, -1.0, false), 0.0);
  EXPECT_EQ(jonswap_spectrum_kxky(-kp, 0.0, kpx, kpy, alpha, gamma, 0, -1.0, false), 0.0);
  EXPECT_EQ(jonswap_spectrum_kxky(-kp, -0.01, kpx, kpy, alpha, gamma, 0, -1.0, false), 0.0);
  // Peak direction close to +-pi: the difference wraps, so a bin just across
  // the negative x axis is still in the sea.
  const double th = pi - 0.05;
  const double in_sea = jonswap_spectrum_kxky(-kp, -0.001, kp * std::cos(th), kp * std::sin(th), alpha, gamma, 2, -1.0, false);
  EXPECT_GT(in_sea, 0.0);
}

TEST(JonswapSpectrumKTheta, AgreesWithCartesianFormAndWrapsThePeakDirection) {
  const double kp = 0.05, alpha = 0.01, gamma = 3.3, thp = -2.8;
  for (double theta : {-3.0, -2.5, 3.1, 0.0}) {
    for (double k : {0.045, 0.06}) {
      const double cart = jonswap_spectrum_kxky(k * std::cos(theta), k * std::sin(theta), kp * std::cos(thp),
                                                kp * std::sin(thp), alpha, gamma, 4, -1.0, false);
      const double polar = jonswap_spectrum_k_theta(k, theta, kp, thp, alpha, gamma, 4, -1.0, false);
      const double polar_wrapped = jonswap_spectrum_k_theta(k, theta, kp, thp + 2 * pi, alpha, gamma, 4, -1.0, false);
      EXPECT_NEAR(polar, cart, 1e-12 * std::abs(cart) + 1e-300);
      EXPECT_NEAR(polar_wrapped, polar, 1e-12 * std::abs(polar) + 1e-300);
    }
  }
}

TEST(JonswapAlpha, PiersonMoskowitzHeightInClosedForm) {
  // For gamma = 1 the band 0.1 kp < k < 10 kp integrates in closed form:
  // m0 = alpha / (4 kp^2) * (exp(-0.0125) - exp(-125)) / 1.25.
  for (double kp : {0.02, 0.0404, 1.0}) {
    const double hs = 5.5;
    const double m0_per_alpha = (std::exp(-0.0125) - std::exp(-125.0)) / 1.25 / (4.0 * kp * kp);
    const double expected = hs * hs / (16.0 * m0_per_alpha);
    EXPECT_NEAR(jonswap_alpha(hs, kp, 1.0, -1.0, false), expected, 1e-9 * expected) << kp;
  }
}

TEST(JonswapAlpha, GivesTheWantedHeightAndScalesWithItsSquare) {
  const double kp = 0.0404, gamma = 3.3;
  for (auto [h, tma] : {std::pair{-1.0, false}, std::pair{30.0, true}}) {
    const double alpha = jonswap_alpha(5.5, kp, gamma, h, tma);
    // An independent quadrature of the scaled spectrum, on a grid ten times
    // finer than the one alpha was computed on, gives hs = 4 sqrt(m0).
    const auto s = [&](double k) { return jonswap_spectrum_k(k, kp, alpha, gamma, h, tma); };
    const double m0 = simpson(s, 0.0, 10.0 * kp, 200000);
    EXPECT_NEAR(4.0 * std::sqrt(m0), 5.5, 1e-6);
    EXPECT_NEAR(jonswap_alpha(11.0, kp, gamma, h, tma), 4.0 * alpha, 1e-12 * alpha);
    EXPECT_EQ(jonswap_alpha(0.0, kp, gamma, h, tma), 0.0);
  }
}

}  // namespace
