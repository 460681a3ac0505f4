#pragma once
// A run started from one regular Stokes wave of order 1 to 5
// (models/stokes.hpp): the fields eta and psi evaluated exactly on every
// grid point at t = 0. The amplitudes are the canonical amplitudes of those
// fields with rounding noise (moduli below 1000 times 2^-52) set to exactly
// 0, so a wave vector on the grid fills only the bins of its harmonics; the
// spectrum is their variance, and its peak gives the linear frequency of
// the first harmonic.
//
// The theory object is built on every request, so a bad amplitude or order
// stops the run at the first request (not in the constructor).

#include <cstdint>
#include <vector>

#include "initial/initial_condition.hpp"
#include "numerics/complex.hpp"

class initial_condition_stokes final : public initial_condition {
 public:
  initial_condition_stokes(const grid& sim, fft_layer& fft, double ac, double kcx, double kcy, std::int32_t order);

  std::vector<double> get_spectrum() const override;
  std::vector<complex> get_amplitudes() const override;
  void get_fields(std::vector<double>& eta, std::vector<double>& psi) const override;

  double ac = 0.0;
  double kcx = 0.0;
  double kcy = 0.0;
  std::int32_t order = 0;
  std::vector<double> x;  // nx values
  std::vector<double> y;  // ny values (0 in one dimension)
};
