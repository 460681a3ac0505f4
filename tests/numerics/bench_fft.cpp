// Cost of the FFT layer against bare FFTW on the same sizes, in one run.
//
// For the extended grid of a 1-D run (4096 points) and of a 2-D run
// (512 x 512), each case is timed twice: "raw" executes FFTW plans made
// with the same calls and flags as the layer's on fftw_malloc arrays;
// "layer" calls the layer's allocation-free form on ordinary vectors. The
// composites are set against the bare executions they contain. After the
// usual table a summary prints layer time over raw time per case (fastest
// of the repetitions, five by default); the goal
// for the extended-grid forward and backward transforms is at most 1.15.
//
//   build/tests/bench_fft [--benchmark_filter=...] [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_main.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/fftw_handles.hpp"

namespace {

// Bare r2c and c2r plans of one grid, made as the layer makes its own.
struct bare_grid {
  std::int64_t nx, ny;
  fftw_array<double> real;
  fftw_array<fftw_complex> half;
  fftw_plan_owner forward, backward;
  bare_grid(std::int64_t nx_in, std::int64_t ny_in)
      : nx(nx_in), ny(ny_in), real(std::size_t(nx * ny)), half(std::size_t((nx / 2 + 1) * ny)) {
    const int n = int(nx), m = int(ny);
    if (ny > 1) {
      forward.reset(fftw_plan_dft_r2c_2d(m, n, real.data(), half.data(), FFTW_ESTIMATE));
      backward.reset(fftw_plan_dft_c2r_2d(m, n, half.data(), real.data(), FFTW_ESTIMATE));
    } else {
      forward.reset(fftw_plan_dft_r2c_1d(n, real.data(), half.data(), FFTW_ESTIMATE));
      backward.reset(fftw_plan_dft_c2r_1d(n, half.data(), real.data(), FFTW_ESTIMATE));
    }
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::size_t i = 0; i < real.size(); ++i) real[i] = u(gen);
    fftw_execute(forward.get());
  }
};

struct case_data {
  fft_layer layer;
  bare_grid sim, ext;
  std::vector<double> f, f_ext, out, out_ext;
  std::vector<complex> F, F_ext;
  case_data(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext)
      : layer(nx, ny, nx_ext, ny_ext), sim(nx, ny), ext(nx_ext, ny_ext) {
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    f.resize(std::size_t(nx * ny));
    f_ext.resize(std::size_t(nx_ext * ny_ext));
    for (double& v : f) v = u(gen);
    for (double& v : f_ext) v = u(gen);
    out.resize(f.size());
    out_ext.resize(f_ext.size());
    F.resize(std::size_t((nx / 2 + 1) * ny));
    F_ext.resize(std::size_t((nx_ext / 2 + 1) * ny_ext));
    layer.forward(f, F);
    layer.forward_ext(f_ext, F_ext);
  }
};

struct size_case {
  const char* name;
  std::int64_t nx, ny, nx_ext, ny_ext;
};
const size_case sizes[] = {{"1d_4096", 2048, 1, 4096, 1}, {"2d_512x512", 256, 256, 512, 512}};

case_data& data_for(const size_case& s) {
  static std::map<std::string, std::unique_ptr<case_data>> cache;
  auto& d = cache[s.name];
  if (!d) d = std::make_unique<case_data>(s.nx, s.ny, s.nx_ext, s.ny_ext);
  return *d;
}

void exec(const fftw_plan_owner& p) { fftw_execute(p.get()); }

struct bench_pair {
  const char* operation;
  void (*raw)(case_data&);
  void (*layer)(case_data&);
  bool goal;  // one of the transforms held to the 1.15 goal
};

const bench_pair pairs[] = {
    {"forward_ext", [](case_data& d) { exec(d.ext.forward); },
     [](case_data& d) { d.layer.forward_ext(d.f_ext, d.F_ext); }, true},
    {"backward_ext", [](case_data& d) { exec(d.ext.backward); },
     [](case_data& d) { d.layer.backward_ext(d.F_ext, d.out_ext); }, true},
    {"forward", [](case_data& d) { exec(d.sim.forward); }, [](case_data& d) { d.layer.forward(d.f, d.F); }, false},
    {"backward", [](case_data& d) { exec(d.sim.backward); }, [](case_data& d) { d.layer.backward(d.F, d.out); },
     false},
    {"interpolate_to_ext", [](case_data& d) { exec(d.sim.forward); exec(d.ext.backward); },
     [](case_data& d) { d.layer.interpolate_to_ext(d.f, d.out_ext); }, false},
    {"restrict_to_grid", [](case_data& d) { exec(d.ext.forward); exec(d.sim.backward); },
     [](case_data& d) { d.layer.restrict_to_grid(d.f_ext, d.out); }, false},
    {"dealias_ext", [](case_data& d) { exec(d.ext.forward); exec(d.ext.backward); },
     [](case_data& d) { d.layer.dealias_ext(d.out_ext); }, false},
    {"backward_to_ext", [](case_data& d) { exec(d.ext.backward); },
     [](case_data& d) { d.layer.backward_to_ext(d.F, d.out_ext); }, false},
    {"forward_truncated", [](case_data& d) { exec(d.ext.forward); },
     [](case_data& d) { d.layer.forward_truncated(d.f_ext, d.F); }, false},
};

// Keeps the fastest repetition of every case (the least disturbed by other
// load on the machine), then prints the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        best_[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
        best_[name] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %12s %12s %8s\n", "layer / raw", "raw", "layer", "ratio");
    for (const auto& s : sizes)
      for (const auto& p : pairs) {
        const std::string base = std::string(p.operation) + "/" + s.name;
        const auto raw = best_.find(base + "/raw"), lay = best_.find(base + "/layer");
        if (raw == best_.end() || lay == best_.end()) continue;
        const double r = raw->second, l = lay->second;
        std::printf("%-40s %12.1f %12.1f %8.3f%s\n", base.c_str(), r, l, l / r,
                    p.goal ? (l / r <= 1.15 ? "  (goal 1.15: met)" : "  (goal 1.15: MISSED)") : "");
      }
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  // The program runs with denormals flushed; so do the timings (the raw
  // backward transforms keep working on their own overwritten input).
  _mm_setcsr(_mm_getcsr() | 0x8040);
  for (const auto& s : sizes)
    for (const auto& p : pairs) {
      const std::string base = std::string(p.operation) + "/" + s.name;
      for (bool raw : {true, false}) {
        benchmark::RegisterBenchmark((base + (raw ? "/raw" : "/layer")).c_str(),
                                     [&s, &p, raw](benchmark::State& st) {
                                       auto& d = data_for(s);
                                       const auto run = raw ? p.raw : p.layer;
                                       for (auto _ : st) {
                                         run(d);
                                         benchmark::ClobberMemory();
                                       }
                                     })
            ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
      }
    }
  ratio_reporter reporter;
  return run_benchmarks(argc, argv, reporter);
}
