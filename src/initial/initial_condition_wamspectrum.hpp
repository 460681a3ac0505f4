#pragma once
// A sea state given as a frequency-direction variance spectrum S(f, theta)
// in a keyword-tagged text file (see initial/wam_spectrum_file.hpp), with
// the random phases (and, with rand_amp, the random amplitude factors) of
// the run.
//
// get_spectrum reads the file on every call and maps it onto the variance of
// every bin of the full wavenumber plane: each frequency becomes the
// wavenumber of the linear dispersion relation at the grid's depth, each
// density is multiplied by the Jacobian f n / k^2 from (f, theta in
// radians) to (kx, ky) (n the ratio of group to phase velocity), and the
// table over (|k|, direction) is interpolated bilinearly at each bin, times
// dkx dky. The table starts at zero at k = 0 and wraps the directions
// around 360 degrees. Directions are measured counter-clockwise from the
// positive x axis in the sense of propagation.
//
// A one-dimensional run is long-crested: the bins with kx > 0 take the
// spectrum integrated over all directions, S(f) = integral of S(f, theta)
// dtheta, as a density per unit kx (Jacobian f n / k), so that the run holds
// the file's whole variance within the grid's band; the bins with kx <= 0
// hold none. As for the JONSWAP sea, the directions play no part there and
// every wave runs towards positive x.
//
// A bin beyond the highest frequency's wavenumber, frequencies that are not
// strictly increasing, or directions that repeat or span 360 degrees or more
// stop the run with the interpolation's message and the file name; so do a
// negative frequency or density.

#include <string>
#include <string_view>
#include <vector>

#include "initial/initial_condition_spectral.hpp"

struct wam_spectrum_file;

class initial_condition_wamspectrum final : public initial_condition_spectral {
 public:
  initial_condition_wamspectrum(const grid& sim, fft_layer& fft, std::string_view file_name, bool rand_amp = true);

  std::vector<double> get_spectrum() const override;

  // Wavenumber k of the angular frequency omega: omega^2 = g k tanh(k h),
  // k = omega^2 / g for h <= 0. Newton's method from the deep-water value;
  // after 100 passes it writes a warning with the remaining error in omega on
  // the console and returns the last iterate.
  static double omega_to_k(double omega, double g, double h);

  std::string initfile;  // trailing blanks removed
  double dx = 0.0;
  double dy = 0.0;
  double dkx = 0.0;
  double dky = 0.0;  // 1 in one-dimensional runs

 private:
  // The variance of every bin from the table read (its directions sorted
  // in place).
  std::vector<double> spectrum_of(wam_spectrum_file& s) const;
};
