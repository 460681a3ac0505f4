#pragma once
// The abstract wave model: the interface through which the program steps a
// wave theory and reads its state, with the operations every theory shares.
//
//  - step(t) brings the model to time t; the eight getters return the
//    fields eta, psi, eta_t, psi_t (nx, ny) and their half spectra
//    (nxh, ny) at the model time t. Each model defines these nine.
//  - Shared: init_base (grid constants and canonical weights, called once
//    by every constructor), split_amplitudes, the wave energy, the surface
//    statistics, the point evaluation of a half spectrum and the snapshot
//    file.
//
// Cache protocol: getter k (1..8) that caches owns flag k; when the flag is
// false it computes from the state at t, stores, sets the flag and returns
// a copy. Every step sets t, status and all eight flags: true for what the
// step produced, false for every derived cache. status is 2 after a step
// that reached its target; the integrator-based models report 3 after a
// tolerance raise and other values for integrator failures.
//
// Arrays are x fastest: field(i, j) at i + nx j, half spectra at i + nxh j,
// with ky rows in FFT order.

#include <complex>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/grid.hpp"

class wave_model {
 public:
  virtual ~wave_model() = default;

  virtual void step(double t) = 0;
  virtual std::vector<double> get_eta() = 0;
  virtual std::vector<double> get_psi() = 0;
  virtual std::vector<double> get_eta_t() = 0;
  virtual std::vector<double> get_psi_t() = 0;
  virtual std::vector<complex> get_etah() = 0;
  virtual std::vector<complex> get_psih() = 0;
  virtual std::vector<complex> get_etah_t() = 0;
  virtual std::vector<complex> get_psih_t() = 0;

  // Copies the grid constants of the simulation grid and the sizes of the
  // extended grid, and fills the canonical weights. Called once per object.
  void init_base(const grid& sim, const grid& ext);
  // Canonical amplitudes a (nx, ny) to half spectra etah, psih (nxh, ny).
  void split_amplitudes(std::span<const complex> a, std::span<complex> etah, std::span<complex> psih) const;

  // Writes name (trailing blanks dropped) + ".dat": a header of "!" lines
  // with the input keys that read it back as a stored-field initial
  // condition, then x, y, eta, psi of every grid point. A file that cannot
  // be opened or closed throws the I/O ending's run_error naming it.
  void write_snapshot(std::string_view name, const grid& sim, std::int32_t M);

  // E = 0.5 / (nx ny) sum (psi eta_t + g eta^2).
  double energy();
  // Statistics of the elevation over the grid points. mean and variance are
  // NaN on an empty grid; skewness and kurtosis are 0 for a constant (or
  // empty) field. The corrections apply the sample-size factors where the
  // grid has enough points and leave the value uncorrected otherwise.
  double mean();
  double variance(bool unbiased = false);
  double skewness(bool corrected = false);
  double kurtosis(bool corrected = false);
  // Largest elevation; the most negative finite double on an empty grid.
  double max_eta();

  // Value at (x, y) of the real field whose half spectrum is c (nxh, ny).
  double eval_spectrum_at(double x, double y, std::span<const complex> c) const;
  double eta_at(double x, double y);
  double psi_at(double x, double y);

  // (1/N) sum (f - mean f)^p over the N values; NaN when N = 0.
  static double central_moment(std::span<const double> field, std::int32_t p);

  // Grid constants (from init_base).
  double g = 0.0;
  double h = 0.0;  // h <= 0: infinite depth
  std::int64_t nx = 0;
  std::int64_t ny = 0;
  std::int64_t n = 0;
  std::int64_t nxh = 0;
  int ndim = 0;
  std::int64_t nx_ext = 0;
  std::int64_t ny_ext = 0;
  std::int64_t nxh_ext = 0;
  std::int64_t nyh_ext = 0;
  double dkx = 0.0;
  double dky = 0.0;
  // Model time and the outcome of the last step.
  double t = 0.0;
  std::int32_t status = 0;
  // Canonical weights on the half plane, both 0 at k = 0.
  std::vector<double> sqrt_omega_2g;
  std::vector<double> sqrt_2g_omega;
  // Integrator bookkeeping of the ODE-based models.
  std::int64_t rhs_call_total = 0;
  double relerr = 0.0;
  double abserr = 0.0;
  // Cache flags of getters 1..8.
  bool eta_valid = false;
  bool psi_valid = false;
  bool eta_t_valid = false;
  bool psi_t_valid = false;
  bool etah_valid = false;
  bool psih_valid = false;
  bool etah_t_valid = false;
  bool psih_t_valid = false;

 protected:
  wave_model() = default;
  wave_model(const wave_model&) = default;
  wave_model& operator=(const wave_model&) = default;
  wave_model(wave_model&&) = default;
  wave_model& operator=(wave_model&&) = default;

  // Sets the eight cache flags at once: the physical four, then the spectral four.
  void set_flags(bool eta, bool psi, bool eta_t, bool psi_t, bool etah, bool psih, bool etah_t, bool psih_t);
};
