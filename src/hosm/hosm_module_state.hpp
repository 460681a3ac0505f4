#pragma once
// The wavenumber arrays and the influx and bathymetry profiles that the HOSM
// right-hand side and its variable-depth terms read besides their arguments.

#include <array>
#include <cstdint>
#include <vector>

#include "numerics/grid.hpp"

// Arrays that the right-hand side reads besides its arguments, filled once by
// the model constructor: wavenumbers of the extended half spectrum, x fastest,
// (nxh_ext, ny_ext).
struct hosm_module_state {
  bool hosm_use_influx = false;
  std::int32_t hosm_vardepth = 0;
  std::vector<double> hosm_k_abs;    // |k|
  std::vector<double> hosm_tanh_kh;  // tanh(|k| h); 1 over infinite depth
  std::vector<double> hosm_kx;       // kx, Nyquist column zero for even nx_ext
  std::vector<double> hosm_ky;       // ky in FFT order, Nyquist row zero for even ny_ext

  // Influx boundary: profiles of nx values on the simulation grid, and the
  // source signal at the sample times.
  std::vector<double> hosm_infl_ramp;     // weight of the nonlinear terms at the grid points
  std::vector<double> hosm_infl_ramp_ext; // the same at the extended grid's points (nx_ext),
                                          // the one the right-hand side applies
  std::vector<double> hosm_infl_damping;  // damping rate (1/s) of eta and psi
  std::vector<double> hosm_infl_shape;    // 1 at the influx point, 0 elsewhere
  std::vector<double> hosm_infl_time;     // increasing sample times
  std::vector<double> hosm_infl_signal;   // source per unit length at those times

  // Variable depth (see hosm/hosm_vardepth.hpp). First formulation:
  // hosm_tanh_kh holds tanh(|k| h0).
  double hosm_h0 = 0.0;                    // reference depth
  std::vector<double> hosm_depth_ext;      // h(x) at the extended grid's points
  std::vector<double> hosm_sech_kh;        // 1/cosh(|k| h0)
  // Second formulation: T_min, T_ref, T_max (tanh(|k| h_j)/|k|, 1 at k = 0),
  // tanh(|k| h_min), tanh(|k| h_ref), tanh(|k| h_max) on the extended half
  // spectrum; weights w_min, w_ref, w_max at the extended grid's points.
  std::array<std::vector<double>, 9> hosm_vardepth2_coef;
};

// Fills the module state from the extended grid: |k|, tanh(|k| h), kx and ky,
// with the derivative wavenumbers' Nyquist entries zeroed.
hosm_module_state make_hosm_module_state(const grid& grid_ext);
