// The vertical transfer of a harmonic field between the free surface and a
// level, and the HOSM kinematics built on it: exact single-mode factors,
// the potential of a known field recovered from its surface values, the
// surface vertical velocity, and phi, phi_t of a Stokes wave at z = 0.

#include "kinematics/kinematics_hosm_accurate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosm/hosm_fixture.hpp"
#include "hosm/wave_model_hosm.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "state/config.hpp"

using namespace hosm_test;

namespace {

// The grids of a domain, their layer and calm water on them.
struct calm_domain {
  grid sim, ext;
  fft_layer layer;
  wave_model_linear calm;
  explicit calm_domain(const periodic_grid& g)
      : sim(g.sim()),
        ext(g.ext()),
        layer(sim.nx, sim.ny, ext.nx, ext.ny),
        calm(sim, ext, std::vector<complex>(std::size_t(sim.n)), layer) {}
};

// A kinematics object with nothing of its own, to call the transfer on.
class bare_kinematics final : private calm_domain, public kinematics {
 public:
  explicit bare_kinematics(const periodic_grid& g) : calm_domain(g), kinematics(sim, ext, calm, layer) {}
  fft_layer& transforms() { return layer; }
  std::vector<double> get_psi(double) const override { return {}; }
  std::vector<complex> get_psih(double) const override { return {}; }
  std::vector<double> get_psi_t(double) const override { return {}; }
  std::vector<complex> get_psih_t(double) const override { return {}; }
};

// Order-M truncation of exp(x): sum of x^i / i!, i < M.
double truncated_exp(double x, int M) {
  double s = 0.0, term = 1.0;
  for (int i = 0; i < M; ++i) {
    s += term;
    term *= x / double(i + 1);
  }
  return s;
}

std::vector<double> scaled(const std::vector<double>& f, double s) {
  std::vector<double> r(f);
  for (double& v : r) v *= s;
  return r;
}

// A field given by its values at every point of a grid.
template <class F>
std::vector<double> sample_points(const periodic_grid& p, F f) {
  std::vector<double> v;
  const double dx = p.lx() / p.nx, dy = p.ny > 1 ? p.ly() / p.ny : 0.0;
  for (int j = 0; j < p.ny; ++j)
    for (int i = 0; i < p.nx; ++i) v.push_back(f(i * dx, j * dy));
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// One mode over a constant height: the truncated exponential and its finite-
// depth twin.

TEST(KinematicsTransfer, OneModeOverAConstantHeightGetsTheTruncatedFactor) {
  periodic_grid g;
  g.nx = 16;
  g.dkx = 0.5;
  g.fx = 3;
  bare_kinematics kin(g);
  const periodic_grid e = g.extended();
  const int mode = 3;
  const double k = mode * g.dkx;
  const std::vector<double> F = sparse_field::cosine(mode, 0, 0.7, 0.4).sample(e);
  const std::size_t ne = F.size();
  const std::vector<double> ones(kin.tanh_kh_ext().begin(), kin.tanh_kh_ext().end());
  for (int M = 1; M <= 5; ++M) {
    const double d0 = 0.3, a0 = 0.25, b0 = -0.1;
    const std::vector<double> to = kin.transfer_to_level(F, std::vector<double>(ne, d0), ones, M);
    EXPECT_LT(max_abs_diff(to, scaled(F, truncated_exp(-k * d0, M))), 1e-14) << "M = " << M;
    const std::vector<double> between =
        kin.transfer_between_levels(F, std::vector<double>(ne, a0), std::vector<double>(ne, b0), ones, M);
    EXPECT_LT(max_abs_diff(between, scaled(F, truncated_exp(k * (b0 - a0), M))), 1e-14) << "M = " << M;
    // In N steps from eta - z = d0: each step spans d0 / N.
    const double z = -0.4;
    const std::vector<double> eta(ne, z + d0);
    const std::vector<double> Fs = sparse_field::cosine(mode, 0, 0.7, 0.4).sample(g);
    for (int N : {0, 1, 2, 5}) {
      const int steps = std::max(N, 1);
      const double factor = std::pow(truncated_exp(-k * d0 / steps, M), steps);
      EXPECT_LT(max_abs_diff(kin.potential_at_level(F, eta, z, M, N), scaled(Fs, factor)), 1e-13)
          << "M = " << M << ", N = " << N;
    }
  }
  // A constant field: no higher modal field arises.
  const std::vector<double> c(ne, 1.25), d(ne, 0.6);
  EXPECT_LT(max_abs_diff(kin.transfer_to_level(c, d, ones, 4), c), 1e-15);
}

TEST(KinematicsTransfer, FiniteDepthFactorIsTheSeriesOfTheCoshRatio) {
  periodic_grid g;
  g.nx = 16;
  g.dkx = 0.5;
  g.h = 3.0;
  g.fx = 3;
  bare_kinematics kin(g);
  const periodic_grid e = g.extended();
  const int mode = 2;
  const double k = mode * g.dkx, z = -1.0, d0 = 0.35;
  std::vector<double> T(kin.k_ext().size());
  for (std::size_t i = 0; i < T.size(); ++i) T[i] = std::tanh(kin.k_ext()[i] * (z + g.h));
  const double t = std::tanh(k * (z + g.h));
  const std::vector<double> F = sparse_field::sine(mode, 0, 1.1).sample(e);
  // cosh(k (z + h)) / cosh(k (z + d + h)) = 1 - k T d + k^2 (T^2 - 1/2) d^2 + ...
  const double series = 1.0 - k * t * d0 + k * k * (t * t - 0.5) * d0 * d0;
  EXPECT_LT(max_abs_diff(kin.transfer_to_level(F, std::vector<double>(F.size(), d0), T, 3), scaled(F, series)), 1e-14);
}

// ---------------------------------------------------------------------------
// A known potential recovered from its values on a wavy surface.

struct level_case {
  double h, z;
};

TEST(KinematicsTransfer, PotentialOfAFreeFieldComesBackFromItsSurfaceValues) {
  for (const level_case c : {level_case{-1.0, 0.0}, level_case{-1.0, -0.8}, level_case{6.0, 0.0}, level_case{6.0, -1.5}}) {
    periodic_grid g;
    g.nx = 32;
    g.dkx = 0.5;
    g.h = c.h;
    const double k1 = 2 * g.dkx, k2 = 3 * g.dkx;
    // phi = sum b_j f_j(z) sin(k_j x + th_j), f = cosh(k (z + h)) / cosh(k h) or exp(k z).
    auto vertical = [&](double k, double z) {
      return c.h > 0 ? std::cosh(k * (z + c.h)) / std::cosh(k * c.h) : std::exp(k * z);
    };
    auto phi = [&](double x, double z) {
      return 0.8 * vertical(k1, z) * std::sin(k1 * x) + 0.3 * vertical(k2, z) * std::sin(k2 * x + 0.5);
    };
    auto eta = [&](double x) { return 0.12 * std::cos(k1 * x) + 0.04 * std::cos(k2 * x - 0.3); };
    double previous = 1e300;
    for (int M : {1, 2, 4, 6}) {
      g.fx = M;
      bare_kinematics kin(g);
      const periodic_grid e = g.extended();
      const std::vector<double> F = sample_points(e, [&](double x, double) { return phi(x, eta(x)); });
      const std::vector<double> eta_e = sample_points(e, [&](double x, double) { return eta(x); });
      const std::vector<double> exact = sample_points(g, [&](double x, double) { return phi(x, c.z); });
      const double error = max_abs_diff(kin.potential_at_level(F, eta_e, c.z, M, 20), exact);
      EXPECT_LT(error, 0.5 * previous) << "M = " << M << ", h = " << c.h << ", z = " << c.z;
      previous = error;
    }
    // Order 6 over heights of k (eta - z) up to 2.3.
    EXPECT_LT(previous, 5e-5) << "h = " << c.h << ", z = " << c.z;
  }
}

TEST(KinematicsTransfer, ModalPotentialsAddUpToTheSurfaceVerticalVelocity) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.5;
  g.fx = 6;
  bare_kinematics kin(g);
  const periodic_grid e = g.extended();
  const double k = 2 * g.dkx;
  auto eta = [&](double x) { return 0.15 * std::cos(k * x); };
  const std::vector<double> eta_e = sample_points(e, [&](double x, double) { return eta(x); });
  const std::vector<double> psi_e = sample_points(e, [&](double x, double) { return std::exp(k * eta(x)) * std::sin(k * x); });
  std::vector<complex> psih(kin.k_ext().size());
  kin.transforms().forward_ext(psi_e, psih);
  // phi = exp(k z) sin(k x): phi_z on the surface.
  const std::vector<double> w_exact = sample_points(e, [&](double x, double) { return k * std::exp(k * eta(x)) * std::sin(k * x); });
  const std::size_t ne = eta_e.size();
  double previous = 1e300;
  for (int n = 1; n <= 6; ++n) {
    const std::vector<double> W = kin.modal_potentials(eta_e, psih, n);
    ASSERT_EQ(W.size(), ne * std::size_t(n));
    std::vector<double> sum(ne, 0.0);
    for (int j = 0; j < n; ++j)
      for (std::size_t i = 0; i < ne; ++i) sum[i] += W[std::size_t(j) * ne + i];
    const double error = max_abs_diff(sum, w_exact);
    EXPECT_LT(error, 0.5 * previous) << "n = " << n;
    previous = error;
  }
  EXPECT_LT(previous, 1e-5);
}

// ---------------------------------------------------------------------------
// The HOSM kinematics of a model.

class HosmKinematics : public ::testing::Test {
 protected:
  void SetUp() override { reset_config(); }
  void TearDown() override { reset_config(); }

