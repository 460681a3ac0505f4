#pragma once
// Test support: a few free waves on the grid of a spectral_setup, their
// canonical amplitudes, and the half spectra of the classical second-order
// solution (free waves plus every sum and difference component) at time t.

#include <cmath>
#include <complex>
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "numerics/complex.hpp"
#include "testing/second_order_reference.hpp"
#include "testing/spectral_setup.hpp"

namespace testing_support {

// eta = a cos(mx dkx x + my dky y - omega t + phase).
struct mode_wave {
  std::int64_t mx, my;
  double a, phase;
};

// A named sea of a few waves on an nx by ny grid over depth h (parameterised tests).
struct sea_case {
  const char* name;
  std::int64_t nx, ny;
  double h;
  std::vector<mode_wave> modes;
};
inline void PrintTo(const sea_case& c, std::ostream* os) { *os << c.name; }

inline double max_abs(const std::vector<complex>& v) {
  double m = 0.0;
  for (const auto& c : v) m = std::max(m, std::abs(c));
  return m;
}
inline double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double c : v) m = std::max(m, std::abs(c));
  return m;
}
inline double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t q = 0; q < a.size(); ++q) m = std::max(m, std::abs(a[q] - b[q]));
  return m;
}

struct second_order_sea {
  const spectral_setup& s;
  std::vector<mode_wave> modes;

  std::vector<second_order_reference::wave> waves() const {
    std::vector<second_order_reference::wave> w;
    for (const mode_wave& m : modes)
      w.push_back({m.a, static_cast<double>(m.mx) * s.sim.dkx, static_cast<double>(m.my) * (s.sim.ndim == 2 ? s.sim.dky : 0.0), m.phase});
    return w;
  }

  // Canonical amplitudes of the free waves at t = 0 on the full plane.
  std::vector<complex> b0() const {
    std::vector<complex> b(s.full());
    const auto w = waves();
    for (std::size_t j = 0; j < modes.size(); ++j) {
      const double om = second_order_reference::omega(second_order_reference::k_of(w[j]), s.sim.h, s.sim.g);
      b[s.full_bin(modes[j].mx, modes[j].my)] += std::polar(w[j].a / (2.0 * std::sqrt(om / (2.0 * s.sim.g))), w[j].phase);
    }
    return b;
  }

  // A mode the grid holds below its Nyquist mode: |m| < n/2.
  static bool on_grid(std::int64_t m, std::int64_t n) { return 2 * std::abs(m) < n; }

  // Adds the component Re(X exp(i (K . x))) of signed mode (mx, my) to a half spectrum.
  void add_component(std::vector<complex>& half, std::int64_t mx, std::int64_t my,
                     complex X) const {
    const auto at = [&](std::int64_t i, std::int64_t j) -> complex& {
      const std::int64_t row = j >= 0 ? j : s.sim.ny + j;
      return half[static_cast<std::size_t>(i + s.sim.nxh * row)];
    };
    if (mx > 0) {
      at(mx, my) += 0.5 * X;
    } else if (mx < 0) {
      at(-mx, -my) += 0.5 * std::conj(X);
    } else if (my != 0) {
      at(0, my) += 0.5 * X;
      at(0, -my) += 0.5 * std::conj(X);
    }
  }

  // Half spectra of eta and psi at time t to second order (with_bound false:
  // only the free waves); derivative true: of d eta/dt and d psi/dt.
  void spectra(double t, std::vector<complex>& etah, std::vector<complex>& psih,
               bool with_bound = true, bool derivative = false) const {
    using namespace second_order_reference;
    etah.assign(s.half(), {});
    psih.assign(s.half(), {});
    const auto w = waves();
    const double h = s.sim.h, g = s.sim.g;
    const complex I{0.0, 1.0};
    for (std::size_t j = 0; j < w.size(); ++j) {
      const double om = omega(k_of(w[j]), h, g);
      const complex c = std::polar(w[j].a, w[j].phase - om * t) * (derivative ? -I * om : 1.0);
      add_component(etah, modes[j].mx, modes[j].my, c);
      add_component(psih, modes[j].mx, modes[j].my, -I * (g / om) * c);
    }
    if (!with_bound) return;
    for (std::size_t p = 0; p < w.size(); ++p) {
      for (std::size_t q = 0; q <= p; ++q) {
        for (int sign : {1, -1}) {
          if (sign < 0 && p == q) continue;  // the mean: not a wave
          const bound_component b = bound(w, p, q, sign, h, g);
          const complex rot = std::polar(1.0, -b.W * t) * (derivative ? -I * b.W : 1.0);
          const std::int64_t mx = modes[p].mx + sign * modes[q].mx;
          const std::int64_t my = modes[p].my + sign * modes[q].my;
          if (!on_grid(mx, s.sim.nx) || !on_grid(my, s.sim.ny)) continue;
          add_component(etah, mx, my, b.E * rot);
          add_component(psih, mx, my, b.S * rot);
        }
      }
    }
  }

  // Half spectrum of the potential phi (derivative true: phi_t) on the level
  // z at time t to second order.
  std::vector<complex> potential_spectrum(double t, double z, bool derivative = false) const {
    using namespace second_order_reference;
    std::vector<complex> phih(s.half());
    const auto w = waves();
    const double h = s.sim.h, g = s.sim.g;
    const complex I{0.0, 1.0};
    for (std::size_t j = 0; j < w.size(); ++j) {
      const double k = k_of(w[j]), om = omega(k, h, g);
      const complex c = std::polar(w[j].a, w[j].phase - om * t) * (derivative ? -I * om : 1.0);
      add_component(phih, modes[j].mx, modes[j].my, -I * (g / om) * level_factor(k, h, z) * c);
    }
    for (std::size_t p = 0; p < w.size(); ++p) {
      for (std::size_t q = 0; q <= p; ++q) {
        for (int sign : {1, -1}) {
          if (sign < 0 && p == q) continue;
          const std::int64_t mx = modes[p].mx + sign * modes[q].mx;
          const std::int64_t my = modes[p].my + sign * modes[q].my;
          if (!on_grid(mx, s.sim.nx) || !on_grid(my, s.sim.ny)) continue;
          const bound_component b = bound(w, p, q, sign, h, g);
          const complex rot = std::polar(1.0, -b.W * t) * (derivative ? -I * b.W : 1.0);
          add_component(phih, mx, my, b.P * level_factor(std::hypot(b.Kx, b.Ky), h, z) * rot);
        }
      }
    }
    return phih;
  }
};

}  // namespace testing_support
