#pragma once
// An initial sea state defined by a variance spectrum: its amplitudes carry
// sqrt(2 S) with the random phase of each bin (and the random factor when
// rand_amp is set), and its fields are the inverse transforms of the split
// amplitudes. Children supply get_spectrum.

#include <vector>

#include "initial/initial_condition.hpp"
#include "numerics/complex.hpp"

class initial_condition_spectral : public initial_condition {
 public:
  std::vector<complex> get_amplitudes() const override;
  void get_fields(std::vector<double>& eta, std::vector<double>& psi) const override;

  bool rand_amp = false;  // multiply the amplitudes by the random factors

 protected:
  initial_condition_spectral() = default;
};
