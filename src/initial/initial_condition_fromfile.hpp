#pragma once
// An initial sea state stored in a text file, in one of six layouts chosen
// by the layout code (INIT_FMT):
//
//   code  records  one record holds                               read by
//    0    nxh ny   kx, ky, Re etah, Im etah, Re psih, Im psih     get_fields
//    1    nxh ny   kx, ky, Re etah, Im etah                       get_amplitudes
//   10    nx ny    x, y, eta, psi                                 get_fields
//   11    nx ny    x, y, eta                                      get_amplitudes
//   20    nx ny    kx, ky, S (variance of the bin)                get_spectrum
//   31    a list of component waves (below)                       get_amplitudes
//
// The other two operations derive their results from the one that reads:
// fields from amplitudes by the split and inverse transforms, amplitudes
// from fields or from the elevation alone (free waves along their own
// wavenumbers) or from the spectrum (random phases, and random factors with
// rand_amp), and the spectrum 2 (|a| sqrt(omega/2g))^2 from amplitudes.
// Every call reads the file anew.
//
// The file is free-format text (numbers separated by blanks or commas).
// Lines before the first record whose first item begins with "!" are
// comments. Each record starts on a new line, may run over several lines,
// and the rest of its last line is ignored. Records may come in any order:
// each is placed by its own coordinates, which must lie on the grid (x =
// (i - 1) dx, y = (j - 1) dy) or on the wavenumber plane (kx, ky in FFT
// order; the half-spectrum layouts hold kx >= 0 and, for an even nx, the
// Nyquist wavenumber of either sign) within 1e-5, and every position must be
// named exactly once. In one dimension y and ky are 0. Layout 10 is the
// layout of wave_model::write_snapshot.
//
// Layout 31 is read as N (integer), t0, the nx abscissae, the ny ordinates
// (two dimensions only), then N values each of Re c, Im c, omega, kx and ky
// (two dimensions only), each a record of its own. The elevation at grid
// point (i, j) is the sum of Re[c exp(-i omega t0) exp(i (kx x_i + ky y_j))]
// at the file's abscissae and ordinates, which are not compared with the
// grid.
//
// Positions off the grid, or named twice, stop the run with a message and
// the file name; so do a negative variance and records beyond those the
// layout expects (lines that begin with a number after the last record;
// blank lines and text may follow it). A missing file, a value that is
// not a finite number, or an end of file before the last record end the run
// with an I/O error report naming the file. Any other layout code stops the
// run with "Unknown init_fmt.".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "initial/initial_condition.hpp"
#include "numerics/complex.hpp"

class initial_condition_fromfile final : public initial_condition {
 public:
  initial_condition_fromfile(const grid& sim, fft_layer& fft, std::string_view file_name, std::int32_t layout,
                             bool rand_amp = true);

  std::vector<double> get_spectrum() const override;
  std::vector<complex> get_amplitudes() const override;
  void get_fields(std::vector<double>& eta, std::vector<double>& psi) const override;

  // Indices (1-based) of the wavenumber (kx, ky) in the half plane, or with
  // full_plane in the full plane; returns only when it lies on the plane
  // (else a run_error, the error stop naming the file).
  void check_kxky_grid(double kx, double ky, std::int64_t& i, std::int64_t& j, bool full_plane = false) const;
  // Indices (1-based) of the grid point (x, y); returns only when it is one
  // (else a run_error, as above).
  void check_xy_grid(double x, double y, std::int64_t& i, std::int64_t& j) const;

  std::string initfile;  // trailing blanks removed
  std::int32_t init_fmt = 0;
  double dx = 0.0;
  double dy = 0.0;  // 1 in one-dimensional runs
  double dkx = 0.0;
  double dky = 0.0;  // 1 in one-dimensional runs
  bool rand_amp = true;

 private:
  std::vector<double> read_components() const;  // layout 31: the elevation
  void require_known_layout() const;
};
