/*
 * Turns two-dimensional half spectra into the amplitude arrays of the wave-data file and writes
 * the header describing them. init checks its values, has the base class open the file and build
 * the common fields, then appends the grid fields. The sizes it stores steer convert, which the
 * base class runs on every array of a spectrum step.
 */
#include "output/swd_write_shape_4_or_5.hpp"

#include <stdexcept>

swd_write_shape_4_or_5::swd_write_shape_4_or_5() : swd_writer("swd_write_shape_4_or_5") {}

void swd_write_shape_4_or_5::init(std::string_view file_name, std::string_view producer, std::string_view cnml,
                                  double g, double lscale, std::int32_t swd_fmt, std::int32_t nx_in,
                                  std::int32_t ny_in, std::int32_t m, double dkx, double dky, double dt,
                                  std::int32_t nsteps, std::optional<double> depth) {
  if (nx_in < 1 || ny_in < 1) throw std::invalid_argument("swd_write_shape_4_or_5::init: nx and ny must be positive");
  // A NaN depth compares false and gives shape 4; an infinite one passes here and is refused by
  // the check below.
  const bool finite_depth = depth.has_value() && *depth > 0.0;
  check_header_values(file_name, {{"g", g}, {"lscale", lscale}, {"dt", dt}, {"dkx", dkx}, {"dky", dky}});
  if (finite_depth) check_header_values(file_name, {{"depth", *depth}});
  auto header = begin(file_name, {.shape = finite_depth ? 5 : 4,
                                  .producer = producer,
                                  .cnml = cnml,
                                  .g = g,
                                  .lscale = lscale,
                                  .amplitude_set = swd_fmt,
                                  .nsteps = nsteps,
                                  .dt = dt,
                                  .order = m});
  // The sizes must be set before write_header, which calls amplitude_values to size the step
  // buffer.
  nx = nx_in;
  ny = ny_in;
  nx_half = nx_in / 2;
  ny_half = ny_in / 2;
  append_i32(header, nx_half);
  append_i32(header, ny_half);
  append_f32(header, dkx);
  append_f32(header, dky);
  if (finite_depth) append_f32(header, *depth);
  write_header(header);
}

std::size_t swd_write_shape_4_or_5::spectrum_values() const {
  return static_cast<std::size_t>(nx_half + 1) * static_cast<std::size_t>(ny);
}

std::size_t swd_write_shape_4_or_5::amplitude_values() const {
  return static_cast<std::size_t>(nx_half + 1) * static_cast<std::size_t>(2 * ny_half + 1);
}

void swd_write_shape_4_or_5::convert(spectrum x, std::span<std::complex<float>> c) const {
  const std::size_t nxh = static_cast<std::size_t>(nx_half) + 1;
  std::size_t k = 0;
  for (std::int32_t jx = 0; jx <= nx_half; ++jx) {
    // With nx = 4, column 2 is the Nyquist column and has weight 1; with nx = 5 the same column is
    // an ordinary one with weight 2.
    const bool single_column = jx == 0 || (nx % 2 == 0 && jx == nx_half);
    const double wx = single_column ? 1.0 : 2.0;
    for (std::int32_t jy = -ny_half; jy <= ny_half; ++jy) {
      // For ny = 4 the rows run 2, 3, 0, 1, 2, so row 2 is read twice at half weight; for ny = 5
      // they run 3, 4, 0, 1, 2.
      const std::int32_t row = jy >= 0 ? jy : ny + jy;  // 0-based row of ky = jy dky in FFT order
      const bool nyquist_half = ny % 2 == 0 && (jy == ny_half || jy == -ny_half);
      const double w = nyquist_half ? 0.5 * wx : wx;
      c[k++] = std::complex<float>(w * std::conj(x[static_cast<std::size_t>(row) * nxh + static_cast<std::size_t>(jx)]));
    }
  }
}
