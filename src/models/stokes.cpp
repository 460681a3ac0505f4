/*
 * Evaluates a fifth-order Stokes wave from coefficients fixed once at construction. The
 * constructor derives k and eps, chooses the deep-water or finite-depth coefficient set, and only
 * then forms the frequency terms, which need c_coef. The evaluators check the order, build the
 * phase angle from the frequency of that order, and sum harmonics into one term per order. The
 * surface evaluators also expand the vertical profile about the still-water level, using the
 * stored cosh and sinh values.
 */
#include "models/stokes.hpp"

#include <cmath>

#include "state/run_error.hpp"

namespace {

// The evaluators call this before any indexing: their results hold five entries, so an order of 6
// would write past the end.
void check_order(std::int32_t order) {
  if (order < 1 || order > 5) throw run_error(listing_free(": Stokes wave order must be between 1 and 5."));
}

}  // namespace

stokes::stokes(double a, double kx_in, double ky_in, double h_in, double g_in) {
  // A NaN amplitude is not larger than zero either.
  if (!(a > 0.0)) throw run_error(listing_free(": Amplitude must be larger than zero."));
  h = h_in;
  g = g_in;
  amplitude = a;
  kx = kx_in;
  ky = ky_in;
  k = std::sqrt(kx * kx + ky * ky);
  eps = a * k;
  // Written as a negation so that a NaN depth also counts as deep water. With k = 0.1 and h = 500,
  // k h is 50 and the deep forms apply; with h = 100 it is 10 and they do not.
  deep_water = !(h > 0.0) || k * h >= deep_water_kh;
  if (deep_water)
    set_deep_water();
  else
    set_finite_depth();
  const double w0 = std::sqrt(g * k);
  // C0, C2 and C4 sit at indices 0, 2 and 4, so that omega can sum the entries by order; the zeros
  // stand for orders that add nothing.
  omega_terms = {c_coef[0] * w0, 0.0, eps * eps * c_coef[2] * w0, 0.0, eps * eps * eps * eps * c_coef[4] * w0};
}

