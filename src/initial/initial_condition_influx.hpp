#pragma once
// The calm start of an influx run: still water everywhere. The waves enter
// later through the high-order model's influx boundary. Every request gives
// zeros, and the peak frequency of the all-zero spectrum is 0.

#include <vector>

#include "initial/initial_condition.hpp"
#include "numerics/complex.hpp"

class initial_condition_influx final : public initial_condition {
 public:
  explicit initial_condition_influx(const grid& sim);

  std::vector<double> get_spectrum() const override;
  std::vector<complex> get_amplitudes() const override;
  void get_fields(std::vector<double>& eta, std::vector<double>& psi) const override;
};
