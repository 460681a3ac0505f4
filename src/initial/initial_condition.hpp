#pragma once
// The abstract initial sea state and the conversions between the forms in
// which a sea state is handed on:
//   - a variance spectrum S (nx, ny) on the full wavenumber plane (the
//     variance of each bin: density times bin area),
//   - canonical amplitudes a (nx, ny) on the full plane (see
//     models/canonical_amplitudes.hpp),
//   - half spectra etah, psih (nxh, ny) of the forward transform,
//   - the fields eta, psi (nx, ny) on the grid.
// Full-plane bins (i, j) have kx and ky in FFT order, x fastest; the mirror
// of a bin is the bin of -k.
//
// init draws the random phases and then the random amplitude factors of
// every bin, nx ny uniform numbers each, the second index fastest (all
// rows of column 1, then column 2, ...). Every kind of sea state draws them,
// so the sea of a given seed does not depend on which kind is built.
//
// A sea state that transforms between fields and spectra (every kind but
// the calm start) is given the run's FFT layer of the simulation grid when
// it is built, and keeps a reference to it.

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/grid.hpp"

class fft_layer;

class initial_condition {
 public:
  virtual ~initial_condition() = default;

  // The variance spectrum of the sea state, (nx, ny).
  virtual std::vector<double> get_spectrum() const = 0;
  // Canonical amplitudes (nx, ny).
  virtual std::vector<complex> get_amplitudes() const = 0;
  // The fields eta and psi (nx, ny) on the grid.
  virtual void get_fields(std::vector<double>& eta, std::vector<double>& psi) const = 0;

  // Angular frequency of the bin with the largest spectral value (the first
  // of equal maxima, rows outer and columns inner); 0 for an all-zero
  // spectrum.
  double peak_omega() const;

  // Amplitude sqrt(2 S) sqrt(g / 2 omega) of every bin with the bin's random
  // phase, times its random factor when rand_amp; 0 at k = 0. Each bin then
  // adds sqrt(2 S) R cos(k.x + phase) to eta.
  std::vector<complex> spectrum_to_amplitudes(std::span<const double> S, bool rand_amp) const;
  // Canonical amplitudes of real fields eta and psi (their means are lost).
  std::vector<complex> fields_to_amplitudes(std::span<const double> eta, std::span<const double> psi) const;
  // Amplitudes of free waves that each travel along their own wavenumber,
  // from the elevation alone: of each mirror pair the member with kx > 0
  // (on the kx = 0 column ky > 0; on an even Nyquist column the larger row)
  // carries twice the weighted spectrum and the other nothing.
  std::vector<complex> eta_to_amplitudes(std::span<const double> eta) const;
  // The same as eta_to_amplitudes.
  std::vector<complex> field_to_amplitudes(std::span<const double> f) const;
  // Canonical amplitudes to half spectra, as the wave models split them.
  void split_amplitudes(std::span<const complex> a, std::span<complex> etah, std::span<complex> psih) const;

  std::int64_t nx = 0;
  std::int64_t ny = 0;
  std::int64_t nxh = 0;
  std::int64_t nyh = 0;  // 1 in one-dimensional runs
  int ndim = 0;
  bool nx_even = false;
  bool ny_even = false;  // false in one-dimensional runs
  double g = 0.0;
  double h = 0.0;        // h <= 0: infinite depth
  std::vector<double> kx;  // nx values, FFT order
  std::vector<double> ky;  // ny values, FFT order (0 in one dimension)
  std::vector<double> sqrt_2g_omega;       // half plane, 0 at k = 0
  std::vector<double> sqrt_omega_2g;       // half plane
  std::vector<double> sqrt_2g_omega_full;  // full plane, 0 at k = 0
  std::vector<double> sqrt_omega_2g_full;  // full plane
  std::vector<double> rand_phase;   // full plane: 2 pi r
  std::vector<double> rand_factor;  // full plane: sqrt(-ln(1 - r)), Rayleigh with mean square 1

 protected:
  initial_condition() = default;
  initial_condition(const initial_condition&) = default;
  initial_condition& operator=(const initial_condition&) = default;
  initial_condition(initial_condition&&) = default;
  initial_condition& operator=(initial_condition&&) = default;

  // Grid constants, weights and the random draws; every constructor calls
  // it first, with the layer its transforms go through when it has any.
  void init(const grid& sim);
  void init(const grid& sim, fft_layer& fft);

  // The layer given to init (a sea state built without one has no
  // transforms to make: std::logic_error).
  fft_layer& transforms() const;

 private:
  fft_layer* fft_ = nullptr;

  // The amplitudes of the half-plane values E + V, with the conjugate mirror
  // conj(E - V) on the bins outside the half plane and Re E + i Im V on the
  // bins that are their own mirror.
  std::vector<complex> assemble_amplitudes(std::span<const complex> E, std::span<const complex> V) const;
};
