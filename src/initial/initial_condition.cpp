/*
 * Converts a sea state between variance spectrum, real fields and canonical amplitudes, using
 * weights and random numbers prepared once by init. Spectra become amplitudes bin by bin with the
 * stored phases, while fields are transformed to half spectra, weighted and unfolded onto the full
 * wavenumber plane by assemble_amplitudes. The conversions read the arrays init fills, so it has
 * to run first, and those starting from fields also need the FFT layer.
 */
#include "initial/initial_condition.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

#include "models/canonical_amplitudes.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/random_numbers.hpp"

// Only the address is kept, so the layer must outlive this object.
void initial_condition::init(const grid& sim, fft_layer& fft) {
  init(sim);
  fft_ = &fft;
}

fft_layer& initial_condition::transforms() const {
  if (fft_ == nullptr) throw std::logic_error("initial_condition: built without an FFT layer");
  return *fft_;
}

void initial_condition::init(const grid& sim) {
  nx = sim.nx;
  ny = sim.ny;
  nxh = sim.nxh;
  nyh = sim.nyh;
  ndim = sim.ndim;
  nx_even = sim.nx_even;
  ny_even = sim.ny_even;
  g = sim.g;
  h = sim.h;
  // Half-plane weights go with transformed fields (row stride nxh), full-plane weights with
  // spectra (row stride nx); the same q means different bins in the two.
  sqrt_omega_2g = sim.get_sqrt_omega_2g();
  sqrt_2g_omega = sim.get_sqrt_2g_omega();
  sqrt_2g_omega_full = sim.get_sqrt_2g_omega_full();
  sqrt_omega_2g_full = sim.get_sqrt_omega_2g_full();
  kx = sim.get_kx_vector_full();
  ky = sim.get_ky_vector();

  const auto full = static_cast<std::size_t>(nx * ny);
  rand_phase.assign(full, 0.0);
  rand_factor.assign(full, 0.0);
  random_fill_2d(rand_phase, nx, ny);
  for (double& r : rand_phase) r *= 6.283185307179586;
  random_fill_2d(rand_factor, nx, ny);
  // Taking 1 - r keeps the logarithm finite at r = 0, where the factor is 0; r = 0.5 gives about
  // 0.833.
  for (double& r : rand_factor) r = std::sqrt(-std::log(1.0 - r));
}

double initial_condition::peak_omega() const {
  const std::vector<double> S = get_spectrum();
  // Starting at minus infinity lets the first ordinary value win; a NaN never passes the
  // comparison.
  double best = -std::numeric_limits<double>::infinity();
  std::size_t bi = 0;
  std::size_t bj = 0;
  for (std::size_t j = 0; j < static_cast<std::size_t>(ny); ++j) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(nx); ++i) {
      const double s = S[i + static_cast<std::size_t>(nx) * j];
      if (s > best) {
        best = s;
        bi = i;
        bj = j;
      }
    }
  }
  const double k = std::sqrt(kx[bi] * kx[bi] + ky[bj] * ky[bj]);
  // For g = 9.81 and k = 0.1 this gives about 0.990 in infinite depth and about 0.864 for h = 10.
  return h <= 0.0 ? std::sqrt(g * k) : std::sqrt(g * k * std::tanh(k * h));
}

std::vector<complex> initial_condition::spectrum_to_amplitudes(std::span<const double> S,
                                                                                  bool rand_amp) const {
  std::vector<complex> a(S.size());
  // S must follow the full-plane layout, since q also picks the weight, factor and phase. A
  // negative S would turn into NaN under the root.
  for (std::size_t q = 1; q < S.size(); ++q) {
    double A = std::sqrt(2.0 * S[q]) * sqrt_2g_omega_full[q];
    if (rand_amp) A *= rand_factor[q];
    a[q] = {A * std::cos(rand_phase[q]), A * std::sin(rand_phase[q])};
  }
  return a;  // bin k = 0 (q = 0) holds no wave
}