// Runs only for 0 < k h < 40, so the largest hyperbolic argument, 5 k h, stays below 200, far from
// the overflow of cosh near 710. S lies between 0 and 1 and approaches 1 in shallow water, where
// the powers of 1 - S in the denominators make the coefficients grow.
void stokes::set_finite_depth() {
  const double S = 1.0 / std::cosh(2.0 * k * h);
  const double T = std::tanh(k * h);
  const double coth = 1.0 / T;
  const double sh = std::sinh(k * h);
  const double S2 = S * S, S3 = S2 * S, S4 = S3 * S, S5 = S4 * S, S6 = S5 * S, S7 = S6 * S, S8 = S7 * S;
  const double m1 = 1.0 - S;
  const double m2 = m1 * m1, m3 = m2 * m1, m4 = m3 * m1, m5 = m4 * m1, m6 = m5 * m1;
  const double p3 = 3.0 + 2.0 * S;
  const double p4 = 4.0 + S;

  auto& A_ = a_coef;
  A_[index(1, 1)] = 1.0 / sh;
  A_[index(2, 2)] = 3.0 * S2 / (2.0 * m2);
  A_[index(3, 1)] = (-4.0 - 20.0 * S + 10.0 * S2 - 13.0 * S3) / (8.0 * sh * m3);
  A_[index(3, 3)] = (-2.0 * S2 + 11.0 * S3) / (8.0 * sh * m3);
  A_[index(4, 2)] = (12.0 * S - 14.0 * S2 - 264.0 * S3 - 45.0 * S4 - 13.0 * S5) / (24.0 * m5);
  A_[index(4, 4)] = (10.0 * S3 - 174.0 * S4 + 291.0 * S5 + 278.0 * S6) / (48.0 * p3 * m5);
  A_[index(5, 1)] = (-1184.0 + 32.0 * S + 13232.0 * S2 + 21712.0 * S3 + 20940.0 * S4 + 12554.0 * S5 - 500.0 * S6 -
                     3341.0 * S7 - 670.0 * S8) /
                    (64.0 * sh * p3 * p4 * m6);
  A_[index(5, 3)] = (4.0 * S + 105.0 * S2 + 198.0 * S3 - 1376.0 * S4 - 1302.0 * S5 - 117.0 * S6 + 58.0 * S7) /
                    (32.0 * sh * p3 * m6);
  A_[index(5, 5)] = (-6.0 * S3 + 272.0 * S4 - 1552.0 * S5 + 852.0 * S6 + 2029.0 * S7 + 430.0 * S8) /
                    (64.0 * sh * p3 * p4 * m6);

  auto& B_ = b_coef;
  B_[index(1, 1)] = 1.0;
  B_[index(2, 2)] = coth * (1.0 + 2.0 * S) / (2.0 * m1);
  B_[index(3, 1)] = -3.0 * (1.0 + 3.0 * S + 3.0 * S2 + 2.0 * S3) / (8.0 * m3);
  // The cosine coefficients of order 3 sum to zero, as do those of order 5 below. Odd orders above
  // the first therefore add nothing at the crest or the trough, and even harmonics raise both
  // equally, so the wave height stays 2 a at every order.
  B_[index(3, 3)] = -B_[index(3, 1)];
  B_[index(4, 2)] = coth * (6.0 - 26.0 * S - 182.0 * S2 - 204.0 * S3 - 25.0 * S4 + 26.0 * S5) / (6.0 * p3 * m4);
  B_[index(4, 4)] = coth * (24.0 + 92.0 * S + 122.0 * S2 + 66.0 * S3 + 67.0 * S4 + 34.0 * S5) / (24.0 * p3 * m4);
  B_[index(5, 3)] = 9.0 *
                    (132.0 + 17.0 * S - 2216.0 * S2 - 5897.0 * S3 - 6292.0 * S4 - 2687.0 * S5 + 194.0 * S6 +
                     467.0 * S7 + 82.0 * S8) /
                    (128.0 * p3 * p4 * m6);
  B_[index(5, 5)] = 5.0 *
                    (300.0 + 1579.0 * S + 3176.0 * S2 + 2949.0 * S3 + 1188.0 * S4 + 675.0 * S5 + 1326.0 * S6 +
                     827.0 * S7 + 130.0 * S8) /
                    (384.0 * p3 * p4 * m6);
  // Needs B(5, 3) and B(5, 5), so it has to come after them.
  B_[index(5, 1)] = -(B_[index(5, 3)] + B_[index(5, 5)]);

  const double sqrt_T = std::sqrt(T);
  c_coef = {sqrt_T, 0.0, sqrt_T * (2.0 + 7.0 * S2) / (4.0 * m2), 0.0,
            sqrt_T * (4.0 + 32.0 * S - 116.0 * S2 - 400.0 * S3 - 71.0 * S4 + 146.0 * S5) / (32.0 * m5)};

  for (int j = 1; j <= 5; ++j) {
    cosh_jkh[j - 1] = std::cosh(j * k * h);
    sinh_jkh[j - 1] = std::sinh(j * k * h);
  }
}

