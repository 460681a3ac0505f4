#include "hosm/influx.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "frame/io.hpp"
#include "hosm/wavenumber_iteration.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_any_length.hpp"
#include "numerics/interpolation.hpp"
#include "state/run_error.hpp"

namespace {

constexpr double pi = 3.141592653589793;
// Largest difference between a sample step and the first step that still
// counts as an equal step (1e-5 s in single precision).
constexpr double step_tolerance = 9.999999747378752e-06;

// First index of the grid coordinate nearest to v.
std::int64_t nearest_point(const std::vector<double>& x, double v) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (std::abs(v - x[i]) < std::abs(v - x[best])) best = i;
  return static_cast<std::int64_t>(best);
}

// First index of the line of largest modulus.
std::size_t peak_line(const std::vector<complex>& s) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (std::abs(s[i]) > std::abs(s[best])) best = i;
  return best;
}

// w with a rise of m values starting at point 0 and its periodic mirror
// w[n - i] = rise(i), i = 1..m-1; entries outside the n values are left
// out, and where rise and mirror overlap (2m - 1 > n) the mirror wins.
template <class Rise>
std::vector<double> mirrored_window(std::int64_t n, std::int64_t m, Rise rise) {
  std::vector<double> w(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 1.0);
  if (m <= 0 || n <= 0) return w;
  const std::int64_t top = std::min(m, n);
  for (std::int64_t i = 0; i < top; ++i) w[static_cast<std::size_t>(i)] = rise(i);
  for (std::int64_t i = 1; i < top; ++i) w[static_cast<std::size_t>(n - i)] = rise(i);
  return w;
}

}  // namespace

std::vector<message_line> influx_series_faults(const data_pairs& series, std::string_view file, double tmax) {
  const std::int64_t n = static_cast<std::int64_t>(series.size());
  if (n < 2)
    return {listing_free("The influxing file ", file, " holds", n, " data lines; the time series needs at least two.")};
  const std::vector<double>& time = series.first;
  for (std::size_t i = 1; i < time.size(); ++i)
    if (!(time[i] > time[i - 1]))
      return {listing_free("Times in the influxing file ", file, " must increase: line", series.line[i], " has t =",
                           time[i], " after t =", time[i - 1], ".")};

  // The series must cover every model time, from 0 to TMAX.
  const double t_last = time.back();
  if (tmax > t_last)
    return {listing_free("tmax = ", tmax), listing_free("maximum time in", file, " is", t_last),
            listing_free("Simulation time 'tmax' must be equal or smaller than the maximum time in influxing file.")};
  const double t_begin = std::min(0.0, tmax), t_end = std::max(0.0, tmax);
  if (time.front() > t_begin || t_last < t_end)
    return {listing_free("The influxing file ", file, " covers t =", time.front(), " to", t_last,
                         " but the simulation runs from t =", t_begin, " to", t_end, "."),
            listing_free("Simulation time must lie within the times of the influxing file.")};
  return {};
}

influx::influx(const grid& sim, const influx_settings& settings) : g_(sim.g) {
  nx = sim.nx;
  dx = sim.dx;
  lx = sim.lx;
  x = sim.get_x_vector();
  const std::string& file = settings.file;
  data_pairs series = read_data_pairs(file);
  std::vector<message_line> faults = influx_series_faults(series, file, settings.tmax);
  if (!faults.empty()) throw run_error(std::move(faults));
  take_series(std::move(series));
  taper(file);
  place_zones(settings);
}

void influx::take_series(data_pairs&& series) {
  n_time = static_cast<std::int64_t>(series.size());
  time = std::move(series.first);
  elevation = std::move(series.second);

  // Equal steps: one step off by more than the tolerance resamples the
  // whole series.
  const double t_last = time.back();
  dt = time[1] - time[0];
  for (std::size_t i = 1; i + 1 < time.size(); ++i) {
    if (std::abs(time[i + 1] - dt - time[i]) <= step_tolerance) continue;
    io::console_free("Influxing time series does not have constant timestep. Interpolating to obtain equally spaced series.");
    dt = (t_last - time[0]) / static_cast<double>(n_time - 1);
    std::vector<double> equal(time.size()), at(time.size());
    for (std::size_t j = 0; j < time.size(); ++j) {
      equal[j] = time[0] + static_cast<double>(j) * dt;
      at[j] = std::min(equal[j], t_last);  // the last new time may overshoot by rounding
    }
    elevation = interp1(time, elevation, at);
    time = std::move(equal);
    break;
  }

  const double mean = std::accumulate(elevation.begin(), elevation.end(), 0.0) / static_cast<double>(n_time);
  for (double& e : elevation) e -= mean;

  n_freq = n_time / 2 + 1;
  domega = 2.0 * pi / dt / static_cast<double>(n_time);
  omega.resize(static_cast<std::size_t>(n_freq));
  for (std::size_t i = 0; i < omega.size(); ++i) omega[i] = static_cast<double>(i) * domega;
}

void influx::taper(std::string_view file) {
  spectrum = fft_r2c_1d_any(elevation);
  // Elevations near the largest double overflow the mean or the transform;
  // a spectrum that is not a number has no peak either, for another reason.
  const auto finite = [](complex s) { return std::isfinite(std::abs(s)); };
  if (!std::all_of(spectrum.begin(), spectrum.end(), finite)) {
    throw run_error(listing_free("The elevation in the influxing file ", file, " is too large to transform."));
  }
  const std::size_t first_peak = peak_line(spectrum);
  if (first_peak == 0) {
    throw run_error(listing_free("The elevation in the influxing file ", file,
                                 " does not vary, so the series has no peak frequency."));
  }
  omega_peak = omega[first_peak];

  // Taper both ends over five peak periods (m samples).
  const double five_periods = 31.41592653589793 / omega_peak / dt;
  if (!(five_periods < static_cast<double>(n_time + 1))) {
    throw run_error(listing_free("The influxing time series in ", file, " lasts", static_cast<double>(n_time) * dt,
                                 " s, less than the five peak periods of", five_periods * dt,
                                 " s over which its ends are tapered."));
  }
  const std::vector<double> w = cos_window(n_time, static_cast<std::int64_t>(five_periods));
  for (std::size_t i = 0; i < elevation.size(); ++i) elevation[i] *= w[i];

  spectrum = fft_r2c_1d_any(elevation);
  omega_peak = omega[peak_line(spectrum)];
}