std::vector<complex> initial_condition::assemble_amplitudes(std::span<const complex> E,
                                                                               std::span<const complex> V) const {
  const std::int64_t nxs = nx;
  const std::int64_t nys = ny;
  std::vector<complex> a(static_cast<std::size_t>(nxs * nys));
  const auto full = [&](std::int64_t i, std::int64_t j) -> complex& { return a[static_cast<std::size_t>(i + nxs * j)]; };
  const auto half = [&](std::int64_t i, std::int64_t j) { return static_cast<std::size_t>(i + nxh * j); };
  const auto own_mirror = [&](std::size_t q) { return complex{E[q].real(), V[q].imag()}; };

  // Row ky = 0. On a bin that is its own mirror the sum and the conjugate
  // difference land on the same place; the last write settles it.
  full(0, 0) = E[0] + V[0];
  for (std::int64_t i = 1; i < nxh; ++i) {
    full(i, 0) = E[half(i, 0)] + V[half(i, 0)];
    // With nx = 8 (nxh = 5), i = 1 to 4 fills bins 1 to 4 and mirrors 7 to 4, so bin 4 is written
    // twice and own_mirror replaces it. With nx = 7 nothing overlaps.
    full(nxs - i, 0) = std::conj(E[half(i, 0)] - V[half(i, 0)]);
  }
  if (nx_even) full(nxh - 1, 0) = own_mirror(half(nxh - 1, 0));
  if (ndim != 2) return a;

  // Column kx = 0: the rows with ky > 0 and their mirrors.
  for (std::int64_t j = 1; j < nyh; ++j) {
    full(0, j) = E[half(0, j)] + V[half(0, j)];
    full(0, nys - j) = std::conj(E[half(0, j)] - V[half(0, j)]);
  }
  // Interior columns, every row.
  for (std::int64_t i = 1; i < nxh; ++i) {
    // Rows must rise. On an even Nyquist column a bin's mirror is in the same column, so with ny =
    // 8 row 6 overwrites what row 2 wrote to both: row 6 keeps its sum and row 2 the conjugate
    // difference.
    for (std::int64_t j = 1; j < nys; ++j) {
      full(i, j) = E[half(i, j)] + V[half(i, j)];
      full(nxs - i, nys - j) = std::conj(E[half(i, j)] - V[half(i, j)]);
    }
  }
  if (ny_even) {
    full(0, nyh - 1) = own_mirror(half(0, nyh - 1));
    if (nx_even) full(nxh - 1, nyh - 1) = own_mirror(half(nxh - 1, nyh - 1));
  }
  return a;
}

std::vector<complex> initial_condition::fields_to_amplitudes(std::span<const double> eta,
                                                                                std::span<const double> psi) const {
  std::vector<complex> E = transforms().forward(eta);
  std::vector<complex> V = transforms().forward(psi);
  for (std::size_t q = 0; q < E.size(); ++q) {
    E[q] *= sqrt_2g_omega[q];
    // i w psih
    V[q] = {-sqrt_omega_2g[q] * V[q].imag(), sqrt_omega_2g[q] * V[q].real()};
  }
  return assemble_amplitudes(E, V);
}

std::vector<complex> initial_condition::eta_to_amplitudes(std::span<const double> eta) const {
  std::vector<complex> B = transforms().forward(eta);
  // For example, a weighted value 1 + 2i puts 2 + 4i on its bin and 0 on the mirror.
  for (std::size_t q = 0; q < B.size(); ++q) B[q] *= sqrt_2g_omega[q];
  // With E = V = B every sum is 2B, every conjugate difference 0, and a bin
  // that is its own mirror keeps B.
  return assemble_amplitudes(B, B);
}

std::vector<complex> initial_condition::field_to_amplitudes(std::span<const double> f) const {
  return eta_to_amplitudes(f);
}

void initial_condition::split_amplitudes(std::span<const complex> a, std::span<complex> etah,
                                         std::span<complex> psih) const {
  ::split_amplitudes(a, nx, ny, ndim, sqrt_omega_2g, sqrt_2g_omega, etah, psih);
}