  // A deep-water Stokes wave of steepness ka (as in the model tests): its
  // potential B exp(k z) sin(k x - omega t).
  void make_wave(int M, double ka) {
    g.nx = 32;
    g.dkx = 0.5;
    g.fx = M;
    k = 2 * g.dkx;
    const double a = ka / k;
    omega = std::sqrt(g.g * k) * (1.0 + 0.5 * ka * ka);
    B = a * std::sqrt(g.g / k) * (1.0 - ka * ka / 8.0);
    eta = sample_points(g, [&](double x, double) {
      return a * (std::cos(k * x) + 0.5 * ka * std::cos(2 * k * x) + 0.375 * ka * ka * std::cos(3 * k * x));
    });
    psi.clear();
    for (std::size_t i = 0; i < eta.size(); ++i) psi.push_back(B * std::exp(k * eta[i]) * std::sin(k * (g.lx() / g.nx) * double(i)));
    const grid sim = g.sim(), ext = g.ext();
    layer = std::make_unique<fft_layer>(sim.nx, sim.ny, ext.nx, ext.ny);
    model = std::make_unique<wave_model_hosm>(sim, ext, *layer, M, eta, psi, "ode113", 1e-13, 1e-11, 0.1, 0, false,
                                              0, std::nullopt, hosm_settings{});
  }

