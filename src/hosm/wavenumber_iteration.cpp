#include "hosm/wavenumber_iteration.hpp"

#include <cmath>

#include "state/run_error.hpp"

double wavenumber_iteration(double omega, double h, double g) {
  const double w = std::abs(omega);
  if (h <= 0.0) return w * w / g;
  if (w == 0.0) return 0.0;  // k = 0 is the root; the relative test would divide 0 by 0
  constexpr double tolerance = 9.999999974752427e-07;
  // Newton converges from this start for positive omega and h within a few
  // dozen corrections, also in the shallow and deep limits; the bound only
  // turns non-finite arguments into a stop instead of an endless loop.
  constexpr int max_corrections = 500;
  const double c = w * w / g;
  double k = std::sqrt(w / (g * h));
  for (int i = 0; i < max_corrections; ++i) {
    const double t = std::tanh(k * h);
    const double k_new = k - (c - k * t) / (-t - (1.0 - t * t) * h * k);
    if (std::abs((k_new - k) / k) < tolerance) return k;
    k = k_new;
  }
  throw run_error(listing_free("The wavenumber iteration does not converge for omega =", omega, " and h =", h, "."));
}
