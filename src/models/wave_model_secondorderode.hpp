#pragma once
// Second-order waves integrated in time ("SecondOrderODE" solver).
//
// The state (eta, psi) on the simulation grid advances by the surface
// equations truncated at second order, with every quadratic term formed from
// a companion linear solution (eta_l, psi_l) that the model keeps and
// evaluates in closed form at each evaluation time:
//
//   d eta/dt = K psi + w2_l - grad eta_l . grad psi_l
//   d psi/dt = -g eta + 1/2 w1_l^2 - 1/2 |grad psi_l|^2
//
// with K = |k| tanh(|k| h) the linear surface vertical-velocity operator,
// w1_l = K psi_l and w2_l = eta_l |k|^2 psi_l - K(eta_l w1_l) the order-2
// surface vertical velocity of the linear solution. The system is linear in
// the state, so the integrated fields are the free waves plus the bound
// waves the companion forces. The initial state is the second-order field
// of the initial amplitudes (second_order on the fly), whose bound part is
// the forced response itself, so no spurious free waves are started.
//
// The products are formed on the extended grid from zero-padded spectra and
// brought back to the simulation grid with every mode the grid cannot hold
// dropped; the spatial means of both derivatives are removed. The quadratic
// terms leave out the Nyquist column (even nx) and row (even ny) of the
// simulation grid, both as companion waves and as forced modes: there the
// grid holds only the cosine half of a wave, so it can carry no travelling
// bound wave, and the analytic transformation (second_order) leaves the
// same modes out. The forcing is then exactly that of the analytic sea, and
// the analytic initial state starts no free wave at the grid scale. The
// linear terms act on every mode, the Nyquist ones included. A target time
// below the model time integrates backward: the integrator steps with
// negative h and the right-hand side is that of the real time.
//
// The transforms run on the run's FFT layer, which the model and its
// companion refer to. The integrator's callback refers to this object, which therefore is
// neither copied nor moved.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "models/wave_model.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/ode_solver.hpp"

class wave_model_secondorderode final : public wave_model {
 public:
  // b0: canonical amplitudes (nx, ny) at t = 0 on the full plane. odesolver:
  // "ode113" or "rkf45" (tolerances relt, abst) or "rkf45_step" (step dt,
  // no breaking filter, no energy pumping), trailing blanks ignored; any
  // other text throws a run_error (an error stop with its message).
  wave_model_secondorderode(const grid& sim, const grid& ext, std::span<const complex> b0, std::string_view odesolver,
                            double abst, double relt, double dt, fft_layer& fft);
  wave_model_secondorderode(const wave_model_secondorderode&) = delete;
  wave_model_secondorderode& operator=(const wave_model_secondorderode&) = delete;

  void step(double tout) override;
  std::vector<double> get_eta() const override;
  std::vector<double> get_psi() const override;
  std::vector<double> get_eta_t() const override;
  std::vector<double> get_psi_t() const override;
  std::vector<complex> get_etah() const override;
  std::vector<complex> get_psih() const override;
  std::vector<complex> get_etah_t() const override;
  std::vector<complex> get_psih_t() const override;

  // The right-hand side on the packed state y = [eta; psi] (2 nx ny values):
  // yp = [d eta/dt; d psi/dt]. Counts its calls for the current step.
  void ode_rhs(double t, std::span<const double> y, std::span<double> yp);
  // The right-hand side on fields (nx, ny); brings the companion to time t.
  void rhs(double t, std::span<const double> eta, std::span<const double> psi, std::span<double> eta_t,
           std::span<double> psi_t);

  ode_solver& solver() { return *solver_; }
  const wave_model_linear& linear_model() const { return soode_linear_model; }
  std::int64_t rhs_call_count() const { return soode_rhs_call_count; }

 private:
  // Wavenumbers of the extended half spectrum (nxh_ext, ny_ext) that the
  // right-hand side multiplies with: |k|, tanh(|k| h) (1 over infinite
  // depth), kx and ky with the Nyquist column and row of an even count zero.
  std::vector<double> soode_k_abs;
  std::vector<double> soode_tanh_kh;
  std::vector<double> soode_kx;
  std::vector<double> soode_ky;

  fft_layer& fft_;
  // The model's own companion linear solution, brought to every evaluation
  // time (not the companion the program steps for the kinematics).
  wave_model_linear soode_linear_model;
  std::int64_t soode_rhs_call_count = 0;
  std::unique_ptr<ode_solver> solver_;

  // The state as the integrator holds it, so a step integrates it in place.
  std::vector<double> y_, yp_;  // [eta; psi] and [eta_t; psi_t]
  std::span<double> eta() { return std::span<double>(y_).first(std::size_t(n())); }
  std::span<double> psi() { return std::span<double>(y_).subspan(std::size_t(n())); }
  std::span<double> eta_t() { return std::span<double>(yp_).first(std::size_t(n())); }
  std::span<double> psi_t() { return std::span<double>(yp_).subspan(std::size_t(n())); }
  std::span<const double> eta() const { return std::span<const double>(y_).first(std::size_t(n())); }
  std::span<const double> psi() const { return std::span<const double>(y_).subspan(std::size_t(n())); }
  std::span<const double> eta_t() const { return std::span<const double>(yp_).first(std::size_t(n())); }
  std::span<const double> psi_t() const { return std::span<const double>(yp_).subspan(std::size_t(n())); }
  mutable std::vector<complex> etah_;  // caches of the spectral getters
  mutable std::vector<complex> psih_;
  mutable std::vector<complex> etah_t_;
  mutable std::vector<complex> psih_t_;

  // Pre-sized work arrays of one right-hand-side evaluation.
  struct workspace {
    std::vector<double> k_op;      // K on the extended half spectrum
    std::vector<double> k2;        // |k|^2 on the extended half spectrum
    std::vector<double> k_op_sim;  // K on the simulation half spectrum
    std::vector<complex> etah, psih, quad_eta, quad_psi, companion;  // simulation half spectra
    std::vector<complex> product_ext, etah_lin_ext, psih_lin_ext, work_spectrum;
    std::vector<double> eta_lin_ext, w1_lin, k2psi_lin, kq_lin;
    std::vector<double> eta_lin_d, psi_lin_d;  // x, then y derivatives
    std::vector<double> eta_t_ext, psi_t_ext;  // the quadratic terms
  };
  workspace ws_;

  // work_spectrum := factor * source, entry by entry, then backward to out.
  void multiply_backward(std::span<const complex> source, const std::vector<double>& factor, std::span<double> out);
  // out := backward(i k source).
  void derivative_backward(std::span<const complex> source, const std::vector<double>& k, std::span<double> out);
};
