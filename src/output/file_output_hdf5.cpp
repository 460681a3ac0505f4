/*
 * Gives each file_output operation an empty body, so a caller can go through the interface as
 * usual while its arguments are ignored; no call depends on an earlier one.
 */
#include "output/file_output_hdf5.hpp"

file_output_hdf5::file_output_hdf5(std::string_view, const grid&) {}

void file_output_hdf5::close() {}
void file_output_hdf5::write_field_2d(std::int32_t, std::span<const double>, std::string_view, std::string_view) {}
void file_output_hdf5::write_array_2d(std::span<const double>, std::int32_t, std::int32_t, std::string_view,
                                      std::string_view) {}
void file_output_hdf5::write_series_1d(std::span<const double>, std::string_view, std::string_view) {}
void file_output_hdf5::write_run_info(const grid&, const grid&, double, std::int32_t) {}
