/*
 * Evaluates a Stokes wave on the grid and works back from it: get_spectrum calls get_amplitudes,
 * which calls get_fields. Nothing is cached, so each request evaluates the wave again.
 */
#include "initial/initial_condition_stokes.hpp"

#include <cmath>
#include <cstddef>

#include "models/stokes.hpp"
#include "numerics/complex.hpp"

initial_condition_stokes::initial_condition_stokes(const grid& sim, fft_layer& fft, double ac_in, double kcx_in,
                                                   double kcy_in, std::int32_t order_in) {
  init(sim, fft);
  ac = ac_in;
  kcx = kcx_in;
  kcy = kcy_in;
  order = order_in;
  x = sim.get_x_vector();
  y = sim.get_y_vector();
}

void initial_condition_stokes::get_fields(std::vector<double>& eta, std::vector<double>& psi) const {
  const stokes wave(ac, kcx, kcy, h, g);
  const auto n = static_cast<std::size_t>(nx * ny);
  eta.assign(n, 0.0);
  psi.assign(n, 0.0);
  // x runs fastest in the result: with nx = 8, the point i = 3, j = 2 is stored at 3 + 8 * 2 = 19.
  for (std::int64_t i = 0; i < nx; ++i)
    for (std::int64_t j = 0; j < ny; ++j) {
      const stokes::terms e = wave.eta(0.0, x[i], y[j], order);
      const stokes::terms p = wave.psi(0.0, x[i], y[j], order);
      eta[i + nx * j] = e[0] + e[1] + e[2] + e[3] + e[4];
      psi[i + nx * j] = p[0] + p[1] + p[2] + p[3] + p[4];
    }
}

std::vector<complex> initial_condition_stokes::get_amplitudes() const {
  std::vector<double> eta, psi;
  get_fields(eta, psi);
  std::vector<complex> a = fields_to_amplitudes(eta, psi);
  // 1000 times 2^-52: what is left of the transform's rounding in the bins
  // the wave does not fill.
  constexpr double noise = 2.220446049250313e-13;
  // The threshold is absolute and does not scale with ac. Bins cleared here also get a variance of
  // exactly 0 in get_spectrum.
  for (complex& v : a)
    if (std::sqrt(v.real() * v.real() + v.imag() * v.imag()) < noise) v = 0.0;
  return a;
}

std::vector<double> initial_condition_stokes::get_spectrum() const {
  const std::vector<complex> a = get_amplitudes();
  std::vector<double> S(a.size());
  for (std::size_t q = 0; q < a.size(); ++q) {
    const double m = std::abs(a[q]) * sqrt_omega_2g_full[q];
    // A modulus of 3 with a factor of 0.5 gives m = 1.5 and a variance of 4.5.
    S[q] = 2.0 * m * m;
  }
  return S;
}
