#pragma once
// The influx wavemaker of a one-dimensional HOSM run: waves enter the
// periodic domain through one grid point, driven by a time series of the
// surface elevation read from the file named by INFLUX_FILE.
//
// The object turns the series into what the model's right-hand side needs:
//  - source_series(h): the source per unit length at the influx point, one
//    value per sample time; the right-hand side adds twice its value at the
//    model time (interpolated linearly in `time`) to eta_t there, which
//    radiates waves of the recorded elevation in both directions;
//  - influx_indicator(): 1 at the influx point, 0 elsewhere;
//  - nonlinear_ramp(): weight of the nonlinear terms, 0 at the influx point
//    and rising to 1 over the nonlinear-adjustment length on each side; the
//    right-hand side weights the terms on the extended grid, before they
//    are brought back to the simulation grid, with the same ramp at the
//    extended grid's points (nonlinear_ramp(ext));
//  - damping_profile(): damping rate (1/s) of eta and psi, about 1 at the
//    periodic end of the domain and 0 beyond the damping length from it.
//
// Set-up (constructor): the series is read (see hosm/data_pairs.hpp for the
// line format), checked (influx_series_faults: two samples at least, rising
// times that cover the simulation's), resampled to an equal step when a
// step differs from the first by more than 1e-5 s, freed of its mean and
// tapered over five peak periods at each end (refused when it is too large
// to transform, does not vary or is shorter than that). The influx position
// and the two lengths (input keys INFLUX_POS, DAMPING_LENGTH,
// NLADJUST_LENGTH; values not above 0 select 0.5 lx, 0.125 lx, 0.125 lx)
// are snapped to grid coordinates and reported on the console; the
// nonlinear adjustment zone must fit in the domain.
//
// Grid indices are 0-based: grid point i lies at x = i dx, so a length
// snapped to grid point i spans i grid spacings. Profiles have nx values
// (the influx boundary works along x; the grid is one-dimensional).
//
// Errors in the file or in the settings stop the run with their message
// lines for unit 6 (a run_error, the error stop); unreadable files end it
// with an I/O error report.

#include <complex>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosm/data_pairs.hpp"
#include "numerics/complex.hpp"
#include "numerics/grid.hpp"
#include "state/run_error.hpp"

// The input keys of the wavemaker.
struct influx_settings {
  std::string file;              // INFLUX_FILE, blanks trimmed: the elevation series
  double position = -1.0;        // INFLUX_POS (m); not above 0: 0.5 lx
  double damping_length = -1.0;  // DAMPING_LENGTH (m); not above 0: 0.125 lx
  double nladjust_length = -1.0; // NLADJUST_LENGTH (m); not above 0: 0.125 lx
  double tmax = 0.0;             // TMAX (s): the run's end, before its start for a backward run
};

// What is wrong with the series read from `file` for a run from t = 0 to
// tmax (before 0 when tmax is negative): the message lines that stop the run,
// none when the series will do. The first fault found is told: fewer than
// two samples, a time not later than the one before, a tmax beyond the last
// time, times that do not cover the run.
std::vector<message_line> influx_series_faults(const data_pairs& series, std::string_view file, double tmax);

class influx {
 public:
  // Reads the series file, checks it, conditions it and places the influx
  // point and the zones on the grid; gravity (of source_series) is the
  // grid's.
  influx(const grid& sim, const influx_settings& settings);

  std::vector<double> damping_profile() const;
  // The ramp at the grid points (nx values).
  std::vector<double> nonlinear_ramp() const;
  // The ramp at the points of another grid over the same domain, such as the
  // extended grid: the same tanh rises in x, 0 at a point that coincides
  // with the influx point, 1 farther than i_nladjust + 1 grid spacings from
  // it. nonlinear_ramp() is nonlinear_ramp of the simulation grid.
  std::vector<double> nonlinear_ramp(const grid& points) const;
  // h: water depth at the influx point; h <= 0 means infinite depth. Each
  // spectral line of the tapered elevation times its group velocity, back in
  // time and divided by dx, then tapered once more over one peak period
  // (omega_peak) at each end with the raised cosine of cos_window. The group
  // velocity (g / (2 omega) in deep water) lifts the leakage of the taper at
  // the lowest lines into a slowly varying part of the source, which does not
  // vanish where the elevation does; without the second taper the source
  // would start from that value, a point source switched on at once in calm
  // water, which radiates at every wavenumber of the grid. Over one period
  // the elevation's own taper is below a tenth, so the waves that leave the
  // influx point barely change.
  std::vector<double> source_series(double h) const;
  std::vector<double> influx_indicator() const;

  // Wavenumber of omega over the depth h under gravity g (see
  // hosm/wavenumber_iteration.hpp); h <= 0 gives omega^2 / g.
  static double omega_to_k(double omega, double h, double g);
  // n ones; when m > 0 a raised-cosine rise w[i] = (1 + cos((i/m - 1) pi))/2
  // over i = 0..m-1 (w[0] = 0), mirrored about point 0 in the periodic sense
  // (w[n - i] = w[i], i = 1..m-1). Entries that would lie outside the n
  // values are left out.
  static std::vector<double> cos_window(std::int64_t n, std::int64_t m);
  // As cos_window with the rise w[i] = (tanh(5 (2 i - m + 1) / (m - 1)) + 1)/2;
  // m = 1 gives w[0] = 0 alone.
  static std::vector<double> tanh_window(std::int64_t n, std::int64_t m);

  std::int64_t n_time = 0;          // samples of the series
  std::int64_t n_freq = 0;          // n_time/2 + 1 spectral lines
  double dt = 0.0;                  // sample spacing (s)
  double x_influx = 0.0;            // influx position, a grid coordinate (m)
  double damping_length = 0.0;      // a grid coordinate (m)
  double nladjust_length = 0.0;     // a grid coordinate (m)
  std::vector<double> time;         // n_time equally spaced sample times
  std::vector<double> elevation;    // the series, mean removed, then tapered
  std::vector<complex> spectrum;  // of elevation, divided by n_time
  std::vector<double> omega;        // i domega, i = 0..n_freq-1
  std::vector<double> x;            // the grid's x coordinates (nx)
  double lx = 0.0;
  double dx = 0.0;
  std::int64_t nx = 0;
  std::int64_t i_influx = 0;        // grid index of the influx point
  std::int64_t i_damping = 0;       // grid index whose coordinate is damping_length
  std::int64_t i_nladjust = 0;      // grid index whose coordinate is nladjust_length
  double domega = 0.0;              // 2 pi / (dt n_time)
  double omega_peak = 0.0;          // angular frequency of the largest line of the tapered series

 private:
  double g_ = 0.0;
  // The set-up's steps after the check: the series at equal steps and
  // without its mean, with the angular frequencies of its lines; its peak
  // frequency and taper; the influx point and the zones on the grid.
  void take_series(data_pairs&& series);
  void taper(std::string_view file);
  void place_zones(const influx_settings& settings);
  // The ramp at n points x_i = i lx / n over the domain.
  std::vector<double> ramp_at(const std::vector<double>& xs) const;
};
