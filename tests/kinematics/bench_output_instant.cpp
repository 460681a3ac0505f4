// Cost of one spatial-output instant of a HOSM run against the bare FFTW
// transforms it needs, measured in the same run: the kinematics brought to
// the model's time, then the four half spectra of a wave-data step with the
// four arrays (the model's elevation and its rate, the potential at z = 0
// and its rate), as the output step asks for them. The "ratio" counter is
// the instant's time over the time of those transforms executed directly on
// FFTW plans of the same sizes (the goal is at most 1.5). The model is
// stepped on between instants, outside the timing, so that its own spectra
// are computed afresh as in a run.
//
//   build/tests/bench_output_instant [--benchmark_filter=...] [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "hosm/wave_model_hosm.hpp"
#include "kinematics/kinematics_hosm_accurate.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"
#include "testing/bare_transforms.hpp"

namespace {

using testing_support::bare_plans;
using testing_support::run_bare;
using testing_support::transform_count;

// The transforms of one instant at order M with N sub-steps of the vertical
// transfer (e = extended grid, s = simulation grid):
//  - one potential_at_level: max(N, 1) transfers, each M - 1 forward and
//    M (M - 1)/2 backward e-transforms and one dealiasing (one of each),
//    then the restriction to the grid (one forward e, one backward s);
//  - phi at z = 0: the surface potential's padded spectrum (forward s), its
//    field on the extended grid (backward e), eta there (forward s, backward
//    e) and one potential_at_level;
//  - phi_t at z = 0: psi_t on the extended grid (forward s, backward e);
//    for M >= 2 the modal potentials of order M - 1 (M - 2 forward and
//    (M - 1) M / 2 backward e), eta_t on the extended grid (forward s,
//    backward e) and the dealiasing of the surface value (one of each); one
//    potential_at_level;
//  - the half spectra of phi and phi_t (forward s each) and the model's
//    spectra of eta and eta_t (forward s each).
// With M = 3 and N = 20: 124 forward and 168 backward e-transforms, 8
// forward and 2 backward s-transforms.
transform_count count_for(long M, long N) {
  const long steps = std::max(N, 1L);
  const long level_forward = steps * M + 1;                   // a step: recursion and dealiasing; restriction
  const long level_backward = steps * (M * (M - 1) / 2 + 1);  // a step: recursion and dealiasing
  transform_count c{.backward_ext = 2 * level_backward + 3,
                    .forward_ext = 2 * level_forward,
                    .backward_sim = 2,
                    .forward_sim = 7};
  if (M >= 2) {
    c.forward_ext += (M - 2) + 1;
    c.backward_ext += (M - 1) * M / 2 + 2;
    c.forward_sim += 1;
  }
  return c;
}

void instant_against_fft(benchmark::State& state) {
  const int ndim = int(state.range(0));
  const long nx = state.range(1);
  const int M = int(state.range(2));
  const int nstep = int(state.range(3));
  const long ny = ndim == 2 ? nx : 1;
  const double kmax = 0.5 * double(nx) * 0.01, depth = 35.0;
  const grid sim(nx, ny, kmax, kmax, 1, 1, 9.81, depth);
  const grid ext(nx, ny, kmax, kmax, M, ndim == 2 ? M : 1, 9.81, depth);
  fft_layer layer(sim.nx, sim.ny, ext.nx, ext.ny);

  // A random sea of moderate slope in the lower half of the spectrum.
  std::mt19937 rng(1);
  std::normal_distribution<double> normal;
  std::vector<complex> etah(std::size_t(sim.nxh * sim.ny)), psih(etah.size());
  const std::vector<double> k = sim.get_k(), omega = sim.get_omega();
  for (std::size_t i = 1; i < etah.size(); ++i)
    if (k[i] < 0.5 * kmax) {
      const double a = 0.02 / k[i] / std::sqrt(double(etah.size()));
      etah[i] = {a * normal(rng), a * normal(rng)};
      psih[i] = etah[i] * complex(0.0, -9.81 / omega[i]);
    }
  const std::vector<double> eta = layer.backward(etah), psi = layer.backward(psih);
  wave_model_hosm model(sim, ext, layer, M, eta, psi, "ode113", 1e-8, 1e-6, 0.1, 0, false, 0, std::nullopt, {});
  kinematics_hosm_accurate kin(sim, ext, model, M, nstep, layer);

  // The instant and the bare transforms alternate, so that load from
  // elsewhere on the machine weighs on both alike. One instant before the
  // timing brings in the memory that every later one reuses, as in a run.
  bare_plans pe(ext.nx, ext.ny), ps(sim.nx, sim.ny);
  const transform_count c = count_for(M, nstep);
  kin.update(model.t());
  benchmark::DoNotOptimize(kin.get_psih(0.0).data());
  benchmark::DoNotOptimize(kin.get_psih_t(0.0).data());
  using clock = std::chrono::steady_clock;
  double instant_seconds = 0.0, bare_seconds = 0.0;
  double t = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    t += 0.1;
    model.step(t);
    state.ResumeTiming();
    const auto t0 = clock::now();
    kin.update(model.t());
    const auto& e = model.get_etah();
    const auto& et = model.get_etah_t();
    const auto& p = kin.get_psih(0.0);
    const auto& pt = kin.get_psih_t(0.0);
    benchmark::DoNotOptimize(e.data());
    benchmark::DoNotOptimize(et.data());
    benchmark::DoNotOptimize(p.data());
    benchmark::DoNotOptimize(pt.data());
    const auto t1 = clock::now();
    run_bare(c, pe, ps);
    const auto t2 = clock::now();
    instant_seconds += std::chrono::duration<double>(t1 - t0).count();
    bare_seconds += std::chrono::duration<double>(t2 - t1).count();
  }

  state.counters["instant_ms"] = 1e3 * instant_seconds / double(state.iterations());
  state.counters["bare_fft_ms"] = 1e3 * bare_seconds / double(state.iterations());
  state.counters["ext_transforms"] = double(c.forward_ext + c.backward_ext);
  state.counters["ratio"] = instant_seconds / bare_seconds;
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

// (ndim, nx, M, H2_NSTEP): 2-D 256 x 256 and 1-D 4096 points at order 3
// with the default 20 sub-steps. Several repetitions give the fastest and
// the median run of each.
BENCHMARK(instant_against_fft)
    ->Args({2, 256, 3, 20})
    ->Args({1, 4096, 3, 20})
    ->MinTime(3.0)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
