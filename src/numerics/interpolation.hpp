#pragma once
// Linear interpolation in one and two dimensions of data read from input
// files (influx time series, bathymetry, frequency-direction spectra).
//
// interp1 and interp2 refuse abscissae that are not strictly increasing and
// points outside the data (no extrapolation): they throw a run_error, an
// error stop with the message lines for unit 6. interp1_extrapolate extends the end segments linearly
// and checks nothing.

#include <cstdint>
#include <span>
#include <vector>

// y at each x_out, from the points (x_in, y_in) (at least two).
std::vector<double> interp1(std::span<const double> x_in, std::span<const double> y_in,
                            std::span<const double> x_out);
// z at each (x_out[k], y_out[k]), bilinear in the table z_in (nx, ny) over
// x_in (nx) and y_in (ny), first index fastest; nx, ny >= 2.
std::vector<double> interp2(std::span<const double> x_in, std::span<const double> y_in,
                            std::span<const double> z_in, std::span<const double> x_out,
                            std::span<const double> y_out);
// yi at each xi, extrapolating the first and last segments; 0 where the
// abscissae give no bracketing segment.
void interp1_extrapolate(std::span<const double> x, std::span<const double> y, std::span<const double> xi,
                         std::span<double> yi);
// The 0-based interval a with x[a] <= v < x[a+1] (the last interval for
// v = x[n-1]), or -1 when v lies outside [x[0], x[n-1]].
std::int64_t find_interval(std::span<const double> x, double v);
