#pragma once
// The HDF5 result-file writer of this build: every operation returns at
// once and no file is created. The spectral wave-data file is the run's
// only file on disk.

#include <string_view>

#include "output/file_output.hpp"

class file_output_hdf5 final : public file_output {
 public:
  // Opens nothing and keeps neither argument.
  file_output_hdf5(std::string_view file_name, const grid& simulation);

  void close() override;
  void write_field_2d(std::int32_t step, std::span<const double> field, std::string_view name,
                      std::string_view group) override;
  void write_array_2d(std::span<const double> values, std::int32_t extent1, std::int32_t extent2,
                      std::string_view name, std::string_view group) override;
  void write_series_1d(std::span<const double> values, std::string_view name, std::string_view group) override;
  void write_run_info(const grid& simulation, const grid& extended, double cpu_seconds,
                      std::int32_t evaluations) override;
};
