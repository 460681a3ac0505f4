#pragma once
// Test fixtures of the HOSM tests: small periodic grids, and an exact
// reference for fields made of a few Fourier modes.
//
// A sparse_field holds the coefficients c(i, j) of a real field
// f(x, y) = sum c(i, j) exp(I (i dkx x + j dky y)) over integer wavenumber
// indices, both signs stored. Products are exact convolutions and vertical
// derivatives exact multipliers, so the HOSM terms built from it carry no
// aliasing and no truncation: the pseudo-spectral right-hand side must agree
// with them to rounding wherever the simulation grid holds every mode.

#include <cmath>
#include <complex>
#include <map>
#include <utility>
#include <vector>

#include "hosm/hosm_rhs.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"

namespace hosm_test {

struct periodic_grid {
  int nx = 32, ny = 1;
  double dkx = 1.0, dky = 1.0;  // wavenumber steps
  double h = -1.0;              // depth; <= 0 infinite
  int fx = 3, fy = 1;           // padding factors
  double g = 9.8100004196167;

  double lx() const { return 2.0 * M_PI / dkx; }
  double ly() const { return ny > 1 ? 2.0 * M_PI / dky : 0.0; }
  double tanh_kh(double k) const { return h > 0.0 ? std::tanh(k * h) : 1.0; }
  double omega(double k) const { return std::sqrt(g * k * tanh_kh(k)); }

  // The simulation grid and the extended grid of this domain.
  grid sim() const { return grid(nx, ny, 0.5 * nx * dkx, 0.5 * ny * dky, 1, 1, g, h); }
  grid ext() const { return grid(nx, ny, 0.5 * nx * dkx, 0.5 * ny * dky, fx, ny > 1 ? fy : 1, g, h); }
  // The same domain sampled at the extended grid's points.
  periodic_grid extended() const {
    const grid e = ext();
    periodic_grid p = *this;
    p.nx = int(e.nx);
    p.ny = int(e.ny);
    return p;
  }
  // The FFT layer of the two grids, for the right-hand sides and models on them.
  fft_layer layer() const {
    const grid s = sim(), e = ext();
    return fft_layer(s.nx, s.ny, e.nx, e.ny);
  }
  hosm_rhs make_rhs(fft_layer& layer, int M, const hosm_rhs_settings& settings = {}) const {
    return hosm_rhs(sim(), ext(), layer, make_hosm_module_state(ext()), M, settings);
  }
};

class sparse_field {
 public:
  using key = std::pair<int, int>;

  // amplitude * cos(i dkx x + j dky y + phase)
  static sparse_field cosine(int i, int j, double amplitude, double phase = 0.0) {
    sparse_field f;
    f.c_[{i, j}] += 0.5 * amplitude * std::polar(1.0, phase);
    f.c_[{-i, -j}] += 0.5 * amplitude * std::polar(1.0, -phase);
    return f;
  }
  static sparse_field sine(int i, int j, double amplitude, double phase = 0.0) {
    return cosine(i, j, amplitude, phase - M_PI / 2);
  }

  sparse_field& operator+=(const sparse_field& o) {
    for (const auto& [k, v] : o.c_) c_[k] += v;
    return *this;
  }
  friend sparse_field operator+(sparse_field a, const sparse_field& b) { return a += b; }
  friend sparse_field operator-(sparse_field a, const sparse_field& b) { return a += b * -1.0; }
  friend sparse_field operator*(sparse_field a, double s) {
    for (auto& [k, v] : a.c_) v *= s;
    return a;
  }
  friend sparse_field operator*(const sparse_field& a, const sparse_field& b) {
    sparse_field r;
    for (const auto& [ka, va] : a.c_)
      for (const auto& [kb, vb] : b.c_) r.c_[{ka.first + kb.first, ka.second + kb.second}] += va * vb;
    return r;
  }

  // n-th vertical derivative at z = 0 of the potential whose surface values
  // these are: |k|^n tanh(|k| h) for odd n, |k|^n for even n.
  sparse_field dz(int n, const periodic_grid& g) const {
    sparse_field r;
    for (const auto& [k, v] : c_) {
      const double kk = std::hypot(k.first * g.dkx, k.second * g.dky);
      const double m = std::pow(kk, n) * (n % 2 == 1 ? g.tanh_kh(kk) : 1.0);
      r.c_[k] = v * m;
    }
    return r;
  }
  sparse_field ddx(const periodic_grid& g) const { return derive(g.dkx, true); }
  sparse_field ddy(const periodic_grid& g) const { return derive(g.dky, false); }

