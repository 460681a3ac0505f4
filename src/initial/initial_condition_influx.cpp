#include "initial/initial_condition_influx.hpp"

#include <cstddef>

initial_condition_influx::initial_condition_influx(const grid& sim) {
  // Draws the random phases and factors like every initial condition, so
  // the generator stands where it would for any other kind.
  init(sim);
}

std::vector<double> initial_condition_influx::get_spectrum() const {
  return std::vector<double>(static_cast<std::size_t>(nx * ny), 0.0);
}

std::vector<complex> initial_condition_influx::get_amplitudes() const {
  return std::vector<complex>(static_cast<std::size_t>(nx * ny));
}

void initial_condition_influx::get_fields(std::vector<double>& eta, std::vector<double>& psi) const {
  eta.assign(static_cast<std::size_t>(nx * ny), 0.0);
  psi.assign(static_cast<std::size_t>(nx * ny), 0.0);
}
