#pragma once
// Canonical amplitudes of a linear sea state and their split into spectra.
//
// A state (eta, psi) is one complex amplitude per full-plane wavenumber,
//   a(k) = sqrt(g / 2 omega) etah(k) + i sqrt(omega / 2g) psih(k),
// on the (nx, ny) plane with kx and ky in FFT order, x fastest. A free
// linear wave keeps |a(k)| and turns its phase as exp(-i omega t). The split
// back into half spectra (nxh, ny) pairs each bin with its mirror -k:
//   etah(k) = sqrt(omega / 2g) (a(k) + conj a(-k))
//   psih(k) = -i sqrt(g / 2 omega) (a(k) - conj a(-k)).
// The wave models and the initial conditions both split through here.

#include <complex>
#include <cstdint>
#include <span>

#include "numerics/complex.hpp"

// Index of the mirror bin -k along an axis of n points (0-based): 0 stays 0,
// any other i goes to n - i.
inline std::int64_t mirror_index(std::int64_t i, std::int64_t n) { return i == 0 ? 0 : n - i; }

// Splits amplitudes a (nx, ny) into half spectra etah, psih (nxh, ny), with
// the half-plane weights sqrt_omega_2g and sqrt_2g_omega (both 0 at k = 0).
// With ndim 1 only the ky = 0 row is written and every other row is zero.
void split_amplitudes(std::span<const complex> a, std::int64_t nx, std::int64_t ny,
                      int ndim, std::span<const double> sqrt_omega_2g,
                      std::span<const double> sqrt_2g_omega, std::span<complex> etah,
                      std::span<complex> psih);

// Free linear waves at time t: out(k) = b0(k) exp(-i omega(k) t), point by point.
void rotate_amplitudes(std::span<const complex> b0, std::span<const double> omega, double t,
                       std::span<complex> out);
