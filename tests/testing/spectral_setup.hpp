#pragma once
// Test support: a simulation grid and an extended grid over the same domain,
// with the random numbers seeded and an FFT layer for them.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"
#include "numerics/random_numbers.hpp"

namespace testing_support {

struct spectral_setup {
  static constexpr double pi = 3.141592653589793;

  grid sim;
  grid ext;
  // Transforms change the layer's work arrays, not the set-up.
  mutable fft_layer layer;

  // nx by ny points over lx by ly metres (ny = 1: one dimension); fx and fy
  // pad the extended grid along x and y.
  spectral_setup(std::int64_t nx, std::int64_t ny, double lx, double ly, double h, std::int64_t fx = 1,
                 double g = 9.81, std::int64_t fy = 1)
      : sim(nx, ny, static_cast<double>(nx) * pi / lx, ny > 1 ? static_cast<double>(ny) * pi / ly : 0.0, 1, 1, g, h),
        ext(nx, ny, static_cast<double>(nx) * pi / lx, ny > 1 ? static_cast<double>(ny) * pi / ly : 0.0, fx, fy, g, h),
        layer(sim.nx, sim.ny, ext.nx, ext.ny) {
    // The initial conditions draw their random phases when they are made;
    // tests that need given draws seed again. 1 is the default RAND_SEED.
    random_init(1);
  }

  // The layer of the two grids.
  fft_layer& fft() const { return layer; }

  std::size_t full() const { return static_cast<std::size_t>(sim.nx * sim.ny); }
  std::size_t half() const { return static_cast<std::size_t>(sim.nxh * sim.ny); }
  // Full-plane index of the bin with signed wavenumber indices (mx, my),
  // negative ones counted from the end as in FFT order.
  std::size_t full_bin(std::int64_t mx, std::int64_t my) const {
    const std::int64_t i = mx >= 0 ? mx : sim.nx + mx;
    const std::int64_t j = my >= 0 ? my : sim.ny + my;
    return static_cast<std::size_t>(i + sim.nx * j);
  }
};

}  // namespace testing_support