  periodic_grid g;
  double k = 0, omega = 0, B = 0;
  std::vector<double> eta, psi;
  std::unique_ptr<fft_layer> layer;
  std::unique_ptr<wave_model_hosm> model;
};

TEST_F(HosmKinematics, StokesWavePotentialAndItsRateAtTheStillWaterLevel) {
  make_wave(4, 0.1);
  kinematics_hosm_accurate kin(g.sim(), g.ext(), *model, 4, 20, *layer);
  kin.update(0.0);
  const std::vector<double> phi0 = sample_points(g, [&](double x, double) { return B * std::sin(k * x); });
  const std::vector<double> phi_t0 = sample_points(g, [&](double x, double) { return -omega * B * std::cos(k * x); });
  // Third-order Stokes: the errors are of relative order (ka)^3.
  EXPECT_LT(max_abs_diff(kin.get_psi(0.0), phi0), 2e-3 * B);
  EXPECT_LT(max_abs_diff(kin.get_psi_t(0.0), phi_t0), 2e-3 * omega * B);
  // The surface potential itself is clearly not the one at z = 0.
  EXPECT_GT(max_abs_diff(model->get_psi(), phi0), 5e-2 * B);

  // Later: the wave has travelled on; the same relations hold at its phase.
  model->step(1.0);
  kin.update(1.0);
  const std::vector<double> phi1 = sample_points(g, [&](double x, double) { return B * std::sin(k * x - omega); });
  EXPECT_LT(max_abs_diff(kin.get_psi(0.0), phi1), 3e-3 * B);
  // Below the surface the potential decays as exp(k z).
  const std::vector<double> deep = sample_points(g, [&](double x, double) { return B * std::exp(-k) * std::sin(k * x - omega); });
  EXPECT_LT(max_abs_diff(kin.get_psi(-1.0), deep), 3e-3 * B);
}

TEST_F(HosmKinematics, OrderOneHandsOutTheSurfaceFieldsAtEveryLevel) {
  make_wave(1, 0.1);
  kinematics_hosm_accurate kin(g.sim(), g.ext(), *model, 1, 20, *layer);
  kin.update(0.0);
  for (double z : {0.0, -0.7}) {
    EXPECT_LT(max_abs_diff(kin.get_psi(z), model->get_psi()), 1e-14) << "z = " << z;
    EXPECT_LT(max_abs_diff(kin.get_psi_t(z), model->get_psi_t()), 1e-13) << "z = " << z;
  }
}

// The HOSM kinematics with a way to spoil its cached potential, so that a
// cache hit shows.
class spoilable_kinematics final : public kinematics_hosm_accurate {
 public:
  using kinematics_hosm_accurate::kinematics_hosm_accurate;
  void spoil_cached_potential() { psi_.values[0] = 123.0; }
};

TEST_F(HosmKinematics, SpectraFollowTheFieldsAndEveryLevelIsCached) {
  make_wave(3, 0.1);
  spoilable_kinematics kin(g.sim(), g.ext(), *model, 3, 5, *layer);
  kin.update(0.0);
  const std::vector<double> psi0 = kin.get_psi(0.0);
  EXPECT_EQ(kin.psi_level(), 0.0);
  EXPECT_EQ(kin.get_psih(0.0), layer->forward(psi0));
  EXPECT_EQ(kin.get_psih_t(-0.0), layer->forward(kin.get_psi_t(0.0)));
  // A hit returns the cache without recomputing: spoil the cache to see it.
  kin.spoil_cached_potential();
  EXPECT_EQ(kin.get_psi(-0.0)[0], 123.0);
  EXPECT_NE(kin.get_psi(-0.5)[0], 123.0);
  EXPECT_EQ(kin.psi_level(), -0.5);
  // The update empties the level caches.
  kin.update(0.0);
  EXPECT_EQ(kin.get_psi(0.0), psi0);
}
