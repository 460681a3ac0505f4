#include "models/canonical_amplitudes.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

#include "numerics/complex.hpp"
#include "testing/spectral_setup.hpp"

namespace {

using testing_support::spectral_setup;

struct grid_case {
  std::int64_t nx, ny;
};

class SplitAmplitudes : public ::testing::TestWithParam<grid_case> {};

std::vector<double> random_field(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> f(n);
  for (double& v : f) v = u(gen);
  return f;
}

// The full-plane value at bin (i, j) of the half spectrum of a real field.
complex full_plane(const std::vector<complex>& half, const grid& g, std::int64_t i, std::int64_t j) {
  if (i < g.nxh) return half[static_cast<std::size_t>(i + g.nxh * j)];
  const std::int64_t im = mirror_index(i, g.nx), jm = mirror_index(j, g.ny);
  return std::conj(half[static_cast<std::size_t>(im + g.nxh * jm)]);
}

// Amplitudes built from real fields by the canonical formula split back into
// the fields' half spectra on every bin but k = 0, which becomes 0. This
// exercises the mirror of every bin, including those that are their own
// mirror on even grids.
TEST_P(SplitAmplitudes, CanonicalAmplitudesOfRealFieldsSplitBackIntoTheirSpectra) {
  const auto [nx, ny] = GetParam();
  const spectral_setup s(nx, ny, 60.0, 45.0, 7.0);
  const std::vector<complex> etah = s.layer.forward(random_field(s.full(), 1));
  const std::vector<complex> psih = s.layer.forward(random_field(s.full(), 2));
  const std::vector<double> w_eta = s.sim.get_sqrt_2g_omega_full();
  const std::vector<double> w_psi = s.sim.get_sqrt_omega_2g_full();
  std::vector<complex> a(s.full());
  for (std::int64_t j = 0; j < s.sim.ny; ++j)
    for (std::int64_t i = 0; i < s.sim.nx; ++i) {
      const auto q = static_cast<std::size_t>(i + s.sim.nx * j);
      a[q] = w_eta[q] * full_plane(etah, s.sim, i, j) + complex(0.0, w_psi[q]) * full_plane(psih, s.sim, i, j);
    }
  a[0] = {3.0, -4.0};  // k = 0 carries no wave whatever it holds

  std::vector<complex> e(s.half()), p(s.half());
  split_amplitudes(a, s.sim.nx, s.sim.ny, s.sim.ndim, s.sim.get_sqrt_omega_2g(), s.sim.get_sqrt_2g_omega(), e, p);
  EXPECT_EQ(e[0], complex(0.0, 0.0));
  EXPECT_EQ(p[0], complex(0.0, 0.0));
  for (std::size_t q = 1; q < s.half(); ++q) {
    EXPECT_NEAR(std::abs(e[q] - etah[q]), 0.0, 1e-15) << q;
    EXPECT_NEAR(std::abs(p[q] - psih[q]), 0.0, 1e-15) << q;
  }
}

// Whatever the amplitudes, the split spectra are those of real fields: a
// transform to the grid and back returns them, so bins that are their own
// mirror come out real and the kx = 0 column conjugate-symmetric.
TEST_P(SplitAmplitudes, ArbitraryAmplitudesGiveSpectraOfRealFields) {
  const auto [nx, ny] = GetParam();
  const spectral_setup s(nx, ny, 60.0, 45.0, -1.0);
  const std::vector<double> re = random_field(s.full(), 3), im = random_field(s.full(), 4);
  std::vector<complex> a(s.full());
  for (std::size_t q = 0; q < a.size(); ++q) a[q] = {re[q], im[q]};
  std::vector<complex> e(s.half()), p(s.half());
  split_amplitudes(a, s.sim.nx, s.sim.ny, s.sim.ndim, s.sim.get_sqrt_omega_2g(), s.sim.get_sqrt_2g_omega(), e, p);
  const std::vector<complex> e2 = s.layer.forward(s.layer.backward(e));
  const std::vector<complex> p2 = s.layer.forward(s.layer.backward(p));
  for (std::size_t q = 0; q < s.half(); ++q) {
    EXPECT_NEAR(std::abs(e2[q] - e[q]), 0.0, 1e-14) << q;
    EXPECT_NEAR(std::abs(p2[q] - p[q]), 0.0, 1e-14) << q;
  }
  if (s.sim.nx_even) {
    const auto nyq = static_cast<std::size_t>(s.sim.nxh - 1);
    const double w = s.sim.get_sqrt_omega_2g()[nyq], w2 = s.sim.get_sqrt_2g_omega()[nyq];
    EXPECT_EQ(e[nyq], complex(2.0 * w * a[nyq].real(), 0.0));
    EXPECT_EQ(p[nyq], complex(2.0 * w2 * a[nyq].imag(), 0.0));
  }
}

INSTANTIATE_TEST_SUITE_P(Parities, SplitAmplitudes,
                         ::testing::Values(grid_case{8, 1}, grid_case{7, 1}, grid_case{8, 6}, grid_case{7, 5},
                                           grid_case{8, 5}, grid_case{7, 6}));

}  // namespace
