// The HOSM model against the fifth-order Stokes wave: its right-hand side
// of a Stokes state is the wave's steady translation to the model's order,
// and a run started from the wave keeps it and moves it at the fifth-order
// phase speed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "hosm/wave_model_hosm.hpp"
#include "hosm_fixture.hpp"
#include "initial/initial_condition_stokes.hpp"
#include "models/stokes.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/random_numbers.hpp"

using namespace hosm_test;

namespace {

// x derivative of a one-dimensional grid field, spectrally.
std::vector<double> x_derivative(fft_layer& layer, const std::vector<double>& f, double dkx) {
  std::vector<complex> F = layer.forward(f);
  for (std::size_t i = 0; i < F.size(); ++i) F[i] *= complex(0.0, double(i) * dkx);
  if (f.size() % 2 == 0) F.back() = 0.0;
  return layer.backward(F);
}

double mean_of(const std::vector<double>& f) {
  double s = 0.0;
  for (double v : f) s += v;
  return s / double(f.size());
}

class HosmStokes : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_.nx = 32;
    grid_.dkx = 1.0;
  }
  // The fifth-order wave of steepness ka on the first mode of the grid, as
  // the Stokes initial condition hands it to the model, on the layer of the
  // grids.
  void stokes_fields(fft_layer& layer, double ka, std::vector<double>& eta, std::vector<double>& psi) {
    random_init(1);  // every initial condition draws its phases when it is made
    initial_condition_stokes(grid_.sim(), layer, ka / grid_.dkx, grid_.dkx, 0.0, 5).get_fields(eta, psi);
  }
  periodic_grid grid_;
};

// A steady wave moving at c satisfies eta_t = -c eta_x and psi_t = -c psi_x
// + const. The model of order M misses the terms of order M + 1, the state
// those of order 6, so the error falls by 2^(M+1) when the steepness halves
// (once the steepness is small enough for the next order's share to fade:
// the last two halvings are checked). M = 1 says less: for the deep-water
// wave the second-order part of eta_t vanishes.
TEST_F(HosmStokes, RightHandSideIsTheSteadyTranslationToTheModelsOrder) {
  const double g = grid_.g, k = grid_.dkx;
  for (int M = 2; M <= 5; ++M) {
    SCOPED_TRACE("M = " + std::to_string(M));
    grid_.fx = M;
    double error_eta[4], error_psi[4];
    for (int s = 0; s < 4; ++s) {
      const double ka = 0.04 / (1 << s);
      fft_layer layer = grid_.layer();
      std::vector<double> eta, psi;
      stokes_fields(layer, ka, eta, psi);
      const double c = stokes(ka / k, k, 0.0, -1.0, g).omega(5) / k;
      hosm_rhs rhs = grid_.make_rhs(layer, M);
      std::vector<double> eta_t(eta.size()), psi_t(eta.size());
      rhs.rhs(0.0, eta, psi, eta_t, psi_t, M);
      const auto eta_x = x_derivative(layer, eta, k), psi_x = x_derivative(layer, psi, k);
      const double bernoulli = mean_of(psi_t);
      error_eta[s] = error_psi[s] = 0.0;
      for (std::size_t q = 0; q < eta.size(); ++q) {
        error_eta[s] = std::max(error_eta[s], std::abs(eta_t[q] + c * eta_x[q]) / std::sqrt(g / k));
        error_psi[s] = std::max(error_psi[s], std::abs(psi_t[q] - bernoulli + c * psi_x[q]) / (g / k));
      }
    }
    const double expected = std::pow(2.0, M + 1);
    for (int s = 1; s < 3; ++s) {
      EXPECT_NEAR(error_eta[s] / error_eta[s + 1], expected, 0.15 * expected);
      EXPECT_NEAR(error_psi[s] / error_psi[s + 1], expected, 0.15 * expected);
    }
  }
}

// Over 20 periods the fifth-order model keeps the wave's first-harmonic
// amplitude and turns its phase at the fifth-order frequency, whose last
// correction eps^4 / 8 is 1.25e-5 here: the measured frequency meets it to
// within 1e-6 (what is left is of order eps^6).
TEST_F(HosmStokes, FifthOrderRunKeepsTheWaveAndItsPhaseSpeed) {
  const double g = grid_.g, k = grid_.dkx, ka = 0.1;
  grid_.fx = 5;
  fft_layer layer = grid_.layer();
  std::vector<double> eta, psi;
  stokes_fields(layer, ka, eta, psi);
  const stokes wave(ka / k, k, 0.0, -1.0, g);
  wave_model_hosm m(grid_.sim(), grid_.ext(), layer, 5, eta, psi, "ode113", 1e-13, 1e-11, 0.1, 0, false, 0,
                    std::nullopt, {});
  const double amplitude = std::abs(m.get_etah()[1]);
  const double period = 2.0 * M_PI / wave.omega(5);
  double unwrapped = 0.0, last = std::arg(m.get_etah()[1]), largest_change = 0.0;
  const int periods = 20, per_period = 4;
  for (int p = 1; p <= periods * per_period; ++p) {
    m.step(p * period / per_period);
    ASSERT_EQ(m.status(), wave_model::step_outcome::done);
    const complex first = m.get_etah()[1];
    unwrapped += std::remainder(std::arg(first) - last, 2.0 * M_PI);
    last = std::arg(first);
    largest_change = std::max(largest_change, std::abs(std::abs(first) / amplitude - 1.0));
  }
  const double omega = -unwrapped / (periods * period);
  EXPECT_LT(largest_change, 1e-5);
  EXPECT_NEAR(omega / wave.omega(5), 1.0, 1e-6);
  EXPECT_GT(std::abs(omega / wave.omega(3) - 1.0), 1e-5);
}

}  // namespace
