#pragma once
// The wave model of the "Stokes" solver: one regular Stokes wave of order 1
// to 5 (models/stokes.hpp), evaluated exactly on every grid point at the
// requested time. Nothing is integrated: a step evaluates the elevation
// eta and the surface potential psi at the new time; the time derivatives
// (d eta/dt and the partial time derivative of the potential taken at the
// surface) and the four half spectra are computed on request and cached
// until the next step.
//
// Built on the simulation grid alone (it serves as the extended grid too);
// the spectra are forward transforms on the run's FFT layer.
// An order outside 1..5 throws a run_error (an error stop) at the first
// evaluation, inside the constructor; an amplitude that is not positive
// throws one before that.

#include <cstdint>
#include <vector>

#include "models/stokes.hpp"
#include "models/wave_model.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"

class wave_model_stokes final : public wave_model {
 public:
  wave_model_stokes(const grid& sim, double AC, double KCX, double KCY, std::int32_t STOKES_ORDER, fft_layer& fft);

  void step(double t) override;
  std::vector<double> get_eta() const override;
  std::vector<double> get_psi() const override;
  std::vector<double> get_eta_t() const override;
  std::vector<double> get_psi_t() const override;
  std::vector<complex> get_etah() const override;
  std::vector<complex> get_psih() const override;
  std::vector<complex> get_etah_t() const override;
  std::vector<complex> get_psih_t() const override;

  const stokes& wave() const { return stokes_wave; }
  std::int32_t stokes_order() const { return order; }

 private:
  // Fills field (nx, ny) with the sum of the terms of one evaluator at the
  // model time.
  template <class Evaluator>
  void evaluate(std::vector<double>& field, double time, Evaluator terms_at) const;
  void evaluate_state(double time);

  fft_layer& fft_;
  std::vector<double> eta;  // the state, with psi
  std::vector<double> psi;
  mutable std::vector<double> eta_t;  // caches of the getters
  mutable std::vector<double> psi_t;
  mutable std::vector<complex> etah;
  mutable std::vector<complex> psih;
  mutable std::vector<complex> etah_t;
  mutable std::vector<complex> psih_t;
  std::vector<double> x;
  std::vector<double> y;
  std::int32_t order = 0;
  stokes stokes_wave;
};
