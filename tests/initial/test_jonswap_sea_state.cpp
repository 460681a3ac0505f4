#include "initial/jonswap_sea_state.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// tz / tp of a JONSWAP spectrum with peak enhancement gamma.
double tz_over_tp(double gamma) { return 0.6673 + 0.05037 * gamma - 0.00623 * gamma * gamma + 0.0003341 * gamma * gamma * gamma; }

TEST(JonswapGamma, BandsOfTpOverSqrtHs) {
  // hs = 4: v = tp / 2.
  EXPECT_EQ(jonswap_gamma(4.0, 7.2), 5.0);   // v = 3.6 exactly
  EXPECT_EQ(jonswap_gamma(4.0, 6.0), 5.0);
  EXPECT_EQ(jonswap_gamma(4.0, 10.0), 1.0);  // v = 5 exactly
  EXPECT_EQ(jonswap_gamma(4.0, 14.0), 1.0);
  EXPECT_NEAR(jonswap_gamma(4.0, 8.0), std::exp(5.75 - 1.15 * 4.0), 1e-15);
  // Continuous at v = 5, not at v = 3.6 (exp(1.61) is about 5.003).
  EXPECT_NEAR(jonswap_gamma(4.0, std::nextafter(10.0, 0.0)), 1.0, 1e-14);
  EXPECT_NEAR(jonswap_gamma(4.0, std::nextafter(7.2, 8.0)), std::exp(1.61), 1e-13);
}

TEST(TpFromTz, ConvergesToThePeriodOfItsOwnGamma) {
  struct tz_case {
    double hs, tz;
  };
  // v below 3.6, in between and above 5.
  for (const auto [hs, tz] : {tz_case{25.0, 10.0}, tz_case{4.0, 8.0}, tz_case{2.0, 6.5}, tz_case{1.0, 10.0}}) {
    SCOPED_TRACE(tz);
    const double tp = tp_from_tz(hs, tz);
    // Fixed point: tz / tp is the ratio of the gamma that tp gives.
    EXPECT_NEAR(tz / tp, tz_over_tp(jonswap_gamma(hs, tp)), 1e-6);
    EXPECT_GT(tp, tz);
  }
  // Gamma 1 throughout: tp = tz / 0.7117741, found in the first pass.
  EXPECT_NEAR(tp_from_tz(1.0, 10.0), 10.0 / 0.7117741, 1e-12);
  // Gamma 5 throughout: tz / 0.8051625.
  EXPECT_NEAR(tp_from_tz(25.0, 10.0), 10.0 / 0.8051625, 1e-12);
  // The previous value starts at -10, so tz = -10 comes back unchanged.
  EXPECT_EQ(tp_from_tz(4.0, -10.0), -10.0);
}

}  // namespace