  // Values at the simulation-grid points, x fastest.
  std::vector<double> sample(const periodic_grid& g) const {
    std::vector<double> f(std::size_t(g.nx) * g.ny, 0.0);
    const double dx = g.lx() / g.nx, dy = g.ny > 1 ? g.ly() / g.ny : 0.0;
    for (int j = 0; j < g.ny; ++j)
      for (int i = 0; i < g.nx; ++i) {
        complex s = 0.0;
        for (const auto& [k, v] : c_)
          s += v * std::polar(1.0, k.first * g.dkx * i * dx + k.second * g.dky * j * dy);
        f[std::size_t(j) * g.nx + i] = s.real();
      }
    return f;
  }
  // Largest |index| in x and y.
  std::pair<int, int> extent() const {
    int ex = 0, ey = 0;
    for (const auto& [k, v] : c_)
      if (std::abs(v) > 0.0) {
        ex = std::max(ex, std::abs(k.first));
        ey = std::max(ey, std::abs(k.second));
      }
    return {ex, ey};
  }

 private:
  sparse_field derive(double dk, bool along_x) const {
    sparse_field r;
    for (const auto& [k, v] : c_) r.c_[k] = v * complex(0.0, (along_x ? k.first : k.second) * dk);
    return r;
  }
  std::map<key, complex> c_;
};

// The HOSM time derivatives of order 2 or 3, written out term by term.
struct exact_terms {
  sparse_field eta_t, psi_t;
};
inline exact_terms hosm_terms(const sparse_field& eta, const sparse_field& psi, int M,
                              const periodic_grid& g) {
  const bool two_d = g.ny > 1;
  const sparse_field w1 = psi.dz(1, g);
  const sparse_field phi2 = (eta * w1) * -1.0;
  const sparse_field w2 = phi2.dz(1, g) + eta * psi.dz(2, g);
  sparse_field grad_cross = eta.ddx(g) * psi.ddx(g);
  sparse_field grad_psi2 = psi.ddx(g) * psi.ddx(g);
  sparse_field slope2 = eta.ddx(g) * eta.ddx(g);
  if (two_d) {
    grad_cross += eta.ddy(g) * psi.ddy(g);
    grad_psi2 += psi.ddy(g) * psi.ddy(g);
    slope2 += eta.ddy(g) * eta.ddy(g);
  }
  exact_terms r;
  r.eta_t = w1 + w2 - grad_cross;
  r.psi_t = eta * -g.g - grad_psi2 * 0.5 + w1 * w1 * 0.5;
  if (M >= 3) {
    const sparse_field eta2 = eta * eta * 0.5;
    const sparse_field phi3 = (eta * phi2.dz(1, g)) * -1.0 - eta2 * psi.dz(2, g);
    const sparse_field w3 = phi3.dz(1, g) + eta * phi2.dz(2, g) + eta2 * psi.dz(3, g);
    r.eta_t += w3 + slope2 * w1;
    r.psi_t += w1 * w2;
  }
  return r;
}

// A deep-water Stokes wave of first-harmonic amplitude a and wavenumber k to
// third order: eta = a cos + (k a^2 / 2) cos 2 + (3/8) k^2 a^3 cos 3 and the
// potential a sqrt(g/k) (1 - (ka)^2 / 8) e^(kz) sin, evaluated on the
// surface; it travels at omega/k with omega = sqrt(g k) (1 + (ka)^2 / 2).
struct stokes_wave {
  std::vector<double> eta, psi;
  double omega = 0.0;
};
inline stokes_wave make_stokes(const periodic_grid& g, int mode, double ka) {
  const double k = mode * g.dkx, a = ka / k;
  stokes_wave s;
  s.omega = std::sqrt(g.g * k) * (1.0 + 0.5 * ka * ka);
  const double B = a * std::sqrt(g.g / k) * (1.0 - ka * ka / 8.0);
  const double dx = g.lx() / g.nx;
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i) {
      const double th = k * dx * i;
      const double e = a * (std::cos(th) + 0.5 * ka * std::cos(2 * th) + 0.375 * ka * ka * std::cos(3 * th));
      s.eta.push_back(e);
      s.psi.push_back(B * std::exp(k * e) * std::sin(th));
    }
  return s;
}

// Waves of `per_wave` points each on n points, shifted by s points:
//   eta(i) = A (cos th + 0.3 cos 3 th),  th = 2 pi (i - 1 - s) / per_wave.
// The only zeros are those of cos th (1 + 0.3 (4 cos^2 th - 3) stays
// positive). For per_wave = 2 mod 4 they fall half-way between two points of
// opposite values, so linear interpolation finds them exactly; crests
// (1.3 A) and troughs (-1.3 A) sit on points: crests at 1 + s + j per_wave,
// the last point before each up-crossing at that crest less per_wave/4 + 1/2.
inline std::vector<double> crest_waves(int n, int per_wave, int s, double A = 1.0) {
  std::vector<double> eta(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const double th = 2.0 * M_PI * double(i - 1 - s) / per_wave;
    eta[std::size_t(i - 1)] = A * (std::cos(th) + 0.3 * std::cos(3.0 * th));
  }
  return eta;
}

inline double max_abs_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}
inline double max_abs(const std::vector<double>& a) {
  double m = 0.0;
  for (double v : a) m = std::max(m, std::fabs(v));
  return m;
}

}  // namespace hosm_test
