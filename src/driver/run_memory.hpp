#pragma once
// The memory a run cannot do without, checked before the set-up allocates
// it, so a run too large for the machine stops with the out-of-memory error
// instead of being killed by the system halfway through its set-up.
//
// run_memory_lower_bound adds up arrays that the set-up surely allocates
// and that are alive at the same time: the work arrays of the FFT layer on
// both grids, the instants of the output schedule, the series stores, the
// masks of the event monitor and the larger of two that come one after the
// other, the initial sea state handed to the wave model and the point
// series. The model's own arrays, the FFT plans and the program come on top,
// so a run whose bound exceeds the memory cannot fit (one below it still
// may not).

#include <cstdint>

#include "numerics/grid.hpp"
#include "state/config.hpp"
#include "state/run_error.hpp"

// In bytes, for the configuration c on the simulation grid sim and the
// extended grid ext.
std::uint64_t run_memory_lower_bound(const config_state& c, const grid& sim, const grid& ext);

// The memory the process may use: the physical memory, or the address-space
// limit (RLIMIT_AS) when one is set below it.
std::uint64_t usable_memory_bytes();

// Raises the out-of-memory error when the lower bound of the configured run
// exceeds the usable memory.
void require_memory_for_run(const grid& sim, const grid& ext);

// The out-of-memory error: "Error: Not enough memory for this run." with its
// hint, and the error stop.
run_error not_enough_memory();
