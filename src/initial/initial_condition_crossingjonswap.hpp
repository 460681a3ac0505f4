#pragma once
// Two crossing JONSWAP wave systems whose variance spectra add, each with
// its own peak wavenumber, direction (degrees from the x axis), height,
// peak enhancement and spreading. In one dimension both run towards
// positive x and the directions and spreadings play no part.

#include <array>
#include <cstdint>
#include <vector>

#include "initial/initial_condition_spectral.hpp"

class initial_condition_crossingjonswap final : public initial_condition_spectral {
 public:
  initial_condition_crossingjonswap(const grid& sim, fft_layer& fft, const std::array<double, 2>& kp,
                                    const std::array<double, 2>& thp, const std::array<double, 2>& hs,
                                    const std::array<double, 2>& gamma, const std::array<std::int32_t, 2>& n,
                                    bool tma, bool rand_amp);

  std::vector<double> get_spectrum() const override;

  double dkx = 0.0;
  double dky = 0.0;
  std::array<double, 2> kp{};
  std::array<double, 2> hs{};
  std::array<double, 2> alpha{};
  std::array<double, 2> gamma{};
  std::array<double, 2> thp{};  // 0 in one-dimensional runs
  std::array<double, 2> kpx{};
  std::array<double, 2> kpy{};
  std::array<std::int32_t, 2> n_spread{};  // 0 in one-dimensional runs
  bool tma = false;
};
