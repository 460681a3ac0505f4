// Cost of keeping a wave-data file's step count true after every step.
//
// Each iteration appends one step of the size of a real run to two files,
// alternately: "buffered" only writes the step's bytes through its unit,
// "counted" also hands them to the system and rewrites the header's count
// in place (commit_steps), as the writers do. The counters give both times
// per step, the extra microseconds a step and their ratio. Steps are
// 1-D 64 points (1056 bytes), 1-D 4096 points, 2-D 64 x 64 and 2-D
// 256 x 256 (about 1 MB), four arrays each; the files are started again
// every 256 steps.
//
//   build/tests/bench_swd_step [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "output/swd_writer.hpp"

namespace {

constexpr std::size_t header_bytes = 2000;  // about the header of a run with its input text
constexpr std::size_t count_offset = 1000;

struct step_file {
  std::string name;
  std::int32_t unit = 0;
  std::int32_t steps = 0;

  void start() {
    if (unit != 0) close_byte_stream(unit, name);
    unit = open_byte_stream(name);
    io::write_bytes(unit, std::vector<std::byte>(header_bytes));
    steps = 0;
  }
};

void bench_step(benchmark::State& state) {
  const std::size_t values_per_array = std::size_t(state.range(0));
  const std::vector<std::byte> step(4 * values_per_array * 8, std::byte{0x5a});
  step_file buffered{"bench_buffered.swd"}, counted{"bench_counted.swd"};
  buffered.start();
  counted.start();
  using clock = std::chrono::steady_clock;
  double buffered_seconds = 0.0, counted_seconds = 0.0;
  for (auto _ : state) {
    if (buffered.steps == 256) {
      state.PauseTiming();
      buffered.start();
      counted.start();
      state.ResumeTiming();
    }
    const auto t0 = clock::now();
    io::write_bytes(buffered.unit, step);
    ++buffered.steps;
    const auto t1 = clock::now();
    io::write_bytes(counted.unit, step);
    commit_steps(counted.unit, count_offset, ++counted.steps);
    const auto t2 = clock::now();
    buffered_seconds += std::chrono::duration<double>(t1 - t0).count();
    counted_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  close_byte_stream(buffered.unit, buffered.name);
  close_byte_stream(counted.unit, counted.name);
  std::filesystem::remove(buffered.name);
  std::filesystem::remove(counted.name);
  const double n = double(state.iterations());
  state.counters["buffered_us"] = 1e6 * buffered_seconds / n;
  state.counters["counted_us"] = 1e6 * counted_seconds / n;
  state.counters["extra_us"] = 1e6 * (counted_seconds - buffered_seconds) / n;
  state.counters["ratio"] = counted_seconds / buffered_seconds;
}

// Values of one array: nx/2 + 1 in 1-D, (nx/2 + 1)(2 ny/2 + 1) in 2-D.
BENCHMARK(bench_step)->Arg(33)->Arg(2049)->Arg(33 * 65)->Arg(129 * 257);

}  // namespace

BENCHMARK_MAIN();
