#include "output/time_save.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "frame/io.hpp"
#include "frame/layout.hpp"
#include "numerics/grid.hpp"

namespace {

// Instants closer than this are one instant of both lists; points closer
// than this to a node lie on it.
constexpr double coincidence = 2.220446049250313e-13;

// Instant k (0-based) of n equally spaced instants over [0, tmax]: the
// quotient first, so the first instant is exactly 0, the last exactly tmax,
// and instants that coincide in exact arithmetic are equal in both lists.
std::vector<double> instants(std::int32_t n, double tmax) {
  std::vector<double> t;
  if (n >= 2) {
    t.resize(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
      t[static_cast<std::size_t>(k)] = static_cast<double>(k) / static_cast<double>(n - 1) * tmax;
  } else if (n == 1) {
    t.push_back(0.0);
  }
  return t;
}

double interval(std::int32_t n, double tmax) { return n >= 2 ? tmax / static_cast<double>(n - 1) : 0.0; }

// Index of the coordinate nearest to v, the lowest on ties.
std::size_t nearest(const std::vector<double>& coords, double v) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < coords.size(); ++k)
    if (std::abs(coords[k] - v) < std::abs(coords[best] - v)) best = k;
  return best;
}

// Nearest integer, halves away from zero; clamped far outside any field width
// so that infinities and huge values print as asterisks instead of wrapping.
long long nint(double v) {
  constexpr double limit = 1e15;
  if (std::isnan(v)) return 0;
  return std::llround(std::clamp(v, -limit, limit));
}

void write_progress(const std::string& line) {
  io::write_console(line);
  io::write_record(io::output_unit, line);
}

}  // namespace

time_save::time_save(std::int32_t n_sf_in, std::int32_t n_ts_in, double tmax)
    : n_sf(n_sf_in),
      n_ts(n_ts_in),
      n_sf_real(static_cast<double>(n_sf_in)),
      dt_ts(interval(n_ts_in, tmax)),
      dt_sf(interval(n_sf_in, tmax)),
      t_sf(instants(n_sf_in, tmax)),
      t_ts(instants(n_ts_in, tmax)) {
  const bool backward = tmax < 0.0;
  // True when a comes before b in the direction of the run.
  const auto earlier = [backward](double a, double b) { return backward ? a > b : a < b; };
  auto append = [this](double t, bool sf, bool ts) {
    t_all.push_back(t);
    is_sf.push_back(sf);
    is_ts.push_back(ts);
  };

  std::size_t i = 0, j = 0;
  while (i < t_sf.size() || j < t_ts.size()) {
    if (i >= t_sf.size()) {
      append(t_ts[j++], false, true);
    } else if (j >= t_ts.size()) {
      append(t_sf[i++], true, false);
    } else if (std::abs(t_sf[i] - t_ts[j]) < coincidence) {
      append(t_sf[i], true, true);
      ++i;
      ++j;
    } else if (earlier(t_sf[i], t_ts[j])) {
      append(t_sf[i++], true, false);
    } else {
      append(t_ts[j++], false, true);
    }
  }
  n_all = static_cast<std::int32_t>(t_all.size());
}

void time_save::print_progress(double t, double tmax, double elapsed) {
  if (t == 0.0) {
    write_progress(progress_start_line());
    last_percent = 0;
    return;
  }
  const double done = std::abs(t);
  const auto percent = static_cast<std::int32_t>(std::clamp(10 * nint(10.0 * done / tmax), -999LL, 9999LL));
  if (percent != last_percent) write_progress(progress_line(percent, (tmax - done) * elapsed / done));
  last_percent = percent;
}

void time_save::find_location_indices(const time_series_locations& where, std::int32_t n, const grid& g,
                                      std::span<std::int32_t> ix, std::span<std::int32_t> iy, std::span<double> xy) {
  const auto count = static_cast<std::size_t>(std::max(n, 0));
  if (count > where.x.size() || (g.ndim == 2 && count > where.y.size()) || ix.size() < count || iy.size() < count ||
      xy.size() < 2 * count)
    throw std::invalid_argument("time_save::find_location_indices: more points than locations or room");
  std::fill(xy.begin(), xy.end(), 0.0);
  const std::vector<double> x = g.get_x_vector();
  const std::vector<double> y = g.get_y_vector();
  const bool moving = std::abs(where.ship_speed[0]) + std::abs(where.ship_speed[1]) != 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    double& px = xy[2 * i];
    double& py = xy[2 * i + 1];
    px = std::fmod(where.x[i], g.lx);
    if (g.ndim == 2) py = std::fmod(where.y[i], g.ly);
    const std::size_t f = nearest(x, px);
    const std::size_t h = nearest(y, py);
    const bool on_node = std::abs(x[f] - px) <= coincidence && std::abs(y[h] - py) <= coincidence && !moving;
    if (!on_node && where.exact) {
      ix[i] = 0;
      iy[i] = 0;
      continue;
    }
    if (!on_node) {
      px = x[f];
      py = y[h];
    }
    ix[i] = static_cast<std::int32_t>(f + 1);
    iy[i] = static_cast<std::int32_t>(h + 1);
  }
}

std::string progress_start_line() { return layout::I(0, 3) + "% [--D --:--:--]"; }

std::string progress_line(std::int32_t percent, double remaining_seconds) {
  const long long total = std::max(nint(remaining_seconds), 0LL);
  const long long days = total / 86400;
  const long long hours = total % 86400 / 3600;
  const long long minutes = total % 3600 / 60;
  const long long seconds = total % 60;
  return layout::I(percent, 3) + "% [" + layout::I(days, 2) + "D " + layout::I(hours, 2) + ":" +
         layout::I(minutes, 2) + ":" + layout::I(seconds, 2) + "]";
}
