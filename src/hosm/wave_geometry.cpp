/*
 * Locates waves in a periodic surface elevation profile and derives breaking scales from a single
 * wave's shape. Points are numbered from 1, and index 0 in the outputs means an unused entry. A
 * crossing is named by the last point before it, so the wave's points start one later and may run
 * past N back to point 1. The searches for peaks and crest regions stand apart from the breaking
 * formula, which takes four crossing indices in wave order: trough, crest, trough. No state is
 * kept between calls.
 */
#include "hosm/wave_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "state/run_error.hpp"

namespace {

// A field read by point number 1..N.
struct points {
  // A view without range checks: index 0 or N + 1 would read outside the caller's storage, so
  // callers wrap indices first.
  std::span<const double> v;
  double operator()(std::int32_t i) const { return v[std::size_t(i - 1)]; }
  std::int32_t size() const { return std::int32_t(v.size()); }
};

// The first point of the highest value among a..b (a <= b).
std::int32_t first_max(const points& e, std::int32_t a, std::int32_t b) {
  std::int32_t best = a;
  for (std::int32_t i = a + 1; i <= b; ++i)
    if (e(i) > e(best)) best = i;
  return best;
}

double lowest(const points& e, std::int32_t a, std::int32_t b) {
  double m = e(a);
  for (std::int32_t i = a + 1; i <= b; ++i) m = std::min(m, e(i));
  return m;
}

// Depth of the trough over the points after `from` up to `to`, wrapping
// round the periodic end when to <= from.
double trough_depth(const points& e, std::int32_t from, std::int32_t to) {
  // Equal indices mean a full turn of the domain, not an empty range.
  const std::int32_t n = e.size();
  if (from < to) return std::fabs(lowest(e, from + 1, to));
  if (from < n) return std::max(std::fabs(lowest(e, from + 1, n)), std::fabs(lowest(e, 1, to)));
  return std::fabs(lowest(e, 1, to));
}

// The zero crossing after point i (between i and i + 1, or between N and
// the point 1 at position L).
double crossing_after(const points& x, const points& e, std::int32_t i, double L) {
  const std::int32_t n = e.size();
  if (i < n) return zero_crossing_position(x(i), x(i + 1), e(i), e(i + 1));
  return zero_crossing_position(x(n), L, e(n), e(1));
}

}  // namespace

// Strict comparison with both periodic neighbours means a flat top gives no peak. Two neighbours
// cannot both qualify, so N/2 entries in peaks suffice.
void find_local_peaks(std::span<const double> eta, std::int32_t& count, std::span<std::int32_t> peaks) {
  const points e{eta};
  const std::int32_t n = e.size();
  std::fill(peaks.begin(), peaks.end(), 0);
  count = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double left = e(i == 1 ? n : i - 1), right = e(i == n ? 1 : i + 1);
    if (e(i) > 0.001 && e(i) > left && e(i) > right) peaks[std::size_t(count++)] = i;
  }
}

void find_crest_regions(std::span<const double> eta, std::int32_t& count, std::span<std::int32_t> up,
                        std::span<std::int32_t> down, std::span<std::int32_t> crest) {
  const points e{eta};
  const std::int32_t n = e.size();
  std::fill(up.begin(), up.end(), 0);
  std::fill(down.begin(), down.end(), 0);
  std::fill(crest.begin(), crest.end(), 0);
  count = 0;
  auto U = [&](std::int32_t j) -> std::int32_t& { return up[std::size_t(j - 1)]; };
  auto D = [&](std::int32_t j) -> std::int32_t& { return down[std::size_t(j - 1)]; };
  auto C = [&](std::int32_t j) -> std::int32_t& { return crest[std::size_t(j - 1)]; };

  // Both signs are strict, so a rise that passes through a point of exactly 0 is not counted.
  for (std::int32_t i = 1; i < n; ++i)
    if (e(i) < 0.0 && e(i + 1) > 0.0) U(++count) = i;
  if (n > 0 && e(n) < 0.0 && e(1) > 0.0) U(++count) = n;
  if (count == 0) return;

  for (std::int32_t j = 1; j <= count; ++j)
    for (std::int32_t i = U(j) + 1; i <= n; ++i)
      if (e(i) < 0.0) {
        D(j) = i - 1;
        break;
      }
  // The last wave runs on through the periodic end.
  if (D(count) == 0) {
    // N stands if point 1 is already negative. Otherwise the wave ends before the first negative
    // point, giving down < up: for eta = 1, -1, -1, 2, up is 3, down is 1 and the crest is 4.
    D(count) = n;
    for (std::int32_t i = 1; i <= U(1); ++i)
      if (e(i) < 0.0) {
        if (i > 1) D(count) = i - 1;
        break;
      }
  }

  for (std::int32_t j = 1; j < count; ++j) C(j) = D(j) <= U(j) ? U(j) + 1 : first_max(e, U(j) + 1, D(j));
  const std::int32_t u = U(count), d = D(count);
  if (u == n)
    C(count) = d < 1 ? 1 : first_max(e, 1, d);
  else if (d > u)
    C(count) = first_max(e, u + 1, d);
  else {
    const std::int32_t a = first_max(e, u + 1, n);
    const std::int32_t b = d < 1 ? 1 : first_max(e, 1, d);
    // Equal maxima select the piece at the start of the domain.
    C(count) = e(a) > e(b) ? a : b;
  }
}

