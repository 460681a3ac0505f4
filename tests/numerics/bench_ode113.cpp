// The Adams integrator's own cost per right-hand-side evaluation.
//
// A bank of uncoupled linear oscillators, eta' = w psi and psi' = -w eta
// with frequencies spread over 0.2 .. 2.5 rad/s, laid out as a wave model
// holds its state ([eta; psi]), of the sizes of a 1-D run (2 x 4096) and of a
// 2-D run (2 x 256 x 256). Its right-hand side is one pass over the state,
// so the integrator's vector work (differences, predictor, corrector,
// weights and error norms) dominates. Each iteration is one integrate call
// over an output interval of 5 s on a solver that keeps running; "rhs" times
// the right-hand side alone on the same state in the same run.
//
// After the usual table a summary gives, per case, the integrate time per
// evaluation, the right-hand side's own time and their difference, the
// integrator's overhead per evaluation, in ns and in ns per state element
// (min and median of the repetitions, five by default).
//
//   build/tests/bench_ode113 [--benchmark_filter=...] [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_main.hpp"
#include "numerics/ode_solver_ode113.hpp"

namespace {

struct size_case {
  const char* name;
  std::int64_t n;  // state elements, 2 x grid points
};
const size_case sizes[] = {{"1d_2x4096", 2 * 4096}, {"2d_2x256x256", 2 * 256 * 256}};

// The program's default relative tolerance and a tight one, with its
// default absolute tolerance.
const double tolerances[] = {1e-3, 1e-8};
constexpr double abserr = 1e-14;
constexpr double output_interval = 5.0;

struct oscillators {
  std::vector<double> w;  // angular frequency of each pair
  long evaluations = 0;
  explicit oscillators(std::int64_t n) : w(static_cast<std::size_t>(n / 2)) {
    for (std::size_t l = 0; l < w.size(); ++l) w[l] = 0.2 + 2.3 * double(l) / double(w.size());
  }
  void operator()(std::span<const double> y, std::span<double> yp) {
    const std::size_t m = w.size();
    const double* eta = y.data();
    const double* psi = y.data() + m;
    for (std::size_t l = 0; l < m; ++l) {
      yp[l] = w[l] * psi[l];
      yp[m + l] = -w[l] * eta[l];
    }
    ++evaluations;
  }
};

struct case_data {
  std::unique_ptr<oscillators> osc;
  std::unique_ptr<ode_solver_ode113> solver;
  std::vector<double> y, yp;
  double t = 0.0;
  case_data(std::int64_t n, double relerr)
      : osc(std::make_unique<oscillators>(n)), y(static_cast<std::size_t>(n)), yp(static_cast<std::size_t>(n)) {
    oscillators* o = osc.get();
    solver = std::make_unique<ode_solver_ode113>(
        n, [o](double, std::span<const double> yv, std::span<double> ypv) { (*o)(yv, ypv); }, relerr, abserr);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> phase(0.0, 6.283185307179586);
    const std::size_t m = static_cast<std::size_t>(n / 2);
    for (std::size_t l = 0; l < m; ++l) {
      const double a = 0.5 + 0.5 * double(l % 7) / 7.0, ph = phase(gen);
      y[l] = a * std::cos(ph);
      y[m + l] = -a * std::sin(ph);
    }
    // Past the start phase before anything is timed.
    advance();
    advance();
  }
  void advance() {
    solver->integrate(y, yp, t, t + output_interval);
    if (solver->iflag() != 2) std::fprintf(stderr, "integrate ended with %d\n", solver->iflag());
  }
};

std::string case_name(const size_case& s, double tol) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s/relerr_%.0e", s.name, tol);
  return buf;
}

case_data& data_for(const size_case& s, double tol) {
  static std::map<std::string, std::unique_ptr<case_data>> cache;
  auto& d = cache[case_name(s, tol)];
  if (!d) d = std::make_unique<case_data>(s.n, tol);
  return *d;
}

// Collects per repetition the time per evaluation (integrate) and per call
// (rhs), then prints min and median of both and of their difference.
class overhead_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name;
      double per = r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);  // ns
      const auto ev = r.counters.find("evals");
      if (ev != r.counters.end()) per /= double(ev->second);
      times_[name].push_back(per);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nper evaluation, ns (min / median of the repetitions)\n");
    std::printf("%-28s %19s %19s %19s %15s\n", "case", "integrate", "rhs", "overhead", "per element");
    for (const auto& s : sizes)
      for (double tol : tolerances) {
        const std::string base = case_name(s, tol);
        const auto in = times_.find("integrate/" + base), rh = times_.find("rhs/" + base);
        if (in == times_.end() || rh == times_.end()) continue;
        const double imin = min(in->second), imed = median(in->second);
        const double rmin = min(rh->second), rmed = median(rh->second);
        std::printf("%-28s %9.0f /%8.0f %9.0f /%8.0f %9.0f /%8.0f %7.3f /%6.3f\n", base.c_str(), imin, imed, rmin,
                    rmed, imin - rmin, imed - rmed, (imin - rmin) / double(s.n), (imed - rmed) / double(s.n));
      }
  }

 private:
  static double min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
  }
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // The program runs with denormals flushed; so do the timings.
  _mm_setcsr(_mm_getcsr() | 0x8040);
  for (const auto& s : sizes)
    for (double tol : tolerances) {
      const std::string base = case_name(s, tol);
      benchmark::RegisterBenchmark(("integrate/" + base).c_str(), [&s, tol](benchmark::State& st) {
        case_data& d = data_for(s, tol);
        const long before = d.osc->evaluations;
        for (auto _ : st) {
          d.advance();
          benchmark::ClobberMemory();
        }
        st.counters["evals"] =
            benchmark::Counter(double(d.osc->evaluations - before), benchmark::Counter::kAvgIterations);
      })->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("rhs/" + base).c_str(), [&s, tol](benchmark::State& st) {
        case_data& d = data_for(s, tol);
        for (auto _ : st) {
          (*d.osc)(d.y, d.yp);
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMicrosecond);
    }
  overhead_reporter reporter;
  return run_benchmarks(argc, argv, reporter);
}
