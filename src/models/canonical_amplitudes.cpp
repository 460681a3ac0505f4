/*
 * Converts full-plane wave amplitudes into the half spectra of elevation and potential, and turns
 * free waves forward in time. The two functions share no state; a caller can rotate amplitudes
 * first and split the result afterwards.
 */
#include "models/canonical_amplitudes.hpp"

#include <algorithm>
#include <cmath>

void split_amplitudes(std::span<const complex> a, std::int64_t nx, std::int64_t ny,
                      int ndim, std::span<const double> sqrt_omega_2g,
                      std::span<const double> sqrt_2g_omega, std::span<complex> etah,
                      std::span<complex> psih) {
  const std::int64_t nxl = nx;
  const std::int64_t nyl = ny;
  const std::int64_t nxh = nxl / 2 + 1;
  const std::int64_t rows = (ndim == 2 && nyl >= 2) ? nyl : 1;
  // Clearing first matters when only one row is written below, because the remaining rows must
  // read as zero.
  std::fill(etah.begin(), etah.end(), complex{});
  std::fill(psih.begin(), psih.end(), complex{});

  for (std::int64_t j = 0; j < rows; ++j) {
    const std::int64_t jm = mirror_index(j, nyl);
    for (std::int64_t i = 0; i < nxh; ++i) {
      // With nxl = 8 the half row is i = 0..4: bin 3 pairs with bin 5, while bins 0 and 4 are
      // their own mirrors.
      const std::int64_t im = mirror_index(i, nxl);
      const complex ak = a[static_cast<std::size_t>(i + nxl * j)];
      const complex am = std::conj(a[static_cast<std::size_t>(im + nxl * jm)]);
      const auto q = static_cast<std::size_t>(i + nxh * j);
      const complex sum = ak + am;
      const complex diff = ak - am;
      // etah = w (a + conj a_m); psih = -i w' (a - conj a_m), i.e. (w' im, -w' re).
      etah[q] = {sqrt_omega_2g[q] * sum.real(), sqrt_omega_2g[q] * sum.imag()};
      psih[q] = {sqrt_2g_omega[q] * diff.imag(), -sqrt_2g_omega[q] * diff.real()};
    }
  }
}

void rotate_amplitudes(std::span<const complex> b0, std::span<const double> omega, double t,
                       std::span<complex> out) {
  for (std::size_t q = 0; q < b0.size(); ++q) {
    const double phase = -omega[q] * t;
    const double c = std::cos(phase);
    const double s = std::sin(phase);
    // Copying b0[q] before the write lets out be the same storage as b0.
    const complex b = b0[q];
    out[q] = {b.real() * c - b.imag() * s, b.real() * s + b.imag() * c};
  }
}
