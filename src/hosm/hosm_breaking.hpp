#pragma once
// Breaking models 4 and 5 of the one-dimensional HOSM model, and the
// breaking-onset test they share.
//
// Onset: a crest breaks when the horizontal surface velocity psi_x there
// exceeds UCRATIO times the linear phase speed of the local wavenumber,
// which is the x derivative of the phase of the analytic signal eta + i H[eta]
// (H the Hilbert transform along x).
//
// Model 4 damps a breaking region that runs forward from each breaking crest
// until psi_x falls below BR_THRESH_BR4 times its crest value, by a term
// added to d psi/dt: -1.44 eta_t inside the regions over infinite depth; over
// the depth H the zero-mean antiderivative of (1/D) d/dx(-1.44 mask D eta_t)
// with D = eta + H the total depth.
//
// Model 5 keeps an eddy viscosity nu per extended-grid point. Each wave (from
// up- to down-crossing) whose crest breaks while its point carries no
// viscosity starts an event: from the wave's crossing geometry a height,
// length and duration (breaking_eddy_viscosity) give nu_b; 2 nu_b is written
// from the crest forward over the breaking length, with cosine flanks on both
// sides, until the breaking duration has passed. The right-hand side adds
// 2 nu eta_xx and 2 nu psi_xx to d eta/dt and d psi/dt. The state advances at
// most once per new, later time value, so repeated and earlier evaluation
// times (and every time of a backward run) leave it as it is.
//
// All fields are one-dimensional on the extended grid (N points, N/2 + 1
// spectral entries). The object owns its work arrays, sized at construction,
// so no call allocates; the transforms are those of the caller's FFT layer.
// Gravity and the depth H (h <= 0: infinite) are the extended grid's; the
// thresholds and the eddy-viscosity factor are the settings, both fixed at
// construction.

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/fftw_handles.hpp"
#include "numerics/grid.hpp"

// The input keys of breaking models 4 and 5.
struct breaking_settings {
  double ucratio = 0.0;        // UCRATIO: psi_x over the local phase speed above which a crest breaks
  double br_thresh_br4 = 0.0;  // BR_THRESH_BR4: fraction of the crest's psi_x that ends a model-4 region
  double alpha_br5 = 0.0;      // ALPHA_BR5: factor of model 5's eddy viscosity
};

class hosm_breaking {
 public:
  hosm_breaking() = default;
  // ext: the one-dimensional extended grid; kx with a zero Nyquist entry
  // for an even point count, k_abs = |kx| (both nxh entries).
  hosm_breaking(const grid& ext, std::span<const double> kx, std::span<const double> k_abs,
                const breaking_settings& settings);

  // The term of model 4 for d psi/dt, written into result (N values). eta_t
  // is d eta/dt before any weighting. Without a local peak above 0.001 the
  // console gets a warning and the term is 0.
  void breaking_model4(fft_layer& fft, std::span<const double> eta_ext, std::span<const complex> etah_ext,
                       std::span<const double> eta_x, std::span<const double> psi_x, std::span<const double> eta_t,
                       std::span<double> result);

  // The crests among peaks(1..np) (point numbers) that break at the ratio
  // ucratio: their positions in the peak list, ascending, in breaking(1..nb).
  void breaking_onset_check(fft_layer& fft, double ucratio, std::span<const double> eta_ext,
                            std::span<const complex> etah_ext, std::span<const double> eta_x,
                            std::span<const double> psi_x, std::int32_t np, std::span<const std::int32_t> peaks,
                            std::int32_t& nb, std::span<std::int32_t> breaking);

  // Advances the eddy viscosity of model 5 to time t (see above).
  void hosm_breaking_model5(fft_layer& fft, double t, std::span<const double> eta_ext,
                            std::span<const complex> etah_ext, std::span<const double> eta_x,
                            std::span<const double> psi_x);

  // State of model 5: viscosity and event end time per point (0: no event),
  // the time of the last update.
  std::span<double> hosm_breaking5_viscosity() { return viscosity_; }
  std::span<double> hosm_breaking5_end_time() { return end_time_; }
  double& hosm_last_break_time() { return last_break_time_; }
  // Whether any point carries viscosity (the right-hand side skips the
  // viscous terms otherwise).
  bool any_viscosity() const;

 private:
  void local_wavenumber_fields(fft_layer& fft, std::span<const complex> etah_ext);
  std::int32_t nearest_point(double x) const;

  std::int32_t n_ = 0;      // points
  std::size_t nh_ = 0;      // half-spectrum entries
  double g_ = 0.0, h_ = 0.0;
  breaking_settings settings_;
  std::vector<double> kx_, k_abs_;
  std::vector<double> x_ext_;
  // Model 5 state.
  std::vector<double> viscosity_, end_time_;
  double last_break_time_ = 0.0;
  // Work arrays.
  fftw_array<complex> spec_;
  fftw_array<double> hil_, dhil_, field_;
  std::vector<double> mask_;
  std::vector<std::int32_t> peaks_, breaking_, up_, down_, crest_;
};
