#pragma once
// Sea-state routines of the input check: the wavenumber of a period by the
// linear dispersion relation, the steepness and JONSWAP-range warnings, the
// peak and shortest periods of a frequency-direction spectrum file, and the
// date stamp of the run.
//
// Gravity G and depth H are read from the configuration; a depth of 0 or
// less is infinite depth. The warnings go to the listing file (unit 6) and
// never stop the run.

#include <string>
#include <string_view>

#include "frame/fixed_text.hpp"

// Wavenumber k (rad/m) with omega^2 = G k tanh(k H) for the period T > 0.
double wavenumber_from_period(double period);

// Period of the peak wavenumber kp: 2 pi / sqrt(G kp tanh(kp H)).
double period_from_wavenumber(double kp);

// Warns when Hs is too steep for Tz, Tp or the period of kp (each checked
// when it is greater than 0).
void check_breaking_steepness(double hs, double tz, double tp, double kp);

// Warns when Tp(kp) / sqrt(Hs) lies outside the range 3.6 to 5 in which the
// JONSWAP form is trusted; nothing for kp <= 0.
void check_jonswap_validity(double hs, double kp);

struct spectrum_periods {
  double peak;      // 1 / frequency of the largest direction-summed density
  double shortest;  // 1 / highest frequency
};

// Reads the keyword-tagged spectrum file (n_freq, n_dir, freqs, dirs,
// spectrum) with read_wam_spectrum_file. A wrong keyword, no frequencies or
// directions, or frequencies that are not all positive stop the run with a
// message; a missing file, or values that cannot be read as finite numbers,
// end it with an I/O error report.
spectrum_periods peak_period_from_spectrum_file(std::string_view file_name);

// Local date and time as YYYY-MM-DD HH:MM:SS.
fixed_text<19> date_stamp();
