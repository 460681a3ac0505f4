#include "hosm/depth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "frame/io.hpp"
#include "hosm/data_pairs.hpp"
#include "hosm/wavenumber_iteration.hpp"
#include "numerics/interpolation.hpp"
#include "state/run_error.hpp"

namespace {

constexpr int listing = io::output_unit;
// A bed whose deepest and shallowest depth change tanh(k h) of the matched
// waves by no more than this fraction is flat for the blended operator.
// The weights solve a system whose columns differ by about that fraction, so
// its condition number grows as the square of its inverse: just above 1e-4
// the blended operator still holds to about 1e-6 of itself, and below it the
// rounding in the weights soon outweighs the depth differences they stand
// for.
constexpr double felt_tolerance = 1e-4;

using column = std::array<double, 3>;  // the tanh, angular-frequency and group-velocity rows

double det3(const column& a, const column& b, const column& c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
         c[0] * (a[1] * b[2] - a[2] * b[1]);
}

// The root k of omega^2 = g k tanh(k h) to rounding: the shared iteration
// stops within about 1e-6 of it, and Newton corrections take it the rest of
// the way. The weights match values at three depths that may differ by less
// than that, so they need the root itself.
double dispersion_root(double omega, double h, double g) {
  double k = wavenumber_iteration(omega, h, g);
  const double c = omega * omega / g;
  for (int i = 0; i < 4; ++i) {
    const double t = std::tanh(k * h);
    const double dk = (c - k * t) / (t + (1.0 - t * t) * h * k);
    k += dk;
    if (!(std::abs(dk) > 1e-15 * k)) break;
  }
  return k;
}

// Whether the weights w of the reference depths blend their tanh(k h)/k into
// a positive factor for every wavenumber k > 0 of the extended half
// spectrum, as every depth gives. A factor below zero turns the restoring
// vertical velocity of those waves into one that makes them grow. Weights
// matched where the waves of the matching frequency barely tell the depths
// apart grow large with opposite signs, and their blend goes negative.
bool blends_positive(const std::array<double, 3>& w, const std::array<std::vector<double>*, 3>& over_k) {
  const std::vector<double>& a = *over_k[0];
  const std::vector<double>& b = *over_k[1];
  const std::vector<double>& c = *over_k[2];
  for (std::size_t p = 1; p < a.size(); ++p)
    if (!(w[0] * a[p] + w[1] * b[p] + w[2] * c[p] > 0.0)) return false;
  return true;
}

double sech2(double f) {
  const double c = std::cosh(f);
  return 1.0 / (c * c);
}

// The profile interpolated at the grid's x points, repeated on every row
// (the depth varies along x only).
std::vector<double> depth_on(const grid& on, const data_pairs& bathymetry) {
  const std::vector<double> row = interp1(bathymetry.first, bathymetry.second, on.get_x_vector());
  std::vector<double> d;
  d.reserve(static_cast<std::size_t>(on.nx * on.ny));
  for (std::int64_t j = 0; j < on.ny; ++j) d.insert(d.end(), row.begin(), row.end());
  return d;
}

void require_positive(const std::vector<double>& d, const grid& on, const std::string& file) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(on.nx); ++i)
    if (!(d[i] > 0.0)) {
      throw run_error(listing_free("The bathymetry file ", file, " gives the depth", d[i], " m at x =",
                                   static_cast<double>(i) * on.dx, "; depths must be positive."));
    }
}

}  // namespace

depth::depth(const grid& sim, const grid& ext, const depth_settings& settings) {
  g_ = sim.g;
  alpha_depth_ = settings.alpha_depth;
  nx_ext = ext.nx;
  nxh_ext = ext.nxh;
  dx_ext = ext.dx;
  k_abs_ext = ext.get_k();

  const std::string& file = settings.bathymetry_file;
  const data_pairs bathymetry = read_data_pairs(file);
  const std::vector<double>& xf = bathymetry.first;
  if (xf.empty()) {
    throw run_error(listing_free("The bathymetry file ", file, " holds no data lines."));
  }
  for (std::size_t i = 1; i < xf.size(); ++i)
    if (!(xf[i] > xf[i - 1])) {
      throw run_error({listing_free("x in the bathymetry file ", file, " must increase strictly: line",
                                    bathymetry.line[i], " has x =", xf[i], " after x =", xf[i - 1], "."),
                       listing_free("Input to iunterpolation routine x_in is not sorted (should be strictly increasing).")});
    }
  // Both grids start at x = 0; the extended grid's last point lies at least
  // as far out as the simulation grid's.
  const double last = std::max(ext.get_x_vector().back(), sim.get_x_vector().back());
  if (xf.size() < 2 || xf.front() > 0.0 || xf.back() < last) {
    throw run_error({listing_free("The bathymetry file ", file, " covers x =", xf.front(), " to", xf.back(),
                                  " but the grid needs x = 0.0 to", last, "."),
                     listing_free("Interpolation value is outside valid range. Extrapolation not supported.")});
  }

  h_ext = depth_on(ext, bathymetry);
  h = depth_on(sim, bathymetry);
  require_positive(h_ext, ext, file);
  require_positive(h, sim, file);
  const auto [lo, hi] = std::minmax_element(h_ext.begin(), h_ext.end());
  h0 = (*hi + *lo) * 0.5;
}

