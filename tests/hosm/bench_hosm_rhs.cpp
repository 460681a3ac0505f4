// Cost of one HOSM right-hand-side call, over constant depth and over a
// bathymetry, against the bare FFTW transforms it needs, measured in the
// same run: the "ratio" counter is rhs time over the
// time of those transforms executed directly on FFTW plans of the same sizes
// (the goal is at most 1.3 at M = 3, in 1-D on 4096 points and in 2-D on
// 256 x 256).
//
//   build/tests/bench_hosm_rhs [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "hosm/hosm_rhs.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"
#include "testing/bare_transforms.hpp"

namespace {

using testing_support::bare_plans;
using testing_support::run_bare;
using testing_support::transform_count;

// The transforms of one call: backward and forward on the extended grid,
// backward and forward on the simulation grid. The breaking models (deep
// water) add the Hilbert transform and its slope of the onset test, model 5
// the two second derivatives of its viscous terms.
transform_count count_for(int M, int ndim, int breaking) {
  long bext = long(M) * (M + 1) / 2 + 1 + 2L * ndim;  // recursion, eta, slopes
  const long fext = long(M - 1) + 2;                   // recursion, two restrictions
  if (breaking == 4) bext += 2;
  if (breaking == 5) bext += 4;
  return {bext, fext, 2, 2};
}

// Over a bathymetry (one dimension, MB = 2 for the first formulation): the
// recursion's derivative fields, the bottom modes of every order, the
// blended operator of the second formulation (five backward and four
// forward transforms each), and the restriction of W_1.
transform_count count_for_bed(int M, int formulation, int mb) {
  long b = 1 + 2, f = 3;  // eta on the extended grid, slopes; three restrictions
  for (int m = 1; m <= M; ++m) {
    const long odd = (m + 1) / 2, even = m / 2;
    if (formulation == 1)
      b += m + (m < M ? odd : 0);
    else {
      b += odd * 5 + even;
      f += odd * 4;
    }
  }
  f += M - 1;
  if (formulation == 1)
    for (int m = 1; m <= mb; ++m) {
      b += long(M) * ((m % 2) + (m - 1));
      f += M;
    }
  return {b, f, 2, 2};
}

// A smooth bed between 40 and 60 m over the extended grid's points, with
// what each formulation reads of it.
hosm_module_state bed_state(const grid& ext, int formulation) {
  hosm_module_state s = make_hosm_module_state(ext);
  s.hosm_vardepth = formulation;
  const std::vector<double> x = ext.get_x_vector(), k = ext.get_k();
  s.hosm_depth_ext.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    s.hosm_depth_ext[i] = 50.0 + 10.0 * std::cos(2.0 * M_PI * x[i] / (x.back() + ext.dx));
  s.hosm_h0 = 50.0;
  s.hosm_sech_kh.resize(k.size());
  for (std::size_t p = 0; p < k.size(); ++p) {
    s.hosm_tanh_kh[p] = std::tanh(k[p] * 50.0);
    s.hosm_sech_kh[p] = 1.0 / std::cosh(k[p] * 50.0);
  }
  const double depths[3] = {40.0, 50.0, 60.0};  // min, ref, max
  for (std::size_t j = 0; j < 3; ++j) {
    auto& over_k = s.hosm_vardepth2_coef[j];
    auto& factor = s.hosm_vardepth2_coef[j + 3];
    auto& weight = s.hosm_vardepth2_coef[j + 6];
    factor.resize(k.size());
    over_k.resize(k.size());
    for (std::size_t p = 0; p < k.size(); ++p) {
      factor[p] = std::tanh(k[p] * depths[j]);
      over_k[p] = p == 0 ? 1.0 : factor[p] / k[p];
    }
    weight.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      weight[i] = 1.0 / 3.0 + 0.1 * std::sin(2.0 * M_PI * (x[i] / (x.back() + ext.dx) + double(j) / 3.0));
  }
  return s;
}

void rhs_against_fft(benchmark::State& state) {
  const int ndim = int(state.range(0));
  const long nx = state.range(1);
  const int M = int(state.range(2));
  const int breaking = int(state.range(3));
  // Every crest that moves forward breaks: the most work the models can do.
  hosm_rhs_settings settings;
  settings.breaking = breaking;
  settings.breaking_terms = {0.0, 0.2, 0.02};
  settings.mb = 2;
  const int formulation = int(state.range(4));
  const long ny = ndim == 2 ? nx : 1;
  const double kmax = 0.5 * double(nx) * 0.01;
  const grid sim(nx, ny, kmax, kmax, 1, 1, 9.81, -1.0);
  const grid ext(nx, ny, kmax, kmax, M, ndim == 2 ? M : 1, 9.81, -1.0);
  fft_layer layer(sim.nx, sim.ny, ext.nx, ext.ny);
  hosm_rhs f(sim, ext, layer, formulation == 0 ? make_hosm_module_state(ext) : bed_state(ext, formulation), M,
             settings);

  // A random sea of moderate slope in the lower half of the spectrum.
  std::mt19937 rng(1);
  std::normal_distribution<double> normal;
  std::vector<complex> etah(std::size_t(sim.nxh * sim.ny)), psih(etah.size());
  const std::vector<double> k = sim.get_k();
  for (std::size_t i = 1; i < etah.size(); ++i)
    if (k[i] < 0.5 * kmax) {
      const double a = 0.02 / k[i] / std::sqrt(double(etah.size()));
      etah[i] = {a * normal(rng), a * normal(rng)};
      psih[i] = etah[i] * complex(0.0, -std::sqrt(9.81 / k[i]));
    }
  std::vector<double> eta(std::size_t(sim.n)), psi(eta.size()), eta_t(eta.size()), psi_t(eta.size());
  f.transforms().backward(etah, eta);
  f.transforms().backward(psih, psi);

  // The call and the bare transforms alternate, so that load from elsewhere
  // on the machine weighs on both alike; the benchmark's own time is the sum.
  bare_plans pe(ext.nx, ext.ny), ps(sim.nx, sim.ny);
  const transform_count c = formulation == 0 ? count_for(M, ndim, breaking) : count_for_bed(M, formulation, 2);
  using clock = std::chrono::steady_clock;
  double rhs_seconds = 0.0, bare_seconds = 0.0;
  double t = 0.0;
  for (auto _ : state) {
    t += 1e-3;  // later times, so that model 5 updates its state at every call
    const auto t0 = clock::now();
    f.rhs(t, eta, psi, eta_t, psi_t, M);
    benchmark::DoNotOptimize(eta_t.data());
    benchmark::DoNotOptimize(psi_t.data());
    const auto t1 = clock::now();
    run_bare(c, pe, ps);
    const auto t2 = clock::now();
    rhs_seconds += std::chrono::duration<double>(t1 - t0).count();
    bare_seconds += std::chrono::duration<double>(t2 - t1).count();
  }

  state.counters["rhs_us"] = 1e6 * rhs_seconds / double(state.iterations());
  state.counters["ext_transforms"] = double(c.backward_ext + c.forward_ext);
  state.counters["bare_fft_us"] = 1e6 * bare_seconds / double(state.iterations());
  state.counters["ratio"] = rhs_seconds / bare_seconds;
}

}  // namespace

// (ndim, nx, M, breaking, bed formulation): 1-D 4096 points and 2-D 256 x
// 256, orders 3 and 5; breaking models 4 and 5 in 1-D; 1-D 4096 points over
// a bed in each formulation, orders 3 and 5.
BENCHMARK(rhs_against_fft)
    ->Args({1, 4096, 3, 0, 0})
    ->Args({1, 4096, 5, 0, 0})
    ->Args({2, 256, 3, 0, 0})
    ->Args({2, 256, 5, 0, 0})
    ->Args({1, 4096, 3, 4, 0})
    ->Args({1, 4096, 3, 5, 0})
    ->Args({1, 4096, 1, 4, 0})
    ->Args({1, 4096, 3, 0, 1})
    ->Args({1, 4096, 5, 0, 1})
    ->Args({1, 4096, 3, 0, 2})
    ->Args({1, 4096, 5, 0, 2})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