// Linear interpolation, which needs f1 != f2: x = 2, 3 with f = -1, 3 gives 2.25.
double zero_crossing_position(double x1, double x2, double f1, double f2) {
  return x1 - (x2 - x1) * f1 / (f2 - f1);
}

breaking_scales breaking_eddy_viscosity(std::span<const double> x_in, std::span<const double> eta,
                                        std::int32_t i1, std::int32_t i2, std::int32_t i3, std::int32_t i4,
                                        double g, double h, double alpha_br5) {
  const points x{x_in}, e{eta};
  const std::int32_t n = e.size();
  if (n < 2 || x.size() != n) {
    throw run_error(listing_free("breaking_eddy_viscosity:", x.size(), " positions for", n,
                                 " elevations; both need the same count of 2 or more."));
  }
  for (std::int32_t i : {i1, i2, i3, i4})
    if (i < 1 || i > n) {
      throw run_error(listing_free("breaking_eddy_viscosity: crossing index", i, " outside the points 1 to", n, "."));
    }
  // The period is the last coordinate plus one spacing, which requires x(1) = 0 and equal steps:
  // 0, 1, 2, 3 gives 4.
  const double L = x(2) + x(n);

  const double t1 = trough_depth(e, i1, i2), t2 = trough_depth(e, i3, i4);
  const double z1 = crossing_after(x, e, i2, L);
  std::int32_t c;
  if (i2 < i3) {
    c = first_max(e, i2 + 1, i3);
  } else if (i2 < n) {
    const std::int32_t a = first_max(e, i2 + 1, n);
    const std::int32_t b = first_max(e, 1, i3);
    c = e(a) < e(b) ? b : a;
  } else {
    c = first_max(e, 1, i3);
  }
  const double z2 = crossing_after(x, e, i3, L);
  double o = z2 - z1;
  // With L = 10, z1 = 9.5 and z2 = 1.5, the crest region is 2 long.
  if (i3 < n && o < 0.0) o += L;
  // The crest's distance from the up-crossing along the wave: a crest in the
  // start piece of a wave that passes the periodic end lies L further on.
  double crest_offset = x(c) - z1;
  if (crest_offset < 0.0) crest_offset += L;

  // The crest region counts as half a wavelength, hence pi / o rather than 2 pi / o.
  const double k = M_PI / o;
  const double omega = h <= 0.0 ? std::sqrt(g * k) : std::sqrt(g * k * std::tanh(k * h));
  // Half the height from mean trough to crest, times k.
  const double s = (t1 + t2 + 2.0 * e(c)) * 0.25 * k;
  breaking_scales r;
  // Zero until the crest lies more than about 0.345 of the way along its region; Lb likewise needs
  // s above about 0.062. If either is zero, so is nu.
  r.Hb = std::max((0.87 * crest_offset / o - 0.30000001192092896) / k, 0.0);
  r.Lb = std::max((24.3 * s - 1.5) / k, 0.0);
  r.Tb = (18.4 * s + 1.399999976158142) / omega;
  r.nu = alpha_br5 * r.Lb * r.Hb / r.Tb;
  return r;
}