void depth::update(double omega) {
  const double g = g_, alpha = alpha_depth_;
  if (!(omega > 0.0) || !std::isfinite(omega)) {
    throw run_error(listing_free("depth::update: the angular frequency must be positive, not", omega, "."));
  }
  const auto [lo, hi] = std::minmax_element(h_ext.begin(), h_ext.end());
  const double h_max = *hi, h_min = *lo;
  const auto n = static_cast<std::size_t>(nx_ext);

  // The local wavenumber of omega at every point, and how far apart the
  // deepest and the shallowest depth put tanh(k h) for it.
  std::vector<double> k_local(n);
  double felt = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double k = dispersion_root(omega, h_ext[i], g);
    k_local[i] = k;
    felt = std::max(felt, (std::tanh(k * h_max) - std::tanh(k * h_min)) / std::tanh(k * h_ext[i]));
  }
  flat = !(felt > felt_tolerance);
  if (flat) {
    // One depth for all: the one most of the bed has.
    std::vector<double> sorted = h_ext;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t((n - 1) / 2), sorted.end());
    flat_depth = sorted[(n - 1) / 2];
    // Depths that differ by rounding of their interpolation are one.
    if (h_max - h_min > 1e-9 * h_max)
      io::write_free(listing, "Info: the bathymetry is taken as flat at", flat_depth, " m: its depths,", h_min, " to",
                     h_max, " m, change tanh(k h) of the waves of omega =", omega, " by", felt, " only.");
  }
  const double h_mid = flat ? flat_depth : h_max + alpha * (h_min - h_max);
  if (!flat && !(h_min < h_mid && h_mid < h_max)) {
    throw run_error(
        listing_free("Variable depth (vardepth = 2) needs alpha_depth strictly between 0 and 1, not", alpha, "."));
  }
  const std::array<double, 3> h_ref = flat ? std::array<double, 3>{flat_depth, flat_depth, flat_depth}
                                           : std::array<double, 3>{h_max, h_mid, h_min};

  // tanh(k h_j) and tanh(k h_j)/k (1 at k = 0) on the extended half spectrum.
  std::array<std::vector<double>*, 3> tanh_of = {&tanh_max, &tanh_mid, &tanh_min};
  std::array<std::vector<double>*, 3> over_k_of = {&tanh_over_k_max, &tanh_over_k_mid, &tanh_over_k_min};
  for (std::size_t j = 0; j < 3; ++j) {
    std::vector<double>& t = *tanh_of[j];
    t.resize(k_abs_ext.size());
    for (std::size_t p = 0; p < t.size(); ++p) t[p] = std::tanh(h_ref[j] * k_abs_ext[p]);
    std::vector<double>& q = *over_k_of[j];
    q.assign(static_cast<std::size_t>(nxh_ext), 1.0);
    for (std::size_t p = 1; p < q.size(); ++p) q[p] = t[p] / k_abs_ext[p];
  }

  weight_max.assign(n, 0.0);
  weight_mid.assign(n, 0.0);
  weight_min.assign(n, 0.0);
  if (flat) std::fill(weight_max.begin(), weight_max.end(), 1.0);
  for (std::size_t i = 0; i < n && !flat; ++i) {
    const double hi_local = h_ext[i];
    const double k = k_local[i];
    const double t_local = std::tanh(k * hi_local);
    const column rhs = {t_local, omega, 0.5 * g * (t_local + k * hi_local * sech2(k * hi_local)) / omega};
    std::array<column, 3> col;  // max, mid, min
    for (std::size_t j = 0; j < 3; ++j) {
      const double t = std::tanh(k * h_ref[j]);
      const double w = std::sqrt(g * k * t);
      col[j] = {t, w, 0.5 * g * (t + k * h_ref[j] * sech2(k * h_ref[j])) / w};
    }
    const double d = det3(col[0], col[1], col[2]);
    const std::array<double, 3> w = {det3(rhs, col[1], col[2]) / d, det3(col[0], rhs, col[2]) / d,
                                     det3(col[0], col[1], rhs) / d};
    if (!std::isfinite(w[0]) || !std::isfinite(w[1]) || !std::isfinite(w[2])) {
      throw run_error(listing_free("depth::update: at extended grid point", static_cast<long long>(i + 1),
                                   " the three reference depths act alike for omega =", omega,
                                   ", so their weights cannot be found."));
    }
    if (!blends_positive(w, over_k_of)) {
      throw run_error({listing_free("depth::update: at x =", static_cast<double>(i) * dx_ext, " m (depth", hi_local,
                                    " m) the weights", w[0], ",", w[1], ",", w[2],
                                    " of the three reference depths blend tanh(k h)/k to a negative value for some k,",
                                    " which makes those waves grow:"),
                       listing_free("     the waves of omega =", omega,
                                    " hardly tell the reference depths apart there. Use a lower frequency or vardepth = 1.")});
    }
    weight_max[i] = w[0];
    weight_mid[i] = w[1];
    weight_min[i] = w[2];
  }
}

double depth::omega_to_k(double omega, double h, double g) { return wavenumber_iteration(omega, h, g); }
