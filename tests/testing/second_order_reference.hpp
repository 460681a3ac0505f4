#pragma once
// Test support: classical second-order solutions of the water-wave problem,
// written from the textbook formulas and from the boundary conditions, with
// no use of the canonical transformation they are compared with.
//
// Free waves eta1 = sum_j a_j cos(psi_j), psi_j = k_j . x - omega_j t + phi_j,
// omega_j^2 = g k_j tanh(k_j h) (deep water for h <= 0), with the linear
// potential phi1 = sum_j (g a_j / omega_j) cosh(k_j (h+z)) / cosh(k_j h) sin(psi_j).

#include <cmath>
#include <complex>
#include <vector>

#include "numerics/complex.hpp"

namespace second_order_reference {

struct wave {
  double a;      // amplitude of the elevation
  double kx, ky; // wave vector
  double phase;  // phi_j
};

inline double tanh_kh(double k, double h) { return h > 0.0 ? std::tanh(k * h) : 1.0; }
inline double omega(double k, double h, double g) { return std::sqrt(g * k * tanh_kh(k, h)); }
inline double k_of(const wave& w) { return std::hypot(w.kx, w.ky); }

// Regular Stokes wave of amplitude a: eta2 = E2 cos 2 theta and surface
// potential psi2 = P2 sin 2 theta, P2 = phi2(z = 0) + (eta1 phi1_z)(z = 0).
inline double stokes_eta2(double a, double k, double h) {
  if (h <= 0.0) return 0.5 * k * a * a;
  return 0.25 * k * a * a * std::cosh(k * h) * (2.0 + std::cosh(2.0 * k * h)) / std::pow(std::sinh(k * h), 3);
}
// Coefficient of sin 2 theta of the second-order potential at level z.
inline double stokes_phi2(double a, double k, double h, double g, double z) {
  if (h <= 0.0) return 0.0;
  const double w = omega(k, h, g);
  return 0.375 * a * a * w * std::cosh(2.0 * k * (h + z)) / std::pow(std::sinh(k * h), 4);
}
inline double stokes_psi2(double a, double k, double h, double g) {
  return stokes_phi2(a, k, h, g, 0.0) + 0.5 * a * a * omega(k, h, g);
}

// Sharma and Dean (1981) transfer functions of the bound elevation,
// eta2 = sum_m sum_n a_m a_n [B+_mn cos(psi_m + psi_n) + B-_mn cos(psi_m - psi_n)]
// over all ordered pairs (Forristall 2000, eqs. 9-12).
inline double sharma_dean(const wave& m, const wave& n, double h, int sign) {
  const double km = k_of(m), kn = k_of(n);
  const double Rm = km * tanh_kh(km, h), Rn = kn * tanh_kh(kn, h);
  const double sm = std::sqrt(Rm), sn = std::sqrt(Rn);
  const double kmkn = m.kx * n.kx + m.ky * n.ky;
  const double kc = std::hypot(m.kx + sign * n.kx, m.ky + sign * n.ky);
  const double s = sm + sign * sn;
  const double num = s * (sign > 0 ? sm * (kn * kn - Rn * Rn) + sn * (km * km - Rm * Rm)
                                   : sn * (km * km - Rm * Rm) - sm * (kn * kn - Rn * Rn)) +
                     2.0 * s * s * (kmkn - sign * Rm * Rn);
  const double D = num / (s * s - kc * tanh_kh(kc, h));
  return 0.25 * ((D - (kmkn - sign * Rm * Rn)) / std::sqrt(Rm * Rn) + (Rm + Rn));
}

// A bound component Re(X exp(i Psi)), Psi = psi_p + s psi_q, with wave vector
// K and frequency W: its elevation E, potential at z = 0 P (varying with z
// as cosh(|K| (h+z)) / cosh(|K| h)) and surface potential S.
struct bound_component {
  double Kx, Ky, W;
  complex E, P, S;
};

// Solves the second-order free-surface conditions, Taylor-expanded about
// z = 0, for the component of the combination (p, s q):
//   eta2_t - phi2_z       = eta1 phi1_zz - grad eta1 . grad phi1
//   phi2_t + g eta2       = -eta1 phi1_tz - |grad phi1|^2 / 2 - phi1_z^2 / 2
// and adds eta1 phi1_z to phi2 for the potential on the surface.
inline bound_component bound(const std::vector<wave>& waves, std::size_t p, std::size_t q, int s, double h, double g) {
  // Each linear quantity is Re(C_j exp(i psi_j)) summed over j.
  struct linear {
    std::vector<complex> eta, phi_zz, eta_x, eta_y, phi_x, phi_y, phi_z, phi_tz;
  } L;
  const complex I{0.0, 1.0};
  for (const wave& w : waves) {
    const double k = k_of(w), om = omega(k, h, g);
    const complex c = std::polar(w.a, w.phase);
    const complex pot = -I * (g / om) * c;  // phi1 at z = 0: (g a / omega) sin
    L.eta.push_back(c);
    L.phi_zz.push_back(k * k * pot);
    L.eta_x.push_back(I * w.kx * c);
    L.eta_y.push_back(I * w.ky * c);
    L.phi_x.push_back(I * w.kx * pot);
    L.phi_y.push_back(I * w.ky * pot);
    L.phi_z.push_back(-I * om * c);
    L.phi_tz.push_back(-om * om * c);
  }
  // Coefficient of exp(i Psi) in (sum_i Re(A_i e^{i psi_i})) (sum_j Re(B_j e^{i psi_j})).
  const auto combo = [&](const std::vector<complex>& A, const std::vector<complex>& B) {
    if (s > 0) {
      if (p == q) return 0.5 * A[p] * B[p];
      return 0.5 * (A[p] * B[q] + A[q] * B[p]);
    }
    return 0.5 * (A[p] * std::conj(B[q]) + std::conj(A[q]) * B[p]);
  };
  const complex Xk = combo(L.eta, L.phi_zz) - combo(L.eta_x, L.phi_x) - combo(L.eta_y, L.phi_y);
  const complex Xd = -combo(L.eta, L.phi_tz) - 0.5 * (combo(L.phi_x, L.phi_x) + combo(L.phi_y, L.phi_y)) -
                     0.5 * combo(L.phi_z, L.phi_z);
  bound_component b;
  b.Kx = waves[p].kx + s * waves[q].kx;
  b.Ky = waves[p].ky + s * waves[q].ky;
  b.W = omega(k_of(waves[p]), h, g) + s * omega(k_of(waves[q]), h, g);
  const double K = std::hypot(b.Kx, b.Ky);
  const double Q = K * tanh_kh(K, h);
  // -i W E - Q P = Xk and g E - i W P = Xd.
  b.E = (I * b.W * Xk - Q * Xd) / (b.W * b.W - g * Q);
  b.P = (g * b.E - Xd) / (I * b.W);
  b.S = b.P + combo(L.eta, L.phi_z);
  return b;
}

// Level factor cosh(K (h + z)) / cosh(K h) of the potential of wavenumber K
// at level z, in a form that stays finite where the two cosh overflow.
inline double level_factor(double K, double h, double z) {
  if (h <= 0.0) return std::exp(K * z);
  return std::exp(K * z) * (1.0 + std::exp(-2.0 * K * (h + z))) / (1.0 + std::exp(-2.0 * K * h));
}

}  // namespace second_order_reference
