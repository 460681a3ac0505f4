#include "initial/jonswap_sea_state.hpp"

#include <cmath>

double jonswap_gamma(double hs, double tp) {
  const double v = tp * (1.0 / std::sqrt(hs));
  if (v <= 3.6) return 5.0;
  if (v >= 5.0) return 1.0;
  return std::exp(5.75 - 1.15 * tp / std::sqrt(hs));
}

double tp_from_tz(double hs, double tz) {
  // 1e-6 held in single precision.
  constexpr double tolerance = 9.999999974752427e-07;
  constexpr int max_passes = 100;
  double gamma = jonswap_gamma(hs, tz);  // tz stands in for tp in the first estimate
  double tp = tz;
  double previous = -10.0;
  for (int pass = 0; pass < max_passes && std::abs(tp - previous) > tolerance; ++pass) {
    previous = tp;
    // tz/tp of a JONSWAP spectrum: 0.6673 + 0.05037 g - 0.00623 g^2 + 0.0003341 g^3.
    tp = tz / (((0.0003341 * gamma - 0.00623) * gamma + 0.05037) * gamma + 0.6673);
    gamma = jonswap_gamma(hs, tp);
  }
  return tp;
}
