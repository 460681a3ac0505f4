#pragma once
// Right-hand side of the high-order spectral (HOSM) model of order M.
//
// d eta/dt and d psi/dt for a surface elevation eta and surface potential psi
// on the simulation grid, over constant finite or infinite depth (or, in one
// dimension, over a bathymetry: hosm_vardepth):
//
//   eta_t = W_1 + [ sum_{m=2..M} W_m - grad eta . grad psi
//                   + |grad eta|^2 sum_{m=1..M-2} W_m ]
//   psi_t = -g eta + [ -1/2 |grad psi|^2 + 1/2 sum_{m1+m2<=M} W_m1 W_m2
//                      + 1/2 |grad eta|^2 sum_{m1+m2<=M-2} W_m1 W_m2 ]
//
// W_m is the order-m vertical velocity at the free surface from the Taylor
// expansion of the potential about z = 0 (vertical_velocity). The bracketed
// nonlinear terms are formed point by point on the extended grid, scaled by
// the start-up ramp and brought back to the simulation grid once.
//
// On one-dimensional grids the input key BREAKING selects a breaking model
// (hosm_breaking), whose terms join the nonlinear ones before the ramp:
// model 4 adds its damping term to the psi equation, model 5 the eddy-
// viscosity terms 2 nu eta_xx and 2 nu psi_xx to both equations. They work
// for every order, M = 1 included. Two-dimensional grids carry no breaking
// model (the model constructor refuses one).
//
// With the influx boundary (one-dimensional grids) there is no start-up
// ramp; instead
//   eta_t = P[ramp(x) N_eta] + W_1 - damping(x) eta + 2 s(t) shape(x)
//   psi_t = P[ramp(x) N_psi] - g eta - damping(x) psi
// with N the nonlinear terms on the extended grid, P the restriction to the
// simulation grid, ramp, damping and shape the influx profiles and s(t) the
// source signal interpolated linearly between its samples (held at its first
// and last values outside them). The ramp weights N on the extended grid,
// before the restriction: N is largest at the influx point, where the source
// makes the surface rough at the grid scale, and the restriction of that
// peak rings at the cut-off wavenumber over the whole domain; weighted first,
// the peak is gone before the restriction.
//
// Gravity g is the simulation grid's; the ramp, the breaking model and the
// variable-depth bed condition come with the settings. The transforms are
// those of the run's FFT layer, handed in and shared. An object owns every
// array a call needs (the wavenumber arrays that the model constructor
// fills, and a workspace of pre-sized buffers in the layer's scratch area,
// shared with the kinematics between steps), so a call allocates nothing and
// makes no transform plan. Not reentrant: one call at a time per object, and
// none on the layer meanwhile.

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "hosm/hosm_breaking.hpp"
#include "hosm/hosm_module_state.hpp"
#include "hosm/hosm_vardepth.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/fftw_handles.hpp"
#include "numerics/grid.hpp"


// The start-up ramp of the nonlinear terms (input keys TA, NA).
struct hosm_ramp {
  double ta = 0.0;       // TA: its duration (s); 0 or less: no ramp
  std::int32_t na = 0;   // NA: the exponent
};

// What the right-hand side takes from the input.
struct hosm_rhs_settings {
  hosm_ramp ramp;
  std::int32_t breaking = 0;          // BREAKING: 4 or 5 adds that breaking model on one-dimensional grids
  breaking_settings breaking_terms;   // UCRATIO, BR_THRESH_BR4, ALPHA_BR5: the models' thresholds and factor
  std::int32_t mb = 0;                // MB: the bed condition's order (first variable-depth formulation)
};

class hosm_rhs {
 public:
  // fft: the layer of the two grids, which must outlive the object; order:
  // the largest M a call may ask for (the model's order).
  hosm_rhs(const grid& sim, const grid& ext, fft_layer& fft, hosm_module_state state, std::int32_t order,
           const hosm_rhs_settings& settings);
  // The workspace lives in the layer's scratch area under this object's
  // user number: it is neither copied nor moved.
  hosm_rhs(const hosm_rhs&) = delete;
  hosm_rhs& operator=(const hosm_rhs&) = delete;

  // Time derivatives at time t. eta and psi are (nx, ny) fields on the
  // simulation grid; eta_t and psi_t are overwritten. 1 <= M <= order.
  void rhs(double t, std::span<const double> eta, std::span<const double> psi,
           std::span<double> eta_t, std::span<double> psi_t, std::int32_t M);