// Coefficients not assigned here, such as A(2, 2) and A(3, 3), keep the zero of their member
// initialiser, which is their limit as S goes to 0. The others follow the same way: B(4, 2) tends
// to 6 / (6 * 3) = 1/3.
void stokes::set_deep_water() {
  // The limits of the finite-depth coefficients in the normalisation in
  // which exp(j k z) replaces cosh(j k (h + z)).
  a_coef[index(1, 1)] = 1.0;
  a_coef[index(3, 1)] = -0.5;
  a_coef[index(4, 2)] = 0.5;
  a_coef[index(5, 1)] = -37.0 / 24.0;
  a_coef[index(5, 3)] = 1.0 / 12.0;
  b_coef[index(1, 1)] = 1.0;
  b_coef[index(2, 2)] = 0.5;
  b_coef[index(3, 1)] = -0.375;
  b_coef[index(3, 3)] = 0.375;
  b_coef[index(4, 2)] = 1.0 / 3.0;
  b_coef[index(4, 4)] = 1.0 / 3.0;
  b_coef[index(5, 1)] = -1.0989583333333333;
  b_coef[index(5, 3)] = 0.7734375;
  b_coef[index(5, 5)] = 0.3255208333333333;
  c_coef = {1.0, 0.0, 0.5, 0.0, 0.125};
  // Each derivative of exp is exp itself, so with 1 in place of both cosh and sinh the surface
  // expansion below yields the series of exp(j k eta) without a separate branch.
  cosh_jkh.fill(1.0);
  sinh_jkh.fill(1.0);
}

// Orders 1 and 2 give the same frequency, as do 3 and 4, because the entries between are zero. The
// order is not checked here: values above 5 act as 5, and values below 1 give 0.
double stokes::omega(std::int32_t order) const {
  double w = 0.0;
  for (int i = 0; i < order && i < 5; ++i) w += omega_terms[i];
  return w;
}

double stokes::phase_angle(double t, double x, double y, std::int32_t order, double phase) const {
  return phase - omega(order) * t + kx * x + ky * y;
}

double stokes::vertical_profile(int j, double z) const {
  return deep_water ? std::exp(j * k * z) : std::cosh(j * k * (h + z));
}

stokes::terms stokes::scaled_elevation(double theta, std::int32_t order) const {
  terms s{};
  for (int i = 1; i <= order; ++i)
    for (int j = 1; j <= i; ++j)
      if (B(i, j) != 0.0) s[i - 1] += B(i, j) * std::cos(j * theta);
  return s;
}

// Undoes the factor eps^i / k that eta applies, so terms returned by eta can be passed in. For a =
// 1 and k = 0.1, a first term of 1 becomes 0.1 * 1 / 0.1 = 1, the value of cos(theta) at the
// crest.
double stokes::cosh_expansion(int j, const terms& eta_terms, int m) const {
  terms scaled{};
  double eps_i = 1.0;
  for (int i = 0; i < 5; ++i) {
    eps_i *= eps;
    scaled[i] = k * eta_terms[i] / eps_i;
  }
  return cosh_expansion_scaled(j, scaled, m);
}

// Taylor series of cosh about j k h, where e1 to e4 carry orders 1 to 4. Term m gathers the
// products whose orders add up to m; even numbers of factors go with cosh, odd numbers with sinh.
// For m = 2 these are e2 with sinh and e1^2 / 2 with cosh. The fifth elevation term is never
// needed, since the potential itself starts at order 1.
double stokes::cosh_expansion_scaled(int j, const terms& scaled_eta, int m) const {
  const double c = cosh_jkh[j - 1];
  const double s = sinh_jkh[j - 1];
  const double e1 = j * scaled_eta[0], e2 = j * scaled_eta[1], e3 = j * scaled_eta[2], e4 = j * scaled_eta[3];
  switch (m) {
    case 0: return c;
    case 1: return e1 * s;
    case 2: return e2 * s + e1 * e1 / 2.0 * c;
    case 3: return (e3 + e1 * e1 * e1 / 6.0) * s + e1 * e2 * c;
    case 4: return (e1 * e1 * e1 * e1 / 24.0 + e1 * e3 + e2 * e2 / 2.0) * c + (e4 + e1 * e1 * e2 / 2.0) * s;
    default: return 0.0;
  }
}

stokes::terms stokes::eta(double t, double x, double y, std::int32_t order, double phase) const {
  check_order(order);
  const terms s = scaled_elevation(phase_angle(t, x, y, order, phase), order);
  terms r{};
  double eps_i = 1.0;
  for (int i = 0; i < order; ++i) {
    eps_i *= eps;
    r[i] = eps_i / k * s[i];
  }
  return r;
}

