#include "initial/jonswap_spectrum.hpp"

#include <cmath>

#include "models/integer_power.hpp"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double sqrt_pi = 1.7724538509055159;

// Angle brought back into [-pi, pi] when it lies outside.
double wrap_angle(double a) {
  if (std::abs(a) > pi) a = std::atan2(std::sin(a), std::cos(a));
  return a;
}

// cos^n spreading per unit area of the wavenumber plane; d is the direction
// relative to the peak, already in [-pi, pi]. c_n = Gamma(1 + n/2) /
// (sqrt(pi) Gamma(1/2 + n/2)) normalises c_n cos^n to 1 over |d| < pi/2.
double spreading(double k, double d, std::int32_t n) {
  if (!(k > 0.0) || !(std::abs(d) < half_pi)) return 0.0;
  const double half_n = 0.5 * static_cast<double>(n);
  const double cn_over_k = std::exp(std::lgamma(1.0 + half_n) - std::lgamma(0.5 + half_n)) / (k * sqrt_pi);
  return cn_over_k * integer_power(std::cos(d), n);
}

}  // namespace

double jonswap_spectrum_k(double k, double kp, double alpha, double gamma, double h, bool tma) {
  double K = k;
  double Kp = kp;
  if (h > 0.0 && tma) {
    K = k * std::tanh(k * h);
    Kp = kp * std::tanh(kp * h);
  }
  const double ratio = K / Kp;
  if (!(k > 0.0) || !(ratio > 0.1)) return 0.0;
  const double q = Kp / K;
  const double s = std::exp(std::log(alpha * 0.5) - 3.0 * std::log(k) - 1.25 * (q * q));
  const double sigma = Kp >= K ? 0.07 : 0.09;
  if (ratio >= 5.0) return s;
  const double dev = std::sqrt(ratio) - 1.0;
  const double r = std::exp(-(dev * dev) / (2.0 * sigma * sigma));
  return s * std::pow(gamma, r);
}

double jonswap_spectrum_kxky(double kx, double ky, double kpx, double kpy, double alpha, double gamma,
                             std::int32_t n, double h, bool tma) {
  const double theta_p = wrap_angle(std::atan2(kpy, kpx));
  const double d = wrap_angle(std::atan2(ky, kx) - theta_p);
  const double k = std::sqrt(kx * kx + ky * ky);
  const double kp = std::sqrt(kpx * kpx + kpy * kpy);
  const double s = jonswap_spectrum_k(k, kp, alpha, gamma, h, tma);
  return spreading(k, d, n) * s;
}

double jonswap_spectrum_k_theta(double k, double theta, double kp, double theta_p, double alpha,
                                double gamma, std::int32_t n, double h, bool tma) {
  const double d = wrap_angle(theta - wrap_angle(theta_p));
  const double s = jonswap_spectrum_k(k, kp, alpha, gamma, h, tma);
  return spreading(k, d, n) * s;
}

double jonswap_alpha(double hs, double kp, double gamma, double h, bool tma) {
  // Composite Simpson's rule over k_j = j (c/2), j = 0..20000, with the
  // alpha = 1 spectrum; m0 is linear in alpha, so alpha = hs^2 / (16 m0).
  constexpr int panels = 10000;
  const double c = (10.0 * kp) / 10000.0;
  const double step = 0.5 * c;
  auto s_at = [&](int j) { return jonswap_spectrum_k(static_cast<double>(j) * step, kp, 1.0, gamma, h, tma); };
  double sum = 0.0;
  double left = s_at(0);
  for (int m = 0; m < panels; ++m) {
    const double mid = s_at(2 * m + 1);
    const double right = s_at(2 * m + 2);
    sum += left + 4.0 * mid + right;
    left = right;
  }
  const double m0 = (c / 6.0) * sum;
  return 0.0625 * hs * hs / m0;
}