void influx::place_zones(const influx_settings& settings) {
  x_influx = settings.position > 0.0 ? settings.position : 0.5 * lx;
  damping_length = settings.damping_length > 0.0 ? settings.damping_length : 0.125 * lx;
  nladjust_length = settings.nladjust_length > 0.0 ? settings.nladjust_length : 0.125 * lx;

  i_influx = nearest_point(x, x_influx);
  x_influx = x[static_cast<std::size_t>(i_influx)];
  i_damping = nearest_point(x, damping_length);
  damping_length = x[static_cast<std::size_t>(i_damping)];
  i_nladjust = nearest_point(x, nladjust_length);
  nladjust_length = x[static_cast<std::size_t>(i_nladjust)];

  io::console_free("Influx position is adjusted to x = ", " ", x_influx, "based on original grid.");
  io::console_free("Damping length is adjusted to ", " ", damping_length, "based on original grid.");
  io::console_free("Nonlinear adjustment length is adjusted to ", " ", nladjust_length, "based on original grid.");

  // The ramp spans i_nladjust + 1 points on each side of the influx point.
  if (i_influx - i_nladjust - 1 < 0 || i_influx + i_nladjust + 1 > nx - 1) {
    throw run_error({listing_free("The nonlinear adjustment zone of length", nladjust_length,
                                  " around the influx point at x =", x_influx, " reaches beyond the domain of length", lx,
                                  "."),
                     listing_free("Check 'influx_pos' and 'nladjust_length' in input file.")});
  }
}

std::vector<double> influx::damping_profile() const {
  std::vector<double> d = tanh_window(nx, i_damping + 1);
  for (double& v : d) v = 1.0 - v;
  return d;
}

std::vector<double> influx::nonlinear_ramp() const { return ramp_at(x); }

std::vector<double> influx::nonlinear_ramp(const grid& points) const { return ramp_at(points.get_x_vector()); }

std::vector<double> influx::ramp_at(const std::vector<double>& xs) const {
  // Point i of the n points lies i nx / n simulation spacings from x = 0, so
  // its offset from the influx point is (i nx - c n) / n spacings: the zone
  // (|offset| <= j) and the influx point itself are found in integers.
  const std::int64_t n = static_cast<std::int64_t>(xs.size()), c = i_influx, j = i_nladjust + 1;
  const double L = nladjust_length, p = x_influx;
  std::vector<double> r(static_cast<std::size_t>(n), 1.0);
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t offset = i * nx - c * n;
    if (offset < -j * n || offset > j * n) continue;
    const double xi = xs[static_cast<std::size_t>(i)];
    double& v = r[static_cast<std::size_t>(i)];
    if (offset < 0)
      v = 1.0 - 0.5 * (std::tanh(10.0 * (xi - p + 0.5 * L) / L) + 1.0);
    else if (offset > 0)
      v = 0.5 * (std::tanh(10.0 * (xi - p - 0.5 * L) / L) + 1.0);
    else
      v = 0.0;
  }
  return r;
}

std::vector<double> influx::influx_indicator() const {
  std::vector<double> s(static_cast<std::size_t>(nx), 0.0);
  s[static_cast<std::size_t>(i_influx)] = 1.0;
  return s;
}

std::vector<double> influx::source_series(double h) const {
  const double g = g_;
  std::vector<complex> s = spectrum;
  // Group velocity of each line; the mean line moves at the long-wave speed.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double w = omega[i];
    double cg = 0.0;
    if (h <= 0.0) {
      cg = i == 0 ? 0.0 : 0.5 * w / (w * w / g);
    } else if (i == 0) {
      cg = std::sqrt(h * g);
    } else {
      const double f = omega_to_k(w, h, g) * h;
      const double t = std::tanh(f);
      cg = f < 20.0 ? (t + f / (std::cosh(f) * std::cosh(f))) * g / (2.0 * w) : t * g / (2.0 * w);
    }
    s[i] *= cg;
  }
  std::vector<double> q = fft_c2r_1d_any(n_time, s);
  // Rise from zero over the first peak period, and fall back over the last.
  const std::vector<double> w = cos_window(n_time, static_cast<std::int64_t>(2.0 * pi / omega_peak / dt));
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = q[i] / dx * w[i];
  return q;
}

double influx::omega_to_k(double omega, double h, double g) { return wavenumber_iteration(omega, h, g); }

std::vector<double> influx::cos_window(std::int64_t n, std::int64_t m) {
  return mirrored_window(n, m, [m](std::int64_t i) {
    return 0.5 * (1.0 + std::cos((static_cast<double>(i) / static_cast<double>(m) - 1.0) * pi));
  });
}

std::vector<double> influx::tanh_window(std::int64_t n, std::int64_t m) {
  return mirrored_window(n, m, [m](std::int64_t i) {
    if (m == 1) return 0.0;  // a one-point rise; the ramp formula would divide 0 by 0
    return 0.5 * (std::tanh(5.0 * static_cast<double>(2 * i - m + 1) / static_cast<double>(m - 1)) + 1.0);
  });
}
