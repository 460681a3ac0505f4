/*
 * Samples the summed variance of two wave systems on the run's wavenumber grid. The constructor
 * resolves each system's peak vector and scale once, and get_spectrum only reads these stored
 * values, so later changes to hs or thp do not reach the spectrum. The amplitudes and fields come
 * from the base class, which calls get_spectrum.
 */
#include "initial/initial_condition_crossingjonswap.hpp"

#include <cmath>
#include <cstddef>

#include "initial/jonswap_spectrum.hpp"

initial_condition_crossingjonswap::initial_condition_crossingjonswap(
    const grid& sim, fft_layer& fft, const std::array<double, 2>& kp_in, const std::array<double, 2>& thp_in,
    const std::array<double, 2>& hs_in, const std::array<double, 2>& gamma_in,
    const std::array<std::int32_t, 2>& n_in, bool tma_in, bool rand_amp_in) {
  // Must come first: ndim and h, read below, are not set by this constructor itself.
  init(sim, fft);
  kp = kp_in;
  hs = hs_in;
  gamma = gamma_in;
  dkx = sim.dkx;
  dky = sim.dky;
  for (std::size_t s = 0; s < 2; ++s) {
    if (ndim == 1) {
      thp[s] = 0.0;
      kpx[s] = kp[s];
      kpy[s] = 0.0;
      n_spread[s] = 0;
    } else {
      thp[s] = thp_in[s];
      // Degrees to radians: kp = 0.1 at 60 degrees gives kpx = 0.05 and kpy of about 0.087.
      const double angle = (thp[s] * 3.141592653589793) / 180.0;
      kpx[s] = kp[s] * std::cos(angle);
      kpy[s] = kp[s] * std::sin(angle);
      n_spread[s] = n_in[s];
    }
  }
  tma = h > 0.0 && tma_in;
  rand_amp = rand_amp_in;
  // Needs the final tma, so that the scale matches the form get_spectrum evaluates.
  for (std::size_t s = 0; s < 2; ++s) alpha[s] = jonswap_alpha(hs[s], kp[s], gamma[s], h, tma);
}

std::vector<double> initial_condition_crossingjonswap::get_spectrum() const {
  const auto nxs = static_cast<std::size_t>(nx);
  std::vector<double> S(nxs * static_cast<std::size_t>(ny));
  if (ndim == 1) {
    for (std::size_t i = 0; i < nxs; ++i) {
      const double s1 = jonswap_spectrum_k(kx[i], kp[0], alpha[0], gamma[0], h, tma);
      const double s2 = jonswap_spectrum_k(kx[i], kp[1], alpha[1], gamma[1], h, tma);
      S[i] = (s1 + s2) * dkx;
    }
    return S;
  }
  const double area = dky * dkx;
  for (std::size_t j = 0; j < static_cast<std::size_t>(ny); ++j) {
    for (std::size_t i = 0; i < nxs; ++i) {
      const double s1 = jonswap_spectrum_kxky(kx[i], ky[j], kpx[0], kpy[0], alpha[0], gamma[0], n_spread[0], h, tma);
      const double s2 = jonswap_spectrum_kxky(kx[i], ky[j], kpx[1], kpy[1], alpha[1], gamma[1], n_spread[1], h, tma);
      S[i + nxs * j] = area * (s1 + s2);
    }
  }
  return S;
}
