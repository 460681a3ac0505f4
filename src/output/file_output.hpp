#pragma once
// Result-file writer interface: receives the optional results of a run
// (fields at spatial-output instants, point time series, surface
// statistics, invariants, grid vectors and run information).
//
// The grid is only passed through, so it is declared, not included.

#include <cstdint>
#include <span>
#include <string_view>

struct grid;

class file_output {
 public:
  virtual ~file_output() = default;

  // Ends the file; called once at the end of the run.
  virtual void close() = 0;
  // A field (nx, ny), x fastest, of spatial-output step `step` under name in group.
  virtual void write_field_2d(std::int32_t step, std::span<const double> field, std::string_view name,
                              std::string_view group) = 0;
  // A two-dimensional array (extent1, extent2), first index fastest.
  virtual void write_array_2d(std::span<const double> values, std::int32_t extent1, std::int32_t extent2,
                              std::string_view name, std::string_view group) = 0;
  // A one-dimensional series.
  virtual void write_series_1d(std::span<const double> values, std::string_view name, std::string_view group) = 0;
  // The grids, the CPU seconds and the right-hand-side evaluation count.
  virtual void write_run_info(const grid& simulation, const grid& extended, double cpu_seconds,
                              std::int32_t evaluations) = 0;
};
