/*
 * Transforms a single real sequence with a plan made for that call and released before the
 * function returns. Both directions copy the argument into FFTW-allocated arrays, plan, execute
 * and copy the result out, so callers may pass memory of any alignment. The forward direction
 * carries the division by n, which makes the pair a round trip up to rounding.
 */
#include "numerics/fft_any_length.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "frame/io.hpp"
#include "numerics/fftw_handles.hpp"
#include "state/run_error.hpp"

namespace {

[[noreturn]] void stop_with(std::string line) { throw run_error(listing_record(std::move(line))); }

}  // namespace

std::vector<complex> fft_r2c_1d_any(std::span<const double> x) {
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  // FFTW's basic planner takes the length as an int, so a larger count is refused before the cast
  // below; an empty sequence is refused too.
  if (n < 1 || n > INT_MAX) stop_with(io::free_line("fft_r2c_1d_any: illegal length", static_cast<long long>(n), "."));
  const std::int64_t nh = n / 2 + 1;
  fftw_array<double> in(static_cast<std::size_t>(n));
  fftw_array<complex> out(static_cast<std::size_t>(nh));
  // Filling the input before planning works only because FFTW_ESTIMATE leaves the arrays
  // untouched; a measuring planner flag would overwrite them.
  std::copy(x.begin(), x.end(), in.data());
  {
    const fftw_plan_owner plan(fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(),
                                                    reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE));
    if (!plan) stop_with(io::free_line("fft_r2c_1d_any: FFTW could not make a plan."));
    fftw_execute(plan.get());
  }
  std::vector<complex> c(static_cast<std::size_t>(nh));
  const double d = static_cast<double>(n);
  for (std::int64_t p = 0; p < nh; ++p) c[static_cast<std::size_t>(p)] = {out[p].real() / d, out[p].imag() / d};
  return c;
}

std::vector<double> fft_c2r_1d_any(std::int64_t n, std::span<const complex> c) {
  if (n < 1 || n > INT_MAX) stop_with(io::free_line("fft_c2r_1d_any: illegal length", static_cast<long long>(n), "."));
  const std::int64_t nh = n / 2 + 1;
  // The length n has to be passed separately because the coefficient count does not determine it:
  // n = 4 and n = 5 both give 3 coefficients.
  if (static_cast<std::int64_t>(c.size()) != nh)
    stop_with(io::free_line("fft_c2r_1d_any: argument has", static_cast<long long>(c.size()), " values, expected",
                            static_cast<long long>(nh), "."));
  fftw_array<complex> in(static_cast<std::size_t>(nh));
  fftw_array<double> out(static_cast<std::size_t>(n));
  // A c2r execution may destroy its input, so it works on this copy and the caller's coefficients
  // survive.
  std::copy(c.begin(), c.end(), in.data());
  {
    const fftw_plan_owner plan(fftw_plan_dft_c2r_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(in.data()),
                                                    out.data(), FFTW_ESTIMATE));
    if (!plan) stop_with(io::free_line("fft_c2r_1d_any: FFTW could not make a plan."));
    fftw_execute(plan.get());
  }
  return std::vector<double>(out.data(), out.data() + n);
}
