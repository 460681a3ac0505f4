#pragma once
// The high-order spectral (HOSM) wave model of order M.
//
// The state, surface elevation eta and surface potential psi on the
// simulation grid, is advanced by an ODE integrator ("ode113", "rkf45" or
// "rkf45_step") with the right-hand side of hosm_rhs: nonlinear terms up to
// order M formed without aliasing on the extended grid, over constant finite
// or infinite depth, in one or two dimensions. One-dimensional runs may add
// the influx wavemaker (hosm/influx.hpp: waves fed in at one grid point from
// the series of INFLUX_FILE, damped at the periodic end) and a bathymetry
// read from BATHYMETRY_FILE (hosm/depth.hpp) in one of two formulations
// (hosm/hosm_vardepth.hpp). Gravity and the constant depth are the grids';
// the input keys the model needs besides its arguments come in a
// hosm_settings record.
//
// The state lives packed as the integrator sees it, y = [eta; psi] and
// yp = [eta_t; psi_t] (x fastest), so a step hands it over without copies.
// eta_t and psi_t are the derivative that goes with eta and psi: the
// right-hand side at t = 0 after construction, then what the integrator
// returned with the state. The half spectra are computed on request and
// cached until the next step.
//
// Each model owns its right-hand side with its workspace, so several models
// may coexist; its transforms are those of the FFT layer it is given, which
// must outlive it. Calls on one model are not reentrant.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "hosm/depth.hpp"
#include "hosm/hosm_breaking.hpp"
#include "hosm/hosm_rhs.hpp"
#include "hosm/influx.hpp"
#include "models/wave_model.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/ode_solver.hpp"
#include "numerics/ode_solver_rkf45step.hpp"

// The input keys of the model besides those of its arguments.
struct hosm_settings {
  hosm_ramp ramp;              // TA, NA
  breaking_settings breaking;  // UCRATIO, BR_THRESH_BR4, ALPHA_BR5 (breaking models 4 and 5)
  std::int32_t mb = 0;         // MB (first variable-depth formulation)
  influx_settings influx;      // with the influx boundary
  depth_settings depth;        // over a bathymetry
  breaking_filter filter;      // FC, KPJ, BETA_1, BETA_2, ENERGY_PUMPING (fixed-step integrator, breaking 1 and 2)
};

class wave_model_hosm final : public wave_model {
 public:
  // fft: the layer of the two grids. eta0, psi0: initial fields (nx, ny).
  // odesolver: "ode113", "rkf45" or "rkf45_step" (trailing blanks ignored);
  // abst, relt: the adaptive integrators' tolerances; dt: the fixed step.
  // breaking 1 and 2 are the fixed-step integrator's filters, 3 changes
  // nothing, 4 and 5 are the breaking models of the right-hand side
  // (one-dimensional grids only; a two-dimensional grid stops the run with a
  // message). use_influx: the influx boundary (absent: off). vardepth: 0
  // constant depth, 1 or 2 the bathymetry's formulation; the second needs an
  // angular frequency for its weights, the influx series' peak or else omp
  // (absent: the run stops), and over a bed that the waves of that frequency
  // cannot tell from a flat one runs the constant-depth recursion over the
  // bed's depth (hosm/depth.hpp).
  wave_model_hosm(const grid& sim, const grid& ext, fft_layer& fft, std::int32_t M,
                  std::span<const double> eta0, std::span<const double> psi0, std::string_view odesolver,
                  double abst, double relt, double dt, std::int32_t breaking, std::optional<bool> use_influx,
                  std::int32_t vardepth, std::optional<double> omp, const hosm_settings& settings);
  ~wave_model_hosm() override;
  wave_model_hosm(wave_model_hosm&&) noexcept;
  wave_model_hosm& operator=(wave_model_hosm&&) noexcept;

  void step(double tout) override;
  std::vector<double> get_eta() const override;
  std::vector<double> get_psi() const override;
  std::vector<double> get_eta_t() const override;
  std::vector<double> get_psi_t() const override;
  std::vector<complex> get_etah() const override;
  std::vector<complex> get_psih() const override;
  std::vector<complex> get_etah_t() const override;
  std::vector<complex> get_psih_t() const override;

  // The callback the integrator calls: y = [eta; psi] -> yp = [eta_t; psi_t]
  // at the model's order; counts the call.
  void ode_rhs(double t, std::span<const double> y, std::span<double> yp);
  // Right-hand side of the model for any fields (1 <= M <= the model's order).
  void rhs(double t, std::span<const double> eta, std::span<const double> psi, std::span<double> eta_t,
           std::span<double> psi_t, std::int32_t M);

  // Wave geometry of a one-dimensional elevation (see hosm/wave_geometry.hpp):
  // the local peaks, and the waves between zero crossings with their crests.
  static void find_local_peaks(std::span<const double> eta, std::int32_t& count, std::span<std::int32_t> peaks);
  static void find_crest_regions(std::span<const double> eta, std::int32_t& count, std::span<std::int32_t> up,
                                 std::span<std::int32_t> down, std::span<std::int32_t> crest);

  const ode_solver& solver() const { return *solver_; }
  hosm_rhs& right_hand_side() { return *rhs_; }
  // Right-hand-side evaluations in the step under way (or the last one).
  std::int64_t hosm_rhs_call_count() const { return *call_count_; }

  std::int32_t M = 0;

 private:
  std::span<double> eta() { return {y_.data(), std::size_t(n())}; }
  std::span<double> psi() { return {y_.data() + n(), std::size_t(n())}; }
  std::span<double> eta_t() { return {yp_.data(), std::size_t(n())}; }
  std::span<double> psi_t() { return {yp_.data() + n(), std::size_t(n())}; }
  std::span<const double> eta() const { return {y_.data(), std::size_t(n())}; }
  std::span<const double> psi() const { return {y_.data() + n(), std::size_t(n())}; }
  std::span<const double> eta_t() const { return {yp_.data(), std::size_t(n())}; }
  std::span<const double> psi_t() const { return {yp_.data() + n(), std::size_t(n())}; }
  std::vector<complex> cached_spectrum(std::span<const double> field, std::vector<complex>& cache,
                                       fields which) const;

  // Owned on the heap so the integrator's callback keeps valid addresses
  // when the model is moved.
  std::unique_ptr<hosm_rhs> rhs_;
  std::unique_ptr<std::int64_t> call_count_;
  std::unique_ptr<ode_solver> solver_;
  std::vector<double> y_, yp_;  // [eta; psi] and [eta_t; psi_t]
  mutable std::vector<complex> etah_, psih_, etah_t_, psih_t_;
};
