/*
 * Locates the segment that brackets a value and blends the table values at its ends. interp1 and
 * interp2 check shapes and order first, because the bisection in interval relies on sorted
 * abscissae, and then check each point before using it. interp1_extrapolate goes without these
 * checks and scans the segments one after another. find_interval offers the bisection on its own.
 */
#include "numerics/interpolation.hpp"

#include <algorithm>
#include <string_view>

#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

[[noreturn]] void stop_with(std::string_view line) { throw run_error(listing_free(line)); }

// Bisection for x[0] <= v <= x[n-1]: x[a] <= v < x[a+1], or a = n-2 at
// v = x[n-1]; a = 0 for n <= 2.
std::size_t interval(std::span<const double> x, double v) {
  // x must not be empty, since size() - 1 would wrap around. A value equal to x[c] moves a up, so
  // a knot belongs to the interval it starts: x = 0, 1, 2, 3 and v = 1 give a = 1.
  std::size_t a = 0, b = x.size() - 1;
  while (a + 1 < b) {
    const std::size_t c = (a + b) / 2;
    if (x[c] > v)
      b = c;
    else
      a = c;
  }
  return a;
}

bool strictly_increasing(std::span<const double> x) {
  // The negated test also refuses NaN and equal neighbours, which would lead to a division by zero
  // later.
  for (std::size_t i = 0; i + 1 < x.size(); ++i)
    if (!(x[i + 1] - x[i] > 0.0)) return false;
  return true;
}

void require(bool ok, std::string_view line) {
  if (!ok) stop_with(line);
}

[[noreturn]] void out_of_range(std::span<const double> x, double v, std::string_view line) {
  const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  throw run_error({listing_free("range = [", *lo, *hi, "]", ", value = ", v), listing_free(line)});
}

}  // namespace

std::vector<double> interp1(std::span<const double> x_in, std::span<const double> y_in,
                            std::span<const double> x_out) {
  require(x_in.size() >= 2 && y_in.size() == x_in.size(),
          "interp1: the data need at least two points and as many values as abscissae.");
  require(strictly_increasing(x_in),
          "Input to iunterpolation routine x_in is not sorted (should be strictly increasing).");
  const std::size_t n = x_in.size();
  std::vector<double> out(x_out.size());
  for (std::size_t k = 0; k < x_out.size(); ++k) {
    const double v = x_out[k];
    // A NaN fails both comparisons and stops here as well.
    if (!(v >= x_in[0] && v <= x_in[n - 1]))
      stop_with("Interpolation value is outside valid range. Extrapolation not supported.");
    const std::size_t a = interval(x_in, v);
    // For x from 0 to 10, y from 2 to 4 and v = 2.5, t is 0.25 and the result 2.5.
    const double t = (v - x_in[a]) / (x_in[a + 1] - x_in[a]);
    out[k] = y_in[a + 1] * t + (1.0 - t) * y_in[a];
  }
  return out;
}

std::vector<double> interp2(std::span<const double> x_in, std::span<const double> y_in,
                            std::span<const double> z_in, std::span<const double> x_out,
                            std::span<const double> y_out) {
  const std::size_t nx = x_in.size(), ny = y_in.size();
  require(nx >= 2 && ny >= 2 && z_in.size() == nx * ny && y_out.size() == x_out.size(),
          "interp2: the table needs at least 2 x 2 values over its abscissae and one y_out per x_out.");
  require(strictly_increasing(x_in),
          "Input to interpolation routine x_in is not sorted (should be strictly increasing).");
  require(strictly_increasing(y_in),
          "Input to interpolation routine y_in is not sorted (should be strictly increasing).");
  std::vector<double> out(x_out.size());
  const auto z = [&](std::size_t i, std::size_t j) { return z_in[i + j * nx]; };
  for (std::size_t k = 0; k < x_out.size(); ++k) {
    const double v = x_out[k];
    if (!(v >= x_in[0] && v <= x_in[nx - 1]))
      out_of_range(x_in, v, "Interpolation value is outside valid range of x_in. Extrapolation not supported.");
    const std::size_t a = interval(x_in, v);
    const double w = y_out[k];
    if (!(w >= y_in[0] && w <= y_in[ny - 1]))
      out_of_range(y_in, w, "Interpolation value is outside valid range of y_in. Extrapolation not supported.");
    const std::size_t b = interval(y_in, w);
    const double x1 = x_in[a], x2 = x_in[a + 1], y1 = y_in[b], y2 = y_in[b + 1];
    // p and q blend along y in columns a and a + 1, still scaled by y2 - y1; the last step blends
    // them along x and divides by the cell area once. At the cell centre each corner counts a
    // quarter.
    const double p = z(a, b) * (y2 - w) + z(a, b + 1) * (w - y1);
    const double q = (y2 - w) * z(a + 1, b) + (w - y1) * z(a + 1, b + 1);
    out[k] = ((x2 - v) * p + (v - x1) * q) / ((x2 - x1) * (y2 - y1));
  }
  return out;
}

void interp1_extrapolate(std::span<const double> x, std::span<const double> y, std::span<const double> xi,
                         std::span<double> yi) {
  const std::size_t m = std::min(xi.size(), yi.size());
  // Covers entries that get no value below, such as those past the end of xi.
  std::fill(yi.begin(), yi.end(), 0.0);
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return;
  if (n == 1) {
    std::fill(yi.begin(), yi.begin() + static_cast<std::ptrdiff_t>(m), y[0]);
    return;
  }
  // t is not limited to 0..1, so the same formula extrapolates: points (0, 0) and (1, 2) with v =
  // 3 give t = 3 and the value 6.
  const auto segment = [&](std::size_t j, double v) {  // along x[j-1]..x[j]
    const double t = (v - x[j - 1]) / (x[j] - x[j - 1]);
    return (1.0 - t) * y[j - 1] + t * y[j];
  };
  for (std::size_t k = 0; k < m; ++k) {
    const double v = xi[k];
    if (v <= x[0]) {
      yi[k] = segment(1, v);
    } else if (v >= x[n - 1]) {
      yi[k] = segment(n - 1, v);
    } else {
      for (std::size_t j = 1; j < n; ++j)
        if (x[j - 1] <= v && v <= x[j]) {
          yi[k] = segment(j, v);
          break;
        }
    }
  }
}

std::int64_t find_interval(std::span<const double> x, double v) {
  // The empty test comes first because the others read x[0] and interval needs at least one value.
  if (x.empty() || v < x[0] || v > x[x.size() - 1]) return -1;
  return static_cast<std::int64_t>(interval(x, v));
}
