/*
 * Writes the header for a wave spectrum in one horizontal direction and turns each spectrum into
 * single-precision amplitudes. init must come first, because it sets nx and nx_half, from which
 * the value counts and convert work. Only the non-negative wave numbers are kept, nx_half + 1 of
 * them.
 */
#include "output/swd_write_shape_1_or_2.hpp"

#include <stdexcept>

swd_write_shape_1_or_2::swd_write_shape_1_or_2() : swd_writer("swd_write_shape_1_or_2") {}

void swd_write_shape_1_or_2::init(std::string_view file_name, std::string_view producer, std::string_view cnml,
                                  double g, double lscale, std::int32_t swd_fmt, std::int32_t nx_in, std::int32_t m,
                                  double dkx, double dt, std::int32_t nsteps, std::optional<double> depth) {
  if (nx_in < 1) throw std::invalid_argument("swd_write_shape_1_or_2::init: nx must be positive");
  // A missing, zero or negative depth selects shape 1, whose header then carries no depth field.
  const bool finite_depth = depth.has_value() && *depth > 0.0;
  check_header_values(file_name, {{"g", g}, {"lscale", lscale}, {"dt", dt}, {"dkx", dkx}});
  if (finite_depth) check_header_values(file_name, {{"depth", *depth}});
  auto header = begin(file_name, {.shape = finite_depth ? 2 : 1,
                                  .producer = producer,
                                  .cnml = cnml,
                                  .g = g,
                                  .lscale = lscale,
                                  .amplitude_set = swd_fmt,
                                  .nsteps = nsteps,
                                  .dt = dt,
                                  .order = m});
  nx = nx_in;
  // nx is kept as well because the half loses the parity: 6 and 7 both give 3.
  nx_half = nx_in / 2;
  append_i32(header, nx_half);
  append_f32(header, dkx);
  if (finite_depth) append_f32(header, *depth);
  write_header(header);
}

std::size_t swd_write_shape_1_or_2::spectrum_values() const { return static_cast<std::size_t>(nx_half) + 1; }
std::size_t swd_write_shape_1_or_2::amplitude_values() const { return static_cast<std::size_t>(nx_half) + 1; }

void swd_write_shape_1_or_2::convert(spectrum x, std::span<std::complex<float>> c) const {
  const auto half = static_cast<std::size_t>(nx_half);
  // Doubling lets one amplitude stand for the pair at j and -j. For nx = 8, c[1] to c[3] are
  // doubled, while c[4] has no separate partner and keeps its plain real part; for nx = 7, c[3] is
  // doubled too.
  for (std::size_t j = 1; j < half; ++j) c[j] = std::complex<float>(2.0 * std::conj(x[j]));
  if (half > 0) {
    c[half] = nx % 2 == 0 ? std::complex<float>(static_cast<float>(x[half].real()), 0.0f)
                          : std::complex<float>(2.0 * std::conj(x[half]));
  }
  c[0] = std::complex<float>(static_cast<float>(x[0].real()), 0.0f);
}
