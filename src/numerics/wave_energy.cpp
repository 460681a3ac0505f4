/*
 * Sums both energy terms in one pass whose length eta sets, so psi and eta_t must not be shorter.
 */
#include "numerics/wave_energy.hpp"

#include <cstddef>

double wave_energy(std::span<const double> eta, std::span<const double> psi, std::span<const double> eta_t,
                   double g) {
  double sum = 0.0;
  for (std::size_t q = 0; q < eta.size(); ++q) sum += psi[q] * eta_t[q] + g * (eta[q] * eta[q]);
  return (sum * 0.5) / static_cast<double>(eta.size());
}
