#include "models/wave_model_linear.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numerics/complex.hpp"
#include "testing/spectral_setup.hpp"

namespace {

using testing_support::spectral_setup;

constexpr double pi = 3.141592653589793;
constexpr double g = 9.81;

double dispersion(double k, double h) { return std::sqrt(g * k * (h > 0.0 ? std::tanh(k * h) : 1.0)); }

struct wave_case {
  std::int64_t nx, ny;
  std::int64_t mx, my;  // signed wavenumber indices of the wave
  double h;
};

class LinearSingleWave : public ::testing::TestWithParam<wave_case> {};

// One canonical amplitude b at wavenumber k (its mirror empty) is the
// progressive wave eta = A cos(k.x - omega t + phi) with A = 2 sqrt(omega/2g)
// |b|, psi = (g A / omega) sin(...), eta_t = A omega sin(...), psi_t = -g eta,
// omega^2 = g k tanh(kh); its energy is g A^2 / 2.
TEST_P(LinearSingleWave, ProgressiveWaveWithLinearDispersion) {
  const auto [nx, ny, mx, my, h] = GetParam();
  const double lx = 120.0, ly = 90.0;
  const spectral_setup s(nx, ny, lx, ly, h, 3);
  const double kx = 2 * pi * mx / lx, ky = ny > 1 ? 2 * pi * my / ly : 0.0;
  const double k = std::hypot(kx, ky), omega = dispersion(k, h);
  const double A = 0.4, phi = 0.7;
  std::vector<complex> b0(s.full());
  b0[s.full_bin(mx, my)] = std::polar(A / (2.0 * std::sqrt(omega / (2.0 * g))), phi);
  wave_model_linear m(s.sim, s.ext, b0, s.layer);
  EXPECT_EQ(m.status(), wave_model::step_outcome::done);
  EXPECT_EQ(m.nx_ext(), s.ext.nx);

  const std::vector<double> x = s.sim.get_x(), y = s.sim.get_y();
  for (double t : {0.0, 3.7, 250.0, -41.3}) {
    m.step(t);
    EXPECT_EQ(m.t(), t);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done);
    const auto eta = m.get_eta(), psi = m.get_psi(), eta_t = m.get_eta_t(), psi_t = m.get_psi_t();
    for (std::size_t q = 0; q < s.full(); ++q) {
      const double th = kx * x[q] + ky * y[q] - omega * t + phi;
      ASSERT_NEAR(eta[q], A * std::cos(th), 1e-13) << "t = " << t << ", q = " << q;
      ASSERT_NEAR(psi[q], g * A / omega * std::sin(th), 1e-13 * g / omega);
      ASSERT_NEAR(eta_t[q], A * omega * std::sin(th), 1e-13 * omega);
      ASSERT_EQ(psi_t[q], -g * eta[q]);
    }
    EXPECT_NEAR(m.energy(), 0.5 * g * A * A, 1e-13);
    EXPECT_NEAR(m.mean(), 0.0, 1e-16);
  }
}

INSTANTIATE_TEST_SUITE_P(Waves, LinearSingleWave,
                         ::testing::Values(wave_case{64, 1, 5, 0, -1.0}, wave_case{63, 1, 5, 0, 4.0},
                                           wave_case{64, 1, -7, 0, 10.0}, wave_case{32, 16, 3, -2, -1.0},
                                           wave_case{31, 17, -4, 5, 6.0}, wave_case{32, 15, 2, 7, 25.0}));

// A random linear sea: b0 on every bin, k = 0 and its mirror included.
std::vector<complex> random_amplitudes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> u(0.0, 0.1);
  std::vector<complex> b(n);
  for (complex& v : b) v = {u(gen), u(gen)};
  return b;
}

