#pragma once
// The bathymetry of a one-dimensional HOSM run over variable depth.
//
// The constructor reads the depth profile along x from the file named by
// BATHYMETRY_FILE (lines "x depth", see hosm/data_pairs.hpp for the format),
// interpolates it linearly onto the x points of the simulation grid (`h`)
// and of the extended grid (`h_ext`), and keeps the reference depth
// h0 = (largest + smallest of h_ext) / 2. The file's x values must increase
// strictly and span the extended grid, from x <= 0 to x >= its last point;
// the depths on both grids must be positive. The depth varies along x only.
//
// update(omega) prepares, for one angular frequency, the nine profiles with
// which the second variable-depth formulation blends three constant-depth
// operators: the reference depths h_max, h_mid = h_max + ALPHA_DEPTH
// (h_min - h_max) and h_min (extremes of h_ext), at each extended-grid x
// point three weights, and on the extended half spectrum tanh(|k| h_j) and
// tanh(|k| h_j)/|k| (1 at k = 0). At each point the weights reproduce the
// local depth's tanh(k h), the frequency omega and the group velocity from
// the three reference depths, for the local wavenumber k of omega.
//
// Errors in the file or in the settings stop the run with their message
// lines for unit 6 (a run_error, the error stop); unreadable files end it
// with an I/O error report.

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/grid.hpp"

// The input keys of the bathymetry.
struct depth_settings {
  std::string bathymetry_file;  // BATHYMETRY_FILE, blanks trimmed
  double alpha_depth = 0.0;     // ALPHA_DEPTH: where h_mid lies between h_max (0) and h_min (1)
};

class depth {
 public:
  // Reads the bathymetry file; the nine profiles stay empty. Gravity is the
  // simulation grid's.
  depth(const grid& sim, const grid& ext, const depth_settings& settings);

  // Fills the nine profiles for omega (rad/s) with gravity and ALPHA_DEPTH,
  // from the local wavenumbers of omega solved to rounding.
  // Needs omega > 0 and, for a bathymetry that is not flat, 0 < ALPHA_DEPTH
  // < 1 (three distinct reference depths); otherwise it stops the run with
  // a message.
  //
  // The bathymetry is flat for the blended operator when its deepest and
  // shallowest depth change tanh(k h) of the local waves of omega by 1e-4
  // or less (nearly equal depths, or waves too short to feel the bed): the
  // weights could not resolve such differences, since the system they
  // solve becomes singular as its three columns merge. Then `flat` is set,
  // `flat_depth` is the depth most of the bed has (the median of h_ext), the
  // three reference depths are that depth and the weights (1, 0, 0) at every
  // point, whatever ALPHA_DEPTH holds; a bed that is not exactly flat gets
  // an Info line. Otherwise the weights at every point must blend the
  // reference depths' tanh(k h)/k into a positive factor for every k > 0 of
  // the extended spectrum, as any depth does; weights that do not (they
  // grow large with opposite signs where the waves of omega barely tell the
  // reference depths apart) stop the run with a message naming the point.
  // A later call replaces the profiles.
  void update(double omega);

  // Wavenumber of omega over the depth h under gravity g, by the same
  // iteration as update (see hosm/wavenumber_iteration.hpp).
  static double omega_to_k(double omega, double h, double g);

  // Arrays x fastest; "ext" is the extended grid (nx_ext, ny_ext), its half
  // spectrum (nxh_ext, ny_ext).
  std::vector<double> h;                // (nx, ny): depth at the simulation grid's x points
  std::vector<double> h_ext;            // (nx_ext, ny_ext): depth at the extended grid's x points
  std::vector<double> weight_max;       // (nx_ext): weight of h_max at each extended x point
  std::vector<double> weight_mid;       // (nx_ext)
  std::vector<double> weight_min;       // (nx_ext)
  std::vector<double> tanh_max;         // (nxh_ext, ny_ext): tanh(h_max |k|)
  std::vector<double> tanh_mid;         // (nxh_ext, ny_ext)
  std::vector<double> tanh_min;         // (nxh_ext, ny_ext)
  std::vector<double> tanh_over_k_max;  // (nxh_ext): tanh(h_max |k|)/|k| along kx, 1 at k = 0
  std::vector<double> tanh_over_k_mid;  // (nxh_ext)
  std::vector<double> tanh_over_k_min;  // (nxh_ext)
  std::vector<double> k_abs_ext;        // (nxh_ext, ny_ext): |k| of the extended half spectrum
  std::int64_t nx_ext = 0;
  std::int64_t nxh_ext = 0;
  double dx_ext = 0.0;                  // spacing of the extended grid
  double h0 = 0.0;                      // (max + min of h_ext) / 2
  bool flat = false;                    // set by update: one depth for the blended operator
  double flat_depth = 0.0;              // that depth, when flat

 private:
  double g_ = 0.0;
  double alpha_depth_ = 0.0;
};
