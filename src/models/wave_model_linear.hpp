#pragma once
// Linear free waves: every canonical amplitude keeps its modulus and turns
// its phase at the linear angular frequency,
//   a(k, t) = b0(k) exp(-i omega(k) t),  omega^2 = g |k| tanh(|k| h),
// so the state at any time, earlier or later, follows directly from the
// initial amplitudes b0 without time integration. A step evaluates that
// solution and splits it into the half spectra etah, psih (the state); the
// fields eta, psi and eta_t are inverse transforms cached until the next
// step. The spectral time derivatives follow from the linear conditions
//   d etah/dt = |k| tanh(|k| h) psih,   d psih/dt = -g etah.
//
// Serves as the model of the "Linear" solver and as the companion linear
// model of the second-order solvers, stepped directly to each time. The
// fields are transforms on the run's FFT layer, which the model refers to.

#include <span>
#include <vector>

#include "models/wave_model.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"

class wave_model_linear final : public wave_model {
 public:
  // b0: canonical amplitudes (nx, ny) at t = 0 on the full plane.
  wave_model_linear(const grid& sim, const grid& ext, std::span<const complex> b0, fft_layer& fft);

  void step(double t) override;
  std::vector<double> get_eta() const override;
  std::vector<double> get_psi() const override;
  std::vector<double> get_eta_t() const override;
  std::vector<double> get_psi_t() const override;
  std::vector<complex> get_etah() const override;
  std::vector<complex> get_psih() const override;
  std::vector<complex> get_etah_t() const override;
  std::vector<complex> get_psih_t() const override;

  // The state's half spectra at t read in place, for callers on a hot path
  // (get_etah and get_psih return copies of the same values).
  std::span<const complex> etah_view() const { return etah_; }
  std::span<const complex> psih_view() const { return psih_; }

 private:
  fft_layer& fft_;
  mutable std::vector<double> eta_;    // cache of get_eta
  mutable std::vector<double> psi_;    // cache of get_psi
  mutable std::vector<double> eta_t_;  // cache of get_eta_t
  std::vector<complex> etah_;       // state at t
  std::vector<complex> psih_;       // state at t
  std::vector<complex> b0_;         // initial amplitudes, full plane
  std::vector<double> omega_;       // sqrt(g k tanh(kh)), full plane
  std::vector<double> k_tanh_kh_;   // omega^2 / g, half plane
  std::vector<complex> amplitudes_; // work: b0 exp(-i omega t)
  mutable std::vector<complex> spectrum_;  // work of get_eta_t: k tanh(kh) psih
};
