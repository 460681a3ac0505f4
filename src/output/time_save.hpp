#pragma once
// Output schedule of a run and its progress line.
//
// Spatial output (one wave-data step, the event check) and time-series
// output (point series, statistics, invariants) each have equally spaced
// instants from 0 to the end time. The schedule merges both lists, in the
// direction of the run, into the list of instants the run loop walks; each
// merged instant carries the flags of what is due there. Instant 0 of the
// merged list is t = 0, the state the run starts from.
//
// print_progress writes a line to the console and the listing file whenever
// the run reaches a new 10 % step, with an estimate of the remaining time.
// find_location_indices places the time-series points on the grid.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct grid;

// Where the point time series are taken (input keys
// TIME_SERIES_LOCATIONS_X, TIME_SERIES_LOCATIONS_Y,
// TIME_SERIES_LOCATIONS_EXACT and TIME_SERIES_SHIP_SPEED).
struct time_series_locations {
  std::vector<double> x;  // the listed points' coordinates
  std::vector<double> y;  // read in two dimensions only
  bool exact = true;      // a point off the nodes is sampled where it is, not at the nearest node
  std::array<double, 2> ship_speed{0.0, 0.0};  // a moving point is never on a node
};

class time_save {
 public:
  // n_sf spatial and n_ts time-series instants over [0, tmax] (a negative
  // tmax runs from 0 down to tmax). Counts below 2 give one instant 0 (count
  // 1) or none (count <= 0) and an interval of 0.
  time_save(std::int32_t n_sf, std::int32_t n_ts, double tmax);

  // Called with t = 0 once before the loop, then after every completed
  // instant with |t|, the magnitude of the end time and the CPU seconds
  // since the first call.
  void print_progress(double t, double tmax, double elapsed);

  // Places the first n listed points on the simulation grid. Each
  // coordinate is folded into the domain with the sign of the given value
  // (y only in two dimensions, else 0). A point on a node (within 2.22e-13,
  // and no ship speed) gets that node's 1-based indices; otherwise, when
  // exact, ix = iy = 0 (the sampler evaluates at the folded position), else
  // it is moved to the nearest node (the lower one on ties). xy holds (x, y)
  // of point i at xy[2i], xy[2i + 1]. n must not exceed the points listed.
  static void find_location_indices(const time_series_locations& where, std::int32_t n, const grid& g,
                                    std::span<std::int32_t> ix, std::span<std::int32_t> iy, std::span<double> xy);

  std::int32_t n_sf = 0;      // spatial-output instants, as passed
  std::int32_t n_ts = 0;      // time-series instants, as passed
  double n_sf_real = 0.0;     // n_sf as a real
  std::int32_t n_all = 0;     // instants in the merged list
  double dt_ts = 0.0;         // time-series interval (0 for fewer than 2 instants)
  double dt_sf = 0.0;         // spatial-output interval (0 for fewer than 2 instants)
  std::vector<double> t_sf;   // spatial-output instants
  std::vector<double> t_ts;   // time-series instants
  std::vector<double> t_all;  // merged instants in run order
  std::vector<bool> is_sf;    // spatial output due at t_all[k]
  std::vector<bool> is_ts;    // time-series output due at t_all[k]
  std::int32_t last_percent = 0;  // percentage of the last progress step
};

// The progress line at the start of the run: "  0% [--D --:--:--]".
std::string progress_start_line();
// The progress line for a percentage and a remaining time in seconds: the
// time is rounded to whole seconds (negative counts as 0) and split into
// days, hours (0-23), minutes and seconds (0-59), as
// (I3,"% [",I2,"D ",I2,":",I2,":",I2,"]").
std::string progress_line(std::int32_t percent, double remaining_seconds);
