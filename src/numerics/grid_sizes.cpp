/*
 * Keeps one file-local record that set_grid_sizes fills from both grids and grid_sizes hands out
 * by reference, so a reference taken before set-up shows the new sizes afterwards.
 */
#include "numerics/grid_sizes.hpp"

namespace {
grid_size_set sizes;
}  // namespace

const grid_size_set& grid_sizes() { return sizes; }

void set_grid_sizes(const grid& sim, const grid& ext) {
  sizes.nx = sim.nx;
  sizes.ny = sim.ny;
  sizes.nxh = sim.nxh;
  sizes.nyh = sim.nyh;
  sizes.n = sim.n;
  sizes.ndim = sim.ndim;
  sizes.neqn = 2 * sim.nx * sim.ny;
  sizes.neqn_spectral = 4 * sim.nxh * sim.ny;
  sizes.nx_even = sim.nx_even;
  sizes.ny_even = sim.ny_even;
  sizes.nx_ext = ext.nx;
  sizes.ny_ext = ext.ny;
  sizes.nxh_ext = ext.nxh;
  sizes.n_ext = ext.n;
  sizes.nx_even_ext = ext.nx_even;
}
