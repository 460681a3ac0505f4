#include "numerics/wave_energy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A progressive linear wave eta = a cos(kx), psi = (g a / omega) sin(kx),
// eta_t = a omega sin(kx) carries g a^2 / 2 (half kinetic, half potential)
// whatever its wavenumber, depth or the number of points per wavelength.
TEST(WaveEnergy, ProgressiveWaveCarriesHalfGASquared) {
  const double g = 9.81, a = 0.7;
  for (int nx : {4, 7, 64}) {
    for (double h : {-1.0, 3.0}) {
      const double lx = 100.0, k = 2 * 3.141592653589793 / lx;
      const double omega = std::sqrt(g * k * (h > 0 ? std::tanh(k * h) : 1.0));
      std::vector<double> eta(nx), psi(nx), eta_t(nx);
      for (int i = 0; i < nx; ++i) {
        const double x = lx * i / nx;
        eta[i] = a * std::cos(k * x);
        psi[i] = g * a / omega * std::sin(k * x);
        eta_t[i] = a * omega * std::sin(k * x);
      }
      EXPECT_NEAR(wave_energy(eta, psi, eta_t, g), 0.5 * g * a * a, 1e-13) << nx << " " << h;
    }
  }
}

TEST(WaveEnergy, EmptyGridIsNotANumber) {
  const std::vector<double> none;
  EXPECT_TRUE(std::isnan(wave_energy(none, none, none, 9.81)));
}

}  // namespace