// Theta falls at the rate omega, so differentiating cos(j theta) gives +j omega sin(j theta). The
// whole omega of the requested order multiplies each term, so even the first term changes between
// order 1 and order 3.
stokes::terms stokes::eta_t(double t, double x, double y, std::int32_t order, double phase) const {
  check_order(order);
  const double w = omega(order);
  const double theta = phase - w * t + kx * x + ky * y;
  terms r{};
  double eps_i = 1.0;
  for (int i = 1; i <= order; ++i) {
    eps_i *= eps;
    double sum = 0.0;
    for (int j = 1; j <= i; ++j)
      if (B(i, j) != 0.0) sum += j * w * B(i, j) * std::sin(j * theta);
    r[i - 1] = eps_i / k * sum;
  }
  return r;
}

stokes::terms stokes::phi(double t, double x, double y, double z, std::int32_t order, double phase) const {
  check_order(order);
  const double theta = phase_angle(t, x, y, order, phase);
  const double P = c_coef[0] * std::sqrt(g / (k * k * k));
  terms r{};
  double eps_i = 1.0;
  for (int i = 1; i <= order; ++i) {
    eps_i *= eps;
    double sum = 0.0;
    for (int j = 1; j <= i; ++j)
      if (A(i, j) != 0.0) sum += A(i, j) * vertical_profile(j, z) * std::sin(j * theta);
    r[i - 1] = P * eps_i * sum;
  }
  return r;
}

// Differentiates at fixed z; the minus sign from d theta / dt = -omega is taken out in front of
// the sum.
stokes::terms stokes::phi_t(double t, double x, double y, double z, std::int32_t order, double phase) const {
  check_order(order);
  const double w = omega(order);
  const double theta = phase - w * t + kx * x + ky * y;
  const double P = c_coef[0] * std::sqrt(g / (k * k * k));
  terms r{};
  double eps_i = 1.0;
  for (int i = 1; i <= order; ++i) {
    eps_i *= eps;
    double sum = 0.0;
    for (int j = 1; j <= i; ++j)
      if (A(i, j) != 0.0) sum += j * w * A(i, j) * vertical_profile(j, z) * std::cos(j * theta);
    r[i - 1] = -P * eps_i * sum;
  }
  return r;
}

// The time derivative is taken before z is set to eta, so both results share the same harmonic
// factors and differ only in the trigonometric part.
stokes::terms stokes::surface_terms(double t, double x, double y, std::int32_t order, double phase,
                                    bool time_derivative) const {
  check_order(order);
  const double w = omega(order);
  const double theta = phase - w * t + kx * x + ky * y;
  const double P = c_coef[0] * std::sqrt(g / (k * k * k));
  const terms scaled_eta = scaled_elevation(theta, order);
  terms r{};
  double eps_n = 1.0;
  for (int n = 1; n <= order; ++n) {
    eps_n *= eps;
    double sum = 0.0;
    for (int j = 1; j <= n; ++j) {
      double harmonic = 0.0;
      // A coefficient of order l meets the profile term of order n - l, which files the product
      // under order n. For n = 3 and j = 1 this is A(1, 1) with the second-order term plus A(3, 1)
      // with cosh(k h), as A(2, 1) is zero.
      for (int l = j; l <= n; ++l)
        if (A(l, j) != 0.0) harmonic += A(l, j) * cosh_expansion_scaled(j, scaled_eta, n - l);
      if (harmonic == 0.0) continue;
      sum += time_derivative ? -j * w * harmonic * std::cos(j * theta) : harmonic * std::sin(j * theta);
    }
    r[n - 1] = P * eps_n * sum;
  }
  return r;
}

stokes::terms stokes::psi(double t, double x, double y, std::int32_t order, double phase) const {
  return surface_terms(t, x, y, order, phase, false);
}

stokes::terms stokes::phi_t_surface(double t, double x, double y, std::int32_t order, double phase) const {
  return surface_terms(t, x, y, order, phase, true);
}
