#pragma once
// Second-order waves without time integration ("SecondOrder" solver).
//
// At any time t the free waves are the initial canonical amplitudes turned
// by their linear frequency, b = b0 exp(-i omega t); the second-order
// canonical transformation (second_order) adds the bound waves of every
// interacting pair, and the result splits into the half spectra etah, psih
// of the elevation and the surface potential. A step to any time, earlier
// or later, starts again from b0. Fields and time derivatives are formed on
// demand (transforms on the run's FFT layer) and cached until the next step.
//
// Grids of up to 16384 points store the interaction coefficients once;
// larger ones compute them on every step and cannot give time derivatives
// (asking for one throws a run_error, an error stop).

#include <memory>
#include <span>
#include <vector>

#include "models/second_order.hpp"
#include "models/wave_model.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"

class wave_model_secondorder final : public wave_model {
 public:
  // Largest grid (nx ny) whose coefficients are stored.
  static constexpr std::int64_t precalc_limit = 16384;

  // b0: canonical amplitudes (nx, ny) of the free waves at t = 0, full plane.
  wave_model_secondorder(const grid& sim, const grid& ext, std::span<const complex> b0, fft_layer& fft);

  void step(double t) override;
  std::vector<double> get_eta() const override;
  std::vector<double> get_psi() const override;
  std::vector<double> get_eta_t() const override;
  std::vector<double> get_psi_t() const override;
  std::vector<complex> get_etah() const override;
  std::vector<complex> get_psih() const override;
  std::vector<complex> get_etah_t() const override;
  std::vector<complex> get_psih_t() const override;

  const second_order& coefficients() const { return *coefficients_; }

 private:
  // b0 exp(-i omega t) on the full plane.
  std::vector<complex> free_amplitudes(double t) const;
  // Both spectral time derivatives from the transformation's d a / dt.
  void fill_time_derivatives() const;

  fft_layer& fft_;
  std::unique_ptr<second_order> coefficients_;
  mutable std::vector<double> eta_;  // caches of the getters
  mutable std::vector<double> psi_;
  mutable std::vector<double> eta_t_;
  mutable std::vector<double> psi_t_;
  std::vector<complex> etah_;  // the state, with psih_
  std::vector<complex> psih_;
  mutable std::vector<complex> etah_t_;
  mutable std::vector<complex> psih_t_;
  std::vector<complex> b0_;
  std::vector<double> omega_;
};