  // Order-by-order vertical velocity at the free surface on the extended
  // grid: w_order holds M fields (nx_ext, ny_ext), field m-1 of order m.
  void vertical_velocity(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                         std::int32_t M, std::span<double> w_order);
  // The same over the bathymetry, first and second formulation.
  void vertical_velocity_vardepth1(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                   std::int32_t M, std::span<double> w_order);
  void vertical_velocity_vardepth2(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                   std::int32_t M, std::span<double> w_order);

  // Nonlinear parts (orders 2..M) of d eta/dt and d psi/dt on the extended
  // grid from eta_ext and the padded spectra of eta and psi. w_order receives
  // the vertical velocities; n_eta excludes W_1, n_psi excludes -g eta. The
  // one-dimensional core also hands out the x slopes (formed when M >= 2).
  void rhs_core_1d(std::span<const double> eta_ext, std::span<const complex> etah_ext,
                   std::span<const complex> psih_ext, std::span<double> w_order,
                   std::span<double> n_eta, std::span<double> n_psi, std::int32_t M,
                   std::span<double> eta_x, std::span<double> psi_x);
  void rhs_core_2d(std::span<const double> eta_ext, std::span<const complex> etah_ext,
                   std::span<const complex> psih_ext, std::span<double> w_order,
                   std::span<double> n_eta, std::span<double> n_psi, std::int32_t M);

  // Start-up weight of the nonlinear terms at time t from TA and NA:
  // 1 - exp(-(|t|/TA)^NA) while TA > 0 and |t| < TA, else 1 (hosm_ramp).
  static double ramp_factor(double t, double ta, std::int32_t na);
  // The influx source at time t: linear between the samples that bracket t,
  // the first or last sample's value before or after them.
  static double influx_source(double t, std::span<const double> time, std::span<const double> signal);

  // Breaking models 4 and 5 with the state of model 5 (one-dimensional grids).
  hosm_breaking& breaking() { return breaking_; }
  // The transforms between the two grids this object works with.
  fft_layer& transforms() { return fft_; }
  std::int32_t order() const { return order_; }
  std::size_t ext_half_size() const { return nh_ext_; }

 private:
  // A wavenumber array of the extended half spectrum kept row by row: row
  // q's values start at entry start of values (row 0's when they are the
  // same) or, when uniform, are that one value. kx is the same in every row
  // and ky one value a row on the grids of make_hosm_module_state, so the
  // slopes' passes read arrays of one row and one value a row instead of
  // two arrays as large as the spectrum.
  struct wavenumber_row {
    std::size_t start;
    bool uniform;
  };
  struct wavenumber_table {
    std::vector<double> values;
    std::vector<wavenumber_row> rows;
  };
  static wavenumber_table wavenumber_rows(const std::vector<double>& k, std::size_t row_length);
  wavenumber_table kx_rows_, ky_rows_;
  // The field of i k times a padded extended spectrum, k by rows.
  void derivative(std::span<const complex> spectrum, const wavenumber_table& k, std::span<double> out);
  // vertical_velocity, on a padded psih_ext when padded; without last_sums
  // the last order's Taylor sums are left to nonlinear_terms (its derivative
  // fields in d_fields_).
  void vertical_velocity_recursion(std::span<const double> eta_ext, std::span<const complex> psih_ext,
                                   std::int32_t M, std::span<double> w_order, bool padded, bool last_sums);
  void nonlinear_terms(std::span<double> w_order, std::int32_t M,
                       std::span<const double> eta_x, std::span<const double> psi_x,
                       std::span<const double> eta_y, std::span<const double> psi_y,
                       std::span<double> n_eta, std::span<double> n_psi,
                       std::span<const double> eta_ext, bool last_sums);

  void add_breaking_terms(double t, std::int32_t model, std::int32_t M);

  void add_influx_terms(double t, std::span<const double> eta, std::span<const double> psi,
                        std::span<double> eta_t, std::span<double> psi_t);

