#pragma once
// Fixed-step Fehlberg integrator with breaking filter and energy pumping
// ("rkf45_step").
//
// Advances the wave state y (eta, then psi, on the simulation grid) from t
// to tout in equal steps of about the requested size dt, each the
// fifth-order Fehlberg formula without error control; the steps carry the
// sign of tout - t, so the right-hand side always sees the real time. With
// the breaking models 1 and 2 every step is followed by the wavenumber
// filter of the grid (breaking_filter) on the half spectra of eta and psi,
// transformed with the run's FFT layer, and, with energy pumping, by a
// scaling of y and yp that restores the energy the model had when it was
// built. Other breaking values integrate without filter or pumping.
//
// Outcomes: 2 at tout; 6 when the step size is not a positive number, the
// step count does not fit a 32-bit integer, or a state or derivative is
// not finite (then t is the time of the last finite state). The tolerances
// are -1 and mean nothing here.

#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/grid.hpp"
#include "numerics/ode_solver.hpp"
#include "numerics/ode_solver_rkf45.hpp"

class fft_layer;

// The breaking filter of the fixed-step integrator and its energy pumping
// (input keys FC, KPJ, BETA_1, BETA_2 and ENERGY_PUMPING): breaking model 1
// cuts the spectrum at the fraction fc of the Nyquist wavenumbers, model 2
// damps it with exp(-(k / (kp beta1))^beta2) (grid::get_kxky_filter).
struct breaking_filter {
  double fc = 0.0;
  double kp = 0.0;
  double beta1 = 0.0;
  double beta2 = 0.0;
  bool energy_pumping = false;  // restore the initial energy after every filtered step
};

class ode_solver_rkf45step final : public ode_solver {
 public:
  // g is the simulation grid and fft the run's transforms on it (used only
  // by the filter); filter the parameters of breaking models 1 and 2; e0 the
  // energy to pump to (needed only when pumping is on: its absence then
  // throws a run_error).
  ode_solver_rkf45step(ode_rhs f, double dt, const grid& g, fft_layer& fft, int breaking,
                       const breaking_filter& filter = {}, std::optional<double> e0 = std::nullopt);

  void integrate(std::span<double> y, std::span<double> yp, double& t, double tout) override;

  // One Fehlberg step of size h from (t, y) with yp = f(t, y): y becomes
  // the fifth-order solution at t + h.
  static void step(const ode_rhs& f, std::span<double> y, double t, double h, std::span<const double> yp,
                   ode_solver_rkf45::stages& w);

  // Energy of a packed state: 0.5 / (nx ny) sum (psi eta_t + g eta^2).
  double state_energy(std::span<const double> y, std::span<const double> yp) const;
  // Multiplies the half spectra of eta and psi by the breaking filter.
  void apply_filter(std::span<double> y);
  // Scales y and yp to the energy e0 and returns the factor; leaves them
  // (factor 1) when either energy is not positive, with one warning per
  // integrator.
  double pump_energy(std::span<double> y, std::span<double> yp);

  double dt() const { return dt_; }
  int breaking() const { return breaking_; }
  bool filtering() const { return breaking_ == 1 || breaking_ == 2; }
  bool energy_pumping() const { return energy_pumping_; }
  double e0() const { return e0_; }
  // The breaking filter on the half spectrum (empty without filtering).
  const std::vector<double>& filter() const { return filter_; }

 private:
  ode_rhs f_;
  fft_layer& fft_;
  double dt_;
  int breaking_;
  double g_;
  std::int64_t n_;  // points of one field
  std::vector<double> filter_;
  double e0_ = 0.0;
  bool energy_pumping_ = false;
  bool pump_warned_ = false;
  ode_solver_rkf45::stages w_;
  std::vector<complex> spectrum_;
};
