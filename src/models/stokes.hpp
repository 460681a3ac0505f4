#pragma once
// One regular, steady, progressive Stokes wave over constant or infinite
// depth, by the fifth-order theory for steady waves of Fenton (1985).
//
// The wave has first-order amplitude a and wave vector (kx, ky); with
// k = |(kx, ky)|, the expansion parameter is eps = a k and the phase angle
// theta = phase - omega t + kx x + ky y. In order i,
//   eta_i = eps^i / k  sum_j B(i, j) cos(j theta)
//   phi_i = P eps^i    sum_j A(i, j) F_j(z) sin(j theta),  P = C0 sqrt(g / k^3)
// with F_j(z) = cosh(j k (h + z)) over finite depth and exp(j k z) in deep
// water, z measured upwards from the still-water level. The angular
// frequency of an evaluation of order N sums the frequency terms up to N:
//   omega = sqrt(g k) (C0 + eps^2 C2 + eps^4 C4),
// the eps^2 term from order 3 on and the eps^4 term at order 5.
//
// Every evaluator returns the five terms of orders 1 to 5 separately
// (entries above the requested order are exactly 0); the caller sums the
// ones it wants. psi and phi_t_surface are the potential and its partial
// time derivative at the free surface z = eta, expanded consistently: the
// factor cosh(j k (h + eta)) is expanded in powers of eps and each product
// filed under its total order.
//
// Deep water: h <= 0, and also any finite depth with k h >= deep_water_kh.
// From there on the bed changes no coefficient in double precision (the
// finite-depth coefficients differ from their deep-water limits by
// O(exp(-2 k h))), and the potential at any level down to the bed differs
// from the deep-water form by at most exp(-k h) of the wave's potential
// scale, also below rounding; the deep-water forms are used, so the
// hyperbolic functions never overflow however deep the water.
//
// A value type: construct it and copy it freely. The evaluators keep no
// state between calls.

#include <array>
#include <cstdint>

struct stokes {
  using terms = std::array<double, 5>;

  static constexpr double deep_water_kh = 40.0;

  // Stops the run with ": Amplitude must be larger than zero." unless a > 0.
  stokes(double a, double kx, double ky, double h, double g);

  // Term of order m (0..4) of cosh(j k (h + eta)), eta the sum of
  // eta_terms, with the powers of eps divided out (deep water: of
  // exp(j k eta)). Any other m gives 0.
  double cosh_expansion(int j, const terms& eta_terms, int m) const;

  // Each evaluator throws a run_error (an error stop) with ": Stokes wave
  // order must be between 1 and 5." for an order outside 1..5.
  terms eta(double t, double x, double y, std::int32_t order, double phase = 0.0) const;
  // Velocity potential at level z.
  terms phi(double t, double x, double y, double z, std::int32_t order, double phase = 0.0) const;
  // Potential at the free surface.
  terms psi(double t, double x, double y, std::int32_t order, double phase = 0.0) const;
  terms eta_t(double t, double x, double y, std::int32_t order, double phase = 0.0) const;
  // Partial time derivative of the potential at level z.
  terms phi_t(double t, double x, double y, double z, std::int32_t order, double phase = 0.0) const;
  // Partial time derivative of the potential taken at the free surface
  // (no eta_t times vertical-velocity term).
  terms phi_t_surface(double t, double x, double y, std::int32_t order, double phase = 0.0) const;

  // Angular frequency of an evaluation of the given order (1..5).
  double omega(std::int32_t order) const;
  // Coefficients by order i and harmonic j, both 1..5.
  double A(int i, int j) const { return a_coef[index(i, j)]; }
  double B(int i, int j) const { return b_coef[index(i, j)]; }
  // True when the deep-water forms are in use.
  bool deep() const { return deep_water; }

  terms c_coef{};       // (C0, 0, C2, 0, C4)
  terms omega_terms{};  // (C0, 0, eps^2 C2, 0, eps^4 C4) sqrt(g k)
  terms cosh_jkh{};     // cosh(j k h); 1 in deep water
  terms sinh_jkh{};     // sinh(j k h); 1 in deep water
  std::array<double, 25> a_coef{};  // A(i, j) at (i-1) + 5 (j-1)
  std::array<double, 25> b_coef{};  // B(i, j), same layout
  double h = 0.0;          // depth as given; h <= 0 means infinite depth
  double g = 0.0;
  double amplitude = 0.0;  // first-order amplitude a
  double kx = 0.0;
  double ky = 0.0;
  double k = 0.0;
  double eps = 0.0;        // a k

 private:
  static constexpr int index(int i, int j) { return (i - 1) + 5 * (j - 1); }
  void set_finite_depth();
  void set_deep_water();
  double phase_angle(double t, double x, double y, std::int32_t order, double phase) const;
  // F_j(z): cosh(j k (h + z)), or exp(j k z) in deep water.
  double vertical_profile(int j, double z) const;
  // sum_j B(i, j) cos(j theta) for i = 1..order: the elevation terms
  // without their factors eps^i / k.
  terms scaled_elevation(double theta, std::int32_t order) const;
  // cosh_expansion from the elevation terms already divided by eps^i / k.
  double cosh_expansion_scaled(int j, const terms& scaled_eta, int m) const;
  // The surface expansion shared by psi (sine, sign 1) and phi_t_surface
  // (cosine, factor -j omega).
  terms surface_terms(double t, double x, double y, std::int32_t order, double phase, bool time_derivative) const;

  bool deep_water = false;
};
