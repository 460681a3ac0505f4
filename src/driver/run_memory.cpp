#include "driver/run_memory.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "state/run_error.hpp"

namespace {

constexpr std::uint64_t real_bytes = sizeof(double);
constexpr std::uint64_t complex_bytes = 2 * sizeof(double);

std::uint64_t count(std::int64_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : 0; }

// The FFT layer's work arrays on one grid: a real field, a half spectrum
// and, in two dimensions, a spectrum along y.
std::uint64_t fft_work_arrays(const grid& g) {
  std::uint64_t bytes = real_bytes * count(g.nx) * count(g.ny) + complex_bytes * count(g.nxh) * count(g.ny);
  if (g.ny > 1) bytes += complex_bytes * count(g.nx) * count(g.nyh);
  return bytes;
}

// Instants of n equally spaced output times (one for n = 1, none below).
std::uint64_t instants(std::int32_t n) { return n >= 2 ? count(n) : (n == 1 ? 1 : 0); }

}  // namespace

std::uint64_t run_memory_lower_bound(const config_state& c, const grid& sim, const grid& ext) {
  const std::uint64_t points = count(sim.nx) * count(sim.ny);
  std::uint64_t bytes = fft_work_arrays(sim) + fft_work_arrays(ext);

  // The spatial and the time-series instants, and the merged list that
  // holds at least the longer of the two.
  const std::uint64_t n_sf = instants(c.SF_NOUT);
  const std::uint64_t n_ts = instants(c.TS_NOUT);
  bytes += real_bytes * (n_sf + n_ts + std::max(n_sf, n_ts));

  const std::uint64_t samples = count(c.TS_NOUT);
  if (any_equals(c.OUTPUT_TIMESERIES, "invariants")) bytes += 2 * real_bytes * samples;
  if (any_equals(c.OUTPUT_TIMESERIES, "stat")) bytes += 4 * real_bytes * samples;
  if (c.S_ETAC > 0.0 && c.S_TLAG > 0.0) bytes += (sizeof(double) + sizeof(std::int32_t)) * points;

  // While the model is built it holds the initial amplitudes or fields (two
  // reals or one complex value per point); the point series come after.
  const std::uint64_t initial_state = c.SOLVER == "Stokes" ? 0 : complex_bytes * points;
  const std::uint64_t point_count = std::max<std::uint64_t>(count(c.point_count), 1);
  std::uint64_t point_series = 0;
  if (any_equals(c.OUTPUT_TIMESERIES, "eta")) point_series += real_bytes * samples * point_count;
  if (any_equals(c.OUTPUT_TIMESERIES, "psi")) point_series += real_bytes * samples * point_count;
  return bytes + std::max(initial_state, point_series);
}

std::uint64_t usable_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  std::uint64_t usable = UINT64_MAX;
  if (pages > 0 && page_size > 0) usable = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    usable = std::min<std::uint64_t>(usable, limit.rlim_cur);
  return usable;
}

void require_memory_for_run(const grid& sim, const grid& ext) {
  if (run_memory_lower_bound(config(), sim, ext) > usable_memory_bytes()) throw not_enough_memory();
}

run_error not_enough_memory() {
  return run_error(
      {listing_free("Error: Not enough memory for this run."),
       listing_free("     A smaller grid, fewer output steps or fewer time-series instants or points need less.")});
}
