#pragma once
// Process-wide copies of the sizes of the simulation grid and the extended
// grid, for the routines that size their arrays without receiving a grid
// (right-hand sides, integrator constructors, recursions, event monitor).
//
// All zero (and false) until set_grid_sizes runs once during set-up; nothing
// changes them afterwards. Read them through grid_sizes().

#include <cstdint>

#include "numerics/grid.hpp"

struct grid_size_set {
  // Simulation grid.
  std::int64_t nx = 0;
  std::int64_t ny = 0;
  std::int64_t nxh = 0;
  std::int64_t nyh = 0;
  std::int64_t n = 0;
  int ndim = 0;
  std::int64_t neqn = 0;           // 2 nx ny: length of every integrator's state (eta, then psi)
  std::int64_t neqn_spectral = 0;  // 4 nxh ny: real values in two half spectra
  bool nx_even = false;
  bool ny_even = false;
  // Extended grid.
  std::int64_t nx_ext = 0;
  std::int64_t ny_ext = 0;
  std::int64_t nxh_ext = 0;
  std::int64_t n_ext = 0;
  bool nx_even_ext = false;
};

const grid_size_set& grid_sizes();

// Copies the sizes of both grids (simulation grid first).
void set_grid_sizes(const grid& sim, const grid& ext);
