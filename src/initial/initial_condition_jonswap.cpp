/*
 * Samples a single wave system as variance per wavenumber bin. The constructor fixes the peak on
 * the x axis and computes the scale alpha last, from the depth and the settled tma; get_spectrum
 * then multiplies the density by the bin size.
 */
#include "initial/initial_condition_jonswap.hpp"

#include <cstddef>

#include "initial/jonswap_spectrum.hpp"

initial_condition_jonswap::initial_condition_jonswap(const grid& sim, fft_layer& fft, double kp_in, double hs_in,
                                                     double gamma_in, std::int32_t n, bool tma_in,
                                                     bool rand_amp_in) {
  init(sim, fft);
  dkx = sim.dkx;
  dky = sim.dky;
  kp = kp_in;
  hs = hs_in;
  gamma = gamma_in;
  kpx = kp_in;
  kpy = 0.0;
  n_spread = ndim == 1 ? 0 : n;
  tma = h > 0.0 && tma_in;
  rand_amp = rand_amp_in;
  alpha = jonswap_alpha(hs, kp, gamma, h, tma);
}

std::vector<double> initial_condition_jonswap::get_spectrum() const {
  const auto nxs = static_cast<std::size_t>(nx);
  std::vector<double> S(nxs * static_cast<std::size_t>(ny));
  if (ndim == 1) {
    for (std::size_t i = 0; i < nxs; ++i) S[i] = jonswap_spectrum_k(kx[i], kp, alpha, gamma, h, tma) * dkx;
    return S;
  }
  // The density is per unit kx and ky here, so both widths enter; the one-dimensional branch uses
  // dkx alone.
  const double area = dky * dkx;
  for (std::size_t j = 0; j < static_cast<std::size_t>(ny); ++j)
    for (std::size_t i = 0; i < nxs; ++i)
      S[i + nxs * j] = area * jonswap_spectrum_kxky(kx[i], ky[j], kpx, kpy, alpha, gamma, n_spread, h, tma);
  return S;
}