TEST(LinearModel, EnergyOfARandomSeaIsConservedForwardAndBackward) {
  for (double h : {-1.0, 3.0}) {
    const spectral_setup s(24, 20, 50.0, 40.0, h);
    wave_model_linear m(s.sim, s.ext, random_amplitudes(s.full(), 5), s.layer);
    const double e0 = m.energy();
    EXPECT_GT(e0, 0.0);
    for (double t : {1.0, 17.3, -200.0, 1.0e4}) {
      m.step(t);
      EXPECT_NEAR(m.energy(), e0, 1e-13 * e0) << t;
      EXPECT_NEAR(m.mean(), 0.0, 1e-15);
    }
  }
}

// The state at t follows from b0 alone: stepping to t directly, or to t then
// t' then back to t, or to t twice, gives the same spectra bit for bit.
TEST(LinearModel, StateDependsOnlyOnTheRequestedTime) {
  const spectral_setup s(16, 12, 30.0, 20.0, 5.0);
  const auto b0 = random_amplitudes(s.full(), 9);
  wave_model_linear direct(s.sim, s.ext, b0, s.layer), wandering(s.sim, s.ext, b0, s.layer);
  direct.step(12.5);
  wandering.step(12.5);
  wandering.step(-3.25);
  wandering.step(12.5);
  EXPECT_EQ(wandering.get_etah(), direct.get_etah());
  EXPECT_EQ(wandering.get_psih(), direct.get_psih());
  // Step 0 reproduces the constructor's state.
  wave_model_linear fresh(s.sim, s.ext, b0, s.layer);
  const auto e0 = fresh.get_etah();
  wandering.step(0.0);
  EXPECT_EQ(wandering.get_etah(), e0);
}

TEST(LinearModel, CachesFollowTheStep) {
  const spectral_setup s(16, 1, 30.0, 0.0, -1.0);
  wave_model_linear m(s.sim, s.ext, random_amplitudes(s.full(), 2), s.layer);
  using fields = wave_model::fields;
  const auto flags = [&] { return m.valid_fields(); };
  const fields after_step = fields::etah | fields::psih;
  EXPECT_EQ(flags(), after_step);
  m.get_eta();
  m.get_psi();
  m.get_eta_t();
  m.get_psi_t();
  m.get_etah_t();
  m.get_psih_t();
  EXPECT_EQ(flags(), fields::eta | fields::psi | fields::eta_t | fields::etah | fields::psih);
  // Stepping to the same time again keeps the spectra and drops the caches.
  const auto etah = m.get_etah();
  m.step(0.0);
  EXPECT_EQ(flags(), after_step);
  EXPECT_EQ(m.get_etah(), etah);
  // psi_t right after a step, before any get_eta, belongs to the new time.
  m.step(2.0);
  const auto psi_t = m.get_psi_t();
  const auto eta = m.get_eta();
  for (std::size_t q = 0; q < eta.size(); ++q) EXPECT_EQ(psi_t[q], -g * eta[q]);
}

// The spectral time derivatives are those of the evolving state: central
// differences of etah and psih over a short time step agree with them.
TEST(LinearModel, SpectralTimeDerivativesMatchTheEvolution) {
  const spectral_setup s(20, 9, 60.0, 30.0, 8.0);
  wave_model_linear m(s.sim, s.ext, random_amplitudes(s.full(), 4), s.layer);
  const double t = 3.0, dt = 1e-4;
  m.step(t + dt);
  const auto ep = m.get_etah(), pp = m.get_psih();
  m.step(t - dt);
  const auto em = m.get_etah(), pm = m.get_psih();
  m.step(t);
  const auto et = m.get_etah_t(), pt = m.get_psih_t();
  double scale = 0.0;
  for (const auto& v : et) scale = std::max(scale, std::abs(v));
  for (std::size_t q = 0; q < s.half(); ++q) {
    EXPECT_NEAR(std::abs((ep[q] - em[q]) / (2 * dt) - et[q]), 0.0, 1e-6 * scale) << q;
    EXPECT_NEAR(std::abs((pp[q] - pm[q]) / (2 * dt) - pt[q]), 0.0, 1e-6 * g * scale) << q;
  }
}

}  // namespace