  fft_layer& fft_;
  const shared_scratch::user scratch_user_ = shared_scratch::new_user();
  hosm_module_state state_;
  hosm_breaking breaking_;
  hosm_vardepth vardepth_;
  std::int32_t order_;
  std::int32_t ndim_;
  double g_;
  hosm_ramp ramp_;
  std::int32_t breaking_model_;  // 4, 5 or 0 for none
  std::size_t n_, nh_;          // simulation grid: points, half-spectrum entries
  std::size_t n_ext_, nh_ext_;  // extended grid
  fft_layer::point_count_scaling scaling_;  // of the extended grid's forward transforms
  // Vertical-derivative multipliers of the extended half spectrum, n = 1..order:
  // |k|^n tanh(|k| h) for odd n, |k|^n for even n.
  std::vector<std::vector<double>> dz_;
  // |k| tanh(|k| h) on the simulation half spectrum: the linear vertical velocity.
  std::vector<double> linear_w_;
  std::vector<double> inv_fact_;  // 1/n!, n = 0..order
  std::vector<double> partial_;   // per-point partial sums of W_m
  // Entries of each row of a padded extended half spectrum that the padding
  // fills from the simulation grid's modes (the rest are zero).
  std::vector<std::size_t> padded_row_filled_;
  // The padding as runs of simulation-grid modes copied to the extended half
  // spectrum, halved `halvings` times (none: the FFT layer pads).
  struct pad_run {
    std::size_t to, from, count;
    int halvings;
  };
  std::vector<pad_run> pad_runs_;
  // R = the padded A; its zeros are written only when zeros (else R holds
  // them already).
  void pad_by_runs(const complex* A, complex* R, bool zeros) const;
  void pad_spectrum(std::span<const complex> A, std::span<complex> R, bool zeros);
  std::vector<const double*> w_fields_;  // the M fields of w_order
  std::vector<const double*> d_fields_;  // derivative fields of one order

  // Workspace: arrays in the FFT layer's shared scratch area, which the
  // kinematics use at output instants, between steps. resize sets an
  // array's length; bind_workspace places the arrays in the area (aligned
  // for the transforms) whenever this object claims it back.
  template <class T>
  struct buffer {
    T* p = nullptr;
    std::size_t n = 0;
    void resize(std::size_t count) { n = count; }
    void place(scratch_layout& area) { p = area.take<T>(n).data(); }
    T* data() const { return p; }
    T& operator[](std::size_t i) const { return p[i]; }
    std::size_t size() const { return n; }
    operator std::span<T>() const { return {p, n}; }
    operator std::span<const T>() const { return {p, n}; }
  };
  struct workspace {
    buffer<complex> etah, psih, eta_t_h, psi_t_h;  // simulation half spectra
    buffer<complex> w1_h;                          // W_1 restricted (influx, variable depth)
    buffer<double> w1;                          // W_1 on the simulation grid (influx)
    buffer<complex> etah_ext, psih_ext, spec;      // extended half spectra
    buffer<complex> phih;                          // phi^(2..order-1) at z = 0
    // d: derivative fields D_2..D_M, the next potential in D_(m+1); the
    // first two hold the nonlinear terms once the last order's Taylor sums
    // have read them (n_eta, n_psi), so there are two at least.
    buffer<double> eta_ext, d;
    buffer<double> w_order, eta_x, psi_x, eta_y, psi_y;
    // Breaking (one-dimensional grids): d eta/dt before weighting, the
    // model-4 term, the second x derivatives of model 5.
    buffer<double> eta_t_ext, breaking_term, eta_xx, psi_xx;
  } ws_;
  // Every buffer of the workspace, in the order of the area.
  template <class F>
  void for_each_buffer(F&& f) {
    f(ws_.etah), f(ws_.psih), f(ws_.eta_t_h), f(ws_.psi_t_h), f(ws_.w1_h), f(ws_.w1);
    f(ws_.etah_ext), f(ws_.psih_ext), f(ws_.spec), f(ws_.phih);
    f(ws_.eta_ext), f(ws_.d), f(ws_.w_order), f(ws_.eta_x), f(ws_.psi_x), f(ws_.eta_y), f(ws_.psi_y);
    f(ws_.eta_t_ext), f(ws_.breaking_term), f(ws_.eta_xx), f(ws_.psi_xx);
  }
  // Claims the scratch area before the workspace is used; when another
  // component has worked there since, lays the workspace out again.
  void claim_workspace() {
    if (!fft_.scratch().claim(scratch_user_)) bind_workspace();
  }
  // Places the buffers in the area and restores what a call relies on
  // finding there: the padding's zeros in the padded spectra of eta and psi.
  void bind_workspace();
  std::span<double> n_eta() const { return {ws_.d.data(), n_ext_}; }
  std::span<double> n_psi() const { return {ws_.d.data() + n_ext_, n_ext_}; }
};
