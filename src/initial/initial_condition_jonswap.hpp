#pragma once
// One JONSWAP wave system running towards positive x, with random phases
// (and random amplitudes unless rand_amp is false). In one dimension the
// variance of each bin is jonswap_spectrum_k(kx) dkx, so every wave runs
// towards +x; in two dimensions it is jonswap_spectrum_kxky dkx dky with a
// cos^n spreading around the x axis. With tma and a finite depth the
// spectrum takes its finite-depth form.

#include <cstdint>
#include <vector>

#include "initial/initial_condition_spectral.hpp"

class initial_condition_jonswap final : public initial_condition_spectral {
 public:
  // kp: peak wavenumber; hs: significant wave height; gamma: peak
  // enhancement; n: spreading exponent (two-dimensional runs only).
  initial_condition_jonswap(const grid& sim, fft_layer& fft, double kp, double hs, double gamma, std::int32_t n,
                            bool tma, bool rand_amp);

  std::vector<double> get_spectrum() const override;

  double dkx = 0.0;
  double dky = 0.0;
  double kp = 0.0;
  double hs = 0.0;
  double alpha = 0.0;  // scale that gives hs
  double gamma = 0.0;
  double kpx = 0.0;
  double kpy = 0.0;
  std::int32_t n_spread = 0;  // 0 in one-dimensional runs
  bool tma = false;           // finite-depth form (false for infinite depth)
};
