/*
 * Derives amplitudes from the child's get_spectrum, and fields from those amplitudes, so a child
 * supplies the variance alone.
 */
#include "initial/initial_condition_spectral.hpp"

#include <cstddef>

#include "numerics/fft_layer.hpp"

std::vector<complex> initial_condition_spectral::get_amplitudes() const {
  return spectrum_to_amplitudes(get_spectrum(), rand_amp);
}

void initial_condition_spectral::get_fields(std::vector<double>& eta, std::vector<double>& psi) const {
  const std::vector<complex> a = get_amplitudes();
  const auto half = static_cast<std::size_t>(nxh * ny);
  // Half-plane size, nxh by ny: the fields are real.
  std::vector<complex> etah(half);
  std::vector<complex> psih(half);
  split_amplitudes(a, etah, psih);
  eta = transforms().backward(etah);
  psi = transforms().backward(psih);
}
