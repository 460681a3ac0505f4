// The vertical transfer of a harmonic field between the free surface and a
// level, and the HOSM kinematics built on it: exact single-mode factors,
// the potential of a known field recovered from its surface values, the
// surface vertical velocity, and phi, phi_t of a Stokes wave at z = 0.

#include "kinematics/kinematics_hosm_accurate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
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

// A kinematics object with nothing of its own, to call the transfer on,
// with forms of the transfer that return new arrays.
class bare_kinematics final : private calm_domain, public kinematics {
 public:
  explicit bare_kinematics(const periodic_grid& g) : calm_domain(g), kinematics(sim, ext, calm, layer) {}
  fft_layer& transforms() { return layer; }
  const std::vector<double>& get_psi(double) const override { return psi_.values; }
  const std::vector<complex>& get_psih(double) const override { return psih_.values; }
  const std::vector<double>& get_psi_t(double) const override { return psi_t_.values; }
  const std::vector<complex>& get_psih_t(double) const override { return psih_t_.values; }

  std::vector<double> to_level(const std::vector<double>& F, const std::vector<double>& d,
                               const std::vector<double>& T, int M) const {
    std::vector<double> out(F.size());
    transfer_to_level(F, d, T, M, out);
    return out;
  }
  std::vector<double> between(const std::vector<double>& F, const std::vector<double>& A,
                              const std::vector<double>& B, const std::vector<double>& T, int M) const {
    std::vector<double> out(F.size());
    transfer_between_levels(F, A, B, T, M, out);
    return out;
  }
  std::vector<double> on_level(const std::vector<double>& F, const std::vector<double>& eta, double z, int M,
                               int N) const {
    std::vector<double> out(psi_.values.size());
    potential_at_level(F, eta, z, M, N, out);
    return out;
  }
  std::vector<double> modal(const std::vector<double>& eta, const std::vector<complex>& psih, int n) const {
    std::vector<double> out(eta.size() * std::size_t(n));
    modal_potentials(eta, psih, n, out);
    return out;
  }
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

// Sixteen points over a period of 4 pi, padded for order 3.
periodic_grid sixteen_points(double h = -1.0) {
  periodic_grid g;
  g.nx = 16;
  g.dkx = 0.5;
  g.h = h;
  g.fx = 3;
  return g;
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
  const periodic_grid g = sixteen_points();
  bare_kinematics kin(g);
  const periodic_grid e = g.extended();
  const int mode = 3;
  const double k = mode * g.dkx;
  const std::vector<double> F = sparse_field::cosine(mode, 0, 0.7, 0.4).sample(e);
  const std::size_t ne = F.size();
  const std::vector<double> ones(kin.tanh_kh_ext().begin(), kin.tanh_kh_ext().end());
  // Orders 9 and 10 lie past the orders whose loops are compiled for them.
  for (int M : {1, 2, 3, 4, 5, 9, 10}) {
    const double d0 = 0.3, a0 = 0.25, b0 = -0.1;
    const std::vector<double> d(ne, d0), A(ne, a0), B(ne, b0);
    const std::vector<double> to = kin.to_level(F, d, ones, M);
    EXPECT_LT(max_abs_diff(to, scaled(F, truncated_exp(-k * d0, M))), 1e-14) << "M = " << M;
    const std::vector<double> between = kin.between(F, A, B, ones, M);
    EXPECT_LT(max_abs_diff(between, scaled(F, truncated_exp(k * (b0 - a0), M))), 1e-14) << "M = " << M;
    // Into the field's own array, as the sub-steps carry their field: the
    // same bits.
    std::vector<double> in_place = F;
    kin.transfer_to_level(in_place, d, ones, M, in_place);
    EXPECT_EQ(in_place, to) << "M = " << M;
    in_place = F;
    kin.transfer_between_levels(in_place, A, B, ones, M, in_place);
    EXPECT_EQ(in_place, between) << "M = " << M;
    // In N steps from eta - z = d0: each step spans d0 / N.
    const double z = -0.4;
    const std::vector<double> eta(ne, z + d0);
    const std::vector<double> Fs = sparse_field::cosine(mode, 0, 0.7, 0.4).sample(g);
    for (int N : {0, 1, 2, 5}) {
      const int steps = std::max(N, 1);
      const double factor = std::pow(truncated_exp(-k * d0 / steps, M), steps);
      EXPECT_LT(max_abs_diff(kin.on_level(F, eta, z, M, N), scaled(Fs, factor)), 1e-13)
          << "M = " << M << ", N = " << N;
    }
  }
  // A constant field: no higher modal field arises.
  const std::vector<double> c(ne, 1.25), d(ne, 0.6);
  EXPECT_LT(max_abs_diff(kin.to_level(c, d, ones, 4), c), 1e-15);
}

TEST(KinematicsTransfer, FiniteDepthFactorIsTheSeriesOfTheCoshRatio) {
  const periodic_grid g = sixteen_points(3.0);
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
  EXPECT_LT(max_abs_diff(kin.to_level(F, std::vector<double>(F.size(), d0), T, 3), scaled(F, series)), 1e-14);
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
      const double error = max_abs_diff(kin.on_level(F, eta_e, c.z, M, 20), exact);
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
  for (int n = 1; n <= 10; ++n) {
    const std::vector<double> W = kin.modal(eta_e, psih, n);
    ASSERT_EQ(W.size(), ne * std::size_t(n));
    std::vector<double> sum(ne, 0.0);
    for (int j = 0; j < n; ++j)
      for (std::size_t i = 0; i < ne; ++i) sum[i] += W[std::size_t(j) * ne + i];
    const double error = max_abs_diff(sum, w_exact);
    EXPECT_LT(error, 0.5 * previous) << "n = " << n;
    previous = error;
    // The sum on its own, as the rate of the potential takes it: the slices
    // added in order, bit for bit.
    std::vector<double> w(ne);
    kin.vertical_velocity(eta_e, psih, n, w);
    EXPECT_EQ(w, sum) << "n = " << n;
  }
  EXPECT_LT(previous, 1e-8);
}

TEST(KinematicsTransfer, ArraysOfTheWrongSizeAreRefused) {
  bare_kinematics kin(sixteen_points());
  const std::size_t ne = std::size_t(kin.nx_ext()) * std::size_t(kin.ny_ext());
  const std::vector<double> F(ne, 1.0), T(kin.tanh_kh_ext().begin(), kin.tanh_kh_ext().end());
  const std::vector<complex> psih(T.size());
  std::vector<double> out(ne), short_field(ne - 1), grid_out(std::size_t(kin.n()));
  EXPECT_THROW(kin.transfer_to_level(F, short_field, T, 3, out), std::invalid_argument);
  EXPECT_THROW(kin.transfer_to_level(F, F, T, 3, short_field), std::invalid_argument);
  EXPECT_THROW(kin.transfer_between_levels(F, F, short_field, T, 3, out), std::invalid_argument);
  EXPECT_THROW(kin.transfer_between_levels(F, F, F, std::vector<double>(T.size() - 1), 3, out),
               std::invalid_argument);
  EXPECT_THROW(kin.potential_at_level(short_field, F, 0.0, 3, 2, grid_out), std::invalid_argument);
  EXPECT_THROW(kin.modal_potentials(F, psih, 2, out), std::invalid_argument);
  std::vector<double> slices(2 * ne);
  EXPECT_THROW(kin.modal_potentials(F, std::vector<complex>(psih.size() - 1), 2, slices), std::invalid_argument);
  EXPECT_THROW(kin.vertical_velocity(F, psih, 2, short_field), std::invalid_argument);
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
