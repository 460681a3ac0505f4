#pragma once
// Benchmark support: the bare FFTW transforms that a component's call needs,
// executed directly on plans of the same sizes, as the reference its time is
// set against (a benchmark times the call and these alternately).

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "numerics/fftw_handles.hpp"

namespace testing_support {

// The transforms of one call: backward and forward on the extended grid and
// on the simulation grid.
struct transform_count {
  long backward_ext, forward_ext, backward_sim, forward_sim;
};

// Bare FFTW r2c and c2r of one grid on aligned arrays.
struct bare_plans {
  fftw_array<double> real;
  fftw_array<fftw_complex> half, scratch;
  fftw_plan_owner forward, backward;
  std::size_t nh;
  bare_plans(long nx, long ny)
      : real(std::size_t(nx * ny)),
        half(std::size_t((nx / 2 + 1) * ny)),
        scratch(std::size_t((nx / 2 + 1) * ny)),
        nh(std::size_t((nx / 2 + 1) * ny)) {
    for (std::size_t i = 0; i < real.size(); ++i) real[i] = std::sin(0.1 * double(i));
    if (ny > 1) {
      forward.reset(fftw_plan_dft_r2c_2d(int(ny), int(nx), real.data(), half.data(), FFTW_ESTIMATE));
      backward.reset(fftw_plan_dft_c2r_2d(int(ny), int(nx), scratch.data(), real.data(), FFTW_ESTIMATE));
    } else {
      forward.reset(fftw_plan_dft_r2c_1d(int(nx), real.data(), half.data(), FFTW_ESTIMATE));
      backward.reset(fftw_plan_dft_c2r_1d(int(nx), scratch.data(), real.data(), FFTW_ESTIMATE));
    }
    fftw_execute(forward.get());
  }
  void run_forward() { fftw_execute(forward.get()); }
  void run_backward() {
    // c2r overwrites its input: start each from the same spectrum.
    std::memcpy(scratch.data(), half.data(), nh * sizeof(fftw_complex));
    fftw_execute(backward.get());
  }
};

// The counted transforms on the plans of the extended and simulation grids.
inline void run_bare(const transform_count& c, bare_plans& ext, bare_plans& sim) {
  for (long i = 0; i < c.backward_ext; ++i) ext.run_backward();
  for (long i = 0; i < c.forward_ext; ++i) ext.run_forward();
  for (long i = 0; i < c.backward_sim; ++i) sim.run_backward();
  for (long i = 0; i < c.forward_sim; ++i) sim.run_forward();
  benchmark::DoNotOptimize(ext.real.data());
  benchmark::DoNotOptimize(sim.half.data());
}

}  // namespace testing_support
