#include "models/stokes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "models/stokes_fixture.hpp"
#include "testing/run_error_checks.hpp"

namespace {

using stokes_test::sum;

constexpr double g = 9.8100004196167;
constexpr double pi = std::numbers::pi;

// An oblique wave vector of length 0.1 (a 63 m wave), so that errors in
// the powers of k or in the direction show.
constexpr double kx = 0.06;
constexpr double ky = 0.08;
constexpr double k = 0.1;

// Depth from k h; kh <= 0 is deep water.
double depth(double kh) { return kh > 0.0 ? kh / k : -1.0; }

struct truncation_case {
  double kh;
  int order;
};

std::string case_name(const testing::TestParamInfo<truncation_case>& info) {
  const double kh = info.param.kh;
  std::string depth_name = kh <= 0.0 ? "Deep" : "Kh" + std::to_string(int(std::lround(kh * 10)));
  return depth_name + "Order" + std::to_string(info.param.order);
}

class StokesTruncation : public testing::TestWithParam<truncation_case> {};

// The series truncated at order N satisfies the exact free-surface
// conditions up to terms of order eps^(N+1): halving the steepness divides
// the residuals by 2^(N+1). A wrong coefficient, frequency term or
// expansion product leaves a lower power behind, which shows the more the
// smaller the steepness; the share of the next order shrinks the same way,
// so the last halving is held to the tighter tolerance. The same holds for
// the surface potential and its time derivative against the potential taken
// at z = eta.
TEST_P(StokesTruncation, ErrorsFallAsSteepnessToTheOrderPlusOne) {
  const auto [kh, N] = GetParam();
  constexpr int count = 4;
  const double steepness[count] = {0.02, 0.01, 0.005, 0.0025};
  double kinematic[count], dynamic[count], surface[count], surface_t[count];
  for (int s = 0; s < count; ++s) {
    const stokes wave(steepness[s] / k, kx, ky, depth(kh), g);
    const auto r = stokes_test::surface_residuals(wave, N);
    kinematic[s] = r.kinematic;
    dynamic[s] = r.dynamic;
    surface[s] = surface_t[s] = 0.0;
    const double t = 1.3;
    for (int m = 0; m < 16; ++m) {
      const double along = 2.0 * pi * m / 16 / k;
      const double x = along * kx / k, y = along * ky / k;
      const double eta = sum(wave.eta(t, x, y, N));
      surface[s] = std::max(surface[s], std::abs(sum(wave.psi(t, x, y, N)) - sum(wave.phi(t, x, y, eta, N))));
      surface_t[s] = std::max(surface_t[s],
                              std::abs(sum(wave.phi_t_surface(t, x, y, N)) - sum(wave.phi_t(t, x, y, eta, N))));
    }
    surface[s] /= std::sqrt(g / (k * k * k));
    surface_t[s] /= g / k;
  }
  const double expected = std::pow(2.0, N + 1);
  for (int s = 0; s + 1 < count; ++s) {
    SCOPED_TRACE("steepness " + std::to_string(steepness[s]));
    const double tolerance = (s + 2 == count ? 0.03 : 0.1) * expected;
    EXPECT_NEAR(kinematic[s] / kinematic[s + 1], expected, tolerance);
    EXPECT_NEAR(dynamic[s] / dynamic[s + 1], expected, tolerance);
    EXPECT_NEAR(surface[s] / surface[s + 1], expected, tolerance);
    EXPECT_NEAR(surface_t[s] / surface_t[s + 1], expected, tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(DepthsAndOrders, StokesTruncation,
                         testing::ValuesIn([] {
                           std::vector<truncation_case> cases;
                           for (double kh : {-1.0, 2.0, 0.8, 0.5})
                             for (int N = 1; N <= 5; ++N) cases.push_back({kh, N});
                           return cases;
                         }()),
                         case_name);

// The elevation has crest minus trough 2 a at every order and depth: the
// odd harmonics of each odd order beyond the first cancel at the crest.
TEST(Stokes, CrestToTroughIsTwiceTheAmplitude) {
  for (double kh : {-1.0, 2.0, 0.8, 0.5})
    for (int N = 1; N <= 5; ++N) {
      SCOPED_TRACE("kh " + std::to_string(kh) + " order " + std::to_string(N));
      const double a = 0.08 / k;
      const stokes wave(a, kx, ky, depth(kh), g);
      const double t = 2.5;
      // Crest where theta = 0, trough half a wavelength further on.
      const double along = wave.omega(N) * t / k;
      const double crest = sum(wave.eta(t, along * kx / k, along * ky / k, N));
      const double trough = sum(wave.eta(t, (along + pi / k) * kx / k, (along + pi / k) * ky / k, N));
      EXPECT_NEAR(crest - trough, 2.0 * a, 1e-13 * a);
      if (N >= 2) {
        EXPECT_GT(crest, -trough);  // the crest is higher than the trough is deep
      }
    }
}

TEST(Stokes, FrequencyByOrder) {
  const double e = 0.12;
  const stokes deep(e / k, kx, ky, -1.0, g);
  const double w0 = std::sqrt(g * k);
  const double expected[] = {w0, w0, w0 * (1 + e * e / 2), w0 * (1 + e * e / 2),
                             w0 * (1 + e * e / 2 + e * e * e * e / 8)};
  for (int N = 1; N <= 5; ++N) EXPECT_NEAR(deep.omega(N), expected[N - 1], 1e-15 * w0) << "order " << N;

  const double h = 0.8 / k;
  const stokes shallow(e / k, kx, ky, h, g);
  const double w_linear = std::sqrt(g * k * std::tanh(k * h));
  EXPECT_NEAR(shallow.omega(1), w_linear, 1e-15 * w0);
  EXPECT_EQ(shallow.omega(2), shallow.omega(1));
  EXPECT_EQ(shallow.omega(4), shallow.omega(3));
  EXPECT_GT(shallow.omega(3), shallow.omega(1));

  // The wave moves along its wave vector at the phase speed omega / k.
  for (int N : {1, 3, 5}) {
    const double t = 7.0, c = shallow.omega(N) / k;
    for (double along : {0.0, 11.0, 23.0}) {
      const double x0 = along * kx / k, y0 = along * ky / k;
      EXPECT_NEAR(sum(shallow.eta(t, x0 + c * t * kx / k, y0 + c * t * ky / k, N)), sum(shallow.eta(0.0, x0, y0, N)),
                  1e-12 / k);
    }
  }
}

// Order 1 is the linear wave; the surface forms coincide with the level
// forms at z = 0; nothing above the requested order is filled.
TEST(Stokes, FirstOrderIsTheLinearWave) {
  const double a = 0.3, kx1 = 0.5, ky1 = 0.0, k1 = 0.5;
  for (double h : {-1.0, 0.0, 3.0}) {
    SCOPED_TRACE("h " + std::to_string(h));
    const stokes wave(a, kx1, ky1, h, g);
    const double w = h > 0.0 ? std::sqrt(g * k1 * std::tanh(k1 * h)) : std::sqrt(g * k1);
    EXPECT_NEAR(wave.omega(1), w, 1e-15);
    const double t = 0.7, x = 1.9, z = -1.1;
    const double theta = kx1 * x - w * t;
    const double profile = h > 0.0 ? std::cosh(k1 * (h + z)) / std::sinh(k1 * h) : std::exp(k1 * z);
    EXPECT_NEAR(sum(wave.eta(t, x, 0.0, 1)), a * std::cos(theta), 1e-15);
    EXPECT_NEAR(sum(wave.eta_t(t, x, 0.0, 1)), a * w * std::sin(theta), 1e-14);
    EXPECT_NEAR(sum(wave.phi(t, x, 0.0, z, 1)), a * w / k1 * profile * std::sin(theta), 1e-14);
    EXPECT_NEAR(sum(wave.phi_t(t, x, 0.0, z, 1)), -a * w * w / k1 * profile * std::cos(theta), 1e-14);
    EXPECT_DOUBLE_EQ(sum(wave.psi(t, x, 0.0, 1)), sum(wave.phi(t, x, 0.0, 0.0, 1)));
    EXPECT_DOUBLE_EQ(sum(wave.phi_t_surface(t, x, 0.0, 1)), sum(wave.phi_t(t, x, 0.0, 0.0, 1)));
  }
}

TEST(Stokes, TermsAboveTheOrderAreZero) {
  const stokes wave(0.5, 0.3, 0.2, 9.0, g);
  const double t = 0.4, x = 2.0, y = -1.0, z = -0.5;
  for (int N = 1; N <= 5; ++N) {
    const stokes::terms all[] = {wave.eta(t, x, y, N),          wave.eta_t(t, x, y, N), wave.phi(t, x, y, z, N),
                                 wave.phi_t(t, x, y, z, N),     wave.psi(t, x, y, N),
                                 wave.phi_t_surface(t, x, y, N)};
    for (const auto& terms : all) {
      for (int i = 0; i < N; ++i) EXPECT_NE(terms[i], 0.0) << "order " << N << " term " << i + 1;
      for (int i = N; i < 5; ++i) EXPECT_EQ(terms[i], 0.0) << "order " << N << " term " << i + 1;
    }
  }
}

// The expansion of cosh(j k (h + eta)) in powers of eps, summed, is the
// profile at the surface up to a term of order eps^5.
TEST(Stokes, CoshExpansionSumsToTheProfileAtTheSurface) {
  const double h = 1.2 / k, x = 4.0, y = 9.0;
  for (int j = 1; j <= 5; ++j) {
    double error[2];
    for (int s = 0; s < 2; ++s) {
      const double e = 0.02 / (s + 1);
      const stokes wave(e / k, kx, ky, h, g);
      const stokes::terms eta = wave.eta(0.0, x, y, 5);
      double series = 0.0, power = 1.0;
      for (int m = 0; m <= 4; ++m, power *= e) series += power * wave.cosh_expansion(j, eta, m);
      error[s] = std::abs(series / std::cosh(j * k * (h + sum(eta))) - 1.0);
      EXPECT_EQ(wave.cosh_expansion(j, eta, 5), 0.0);
    }
    EXPECT_NEAR(error[0] / error[1], 32.0, 5.0) << "harmonic " << j;
  }
}

// Deep water: h <= 0, and every finite depth from k h = deep_water_kh on.
// There the finite-depth coefficients already equal their deep-water limits
// in double precision, so the switch is seamless, and very deep finite
// water (where cosh(5 k h) would overflow) gives the deep-water wave.
TEST(Stokes, DeepWaterFormsTakeOverSeamlesslyAtLargeDepth) {
  const double a = 0.1;
  const stokes deep(a, 1.0, 0.0, -1.0, g);
  const stokes very_deep(a, 1.0, 0.0, 1000.0, g);
  const stokes at_zero(a, 1.0, 0.0, 0.0, g);
  const stokes below(a, 1.0, 0.0, stokes::deep_water_kh * (1.0 - 1e-12), g);
  EXPECT_TRUE(very_deep.deep());
  EXPECT_TRUE(at_zero.deep());
  ASSERT_FALSE(below.deep());

  // Coefficients of the finite-depth forms in the normalisation of the
  // deep-water ones.
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) {
      SCOPED_TRACE("A(" + std::to_string(i) + ", " + std::to_string(j) + ")");
      EXPECT_NEAR(below.A(i, j) * below.cosh_jkh[j - 1], deep.A(i, j), 4e-16 * 37 / 24);
      EXPECT_NEAR(below.A(i, j) * below.sinh_jkh[j - 1], deep.A(i, j), 4e-16 * 37 / 24);
      EXPECT_NEAR(below.B(i, j), deep.B(i, j), 4e-16);
    }
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(below.c_coef[i], deep.c_coef[i], 2e-16);

  const double h = below.h;
  for (int N = 1; N <= 5; ++N)
    for (double x : {0.3, 2.0, 4.4}) {
      const double t = 1.7;
      EXPECT_EQ(sum(very_deep.eta(t, x, 0.0, N)), sum(deep.eta(t, x, 0.0, N)));
      EXPECT_EQ(sum(very_deep.psi(t, x, 0.0, N)), sum(deep.psi(t, x, 0.0, N)));
      EXPECT_EQ(sum(very_deep.phi_t_surface(t, x, 0.0, N)), sum(deep.phi_t_surface(t, x, 0.0, N)));
      EXPECT_EQ(sum(at_zero.phi(t, x, 0.0, -0.5, N)), sum(deep.phi(t, x, 0.0, -0.5, N)));
      // Potential scale a sqrt(g / k) = 0.31; agreement to rounding at every
      // level down to the bed.
      for (double z : {0.0, -1.0, -h / 2, -h}) {
        EXPECT_NEAR(sum(below.phi(t, x, 0.0, z, N)), sum(deep.phi(t, x, 0.0, z, N)), 1e-16);
        EXPECT_NEAR(sum(below.phi_t(t, x, 0.0, z, N)), sum(deep.phi_t(t, x, 0.0, z, N)), 5e-16);
        EXPECT_TRUE(std::isfinite(sum(very_deep.phi(t, x, 0.0, z, N))));
      }
      EXPECT_NEAR(sum(below.eta(t, x, 0.0, N)), sum(deep.eta(t, x, 0.0, N)), 1e-16);
      EXPECT_NEAR(sum(below.psi(t, x, 0.0, N)), sum(deep.psi(t, x, 0.0, N)), 1e-16);
      EXPECT_NEAR(sum(below.eta_t(t, x, 0.0, N)), sum(deep.eta_t(t, x, 0.0, N)), 5e-16);
    }
}

TEST(StokesErrors, AmplitudeMustBePositive) {
  for (double a : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_ERROR_STOP(stokes(a, 1.0, 0.0, -1.0, g), " : Amplitude must be larger than zero.");
}

TEST(StokesErrors, OrderMustBeOneToFive) {
  const stokes wave(0.1, 1.0, 0.0, 5.0, g);
  const char* message = " : Stokes wave order must be between 1 and 5.";
  for (int N : {0, 6, -1}) {
    SCOPED_TRACE("order " + std::to_string(N));
    EXPECT_ERROR_STOP(wave.eta(0.0, 0.0, 0.0, N), message);
    EXPECT_ERROR_STOP(wave.eta_t(0.0, 0.0, 0.0, N), message);
    EXPECT_ERROR_STOP(wave.phi(0.0, 0.0, 0.0, 0.0, N), message);
    EXPECT_ERROR_STOP(wave.phi_t(0.0, 0.0, 0.0, 0.0, N), message);
    EXPECT_ERROR_STOP(wave.psi(0.0, 0.0, 0.0, N), message);
    EXPECT_ERROR_STOP(wave.phi_t_surface(0.0, 0.0, 0.0, N), message);
  }
}

}  // namespace
