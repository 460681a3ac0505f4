#pragma once
// The FFT layer of a run, planned with the run directory's FFTW wisdom.
//
// plan_fft_layer imports the wisdom file "my_wisdom.dat" (an "Info:" line
// on unit 6 when there is none), makes the layer's plans and exports the
// wisdom again, replacing the file in one rename. Wisdom of a measured
// planning in the file serves the estimate-mode plans and is written back
// with them (scripts/make_wisdom.sh makes it). A file of that name that is
// not this library's wisdom (another FFTW version or configuration, or no
// wisdom at all) is left as it is.

#include <cstdint>

#include "numerics/fft_layer.hpp"

fft_layer plan_fft_layer(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext);
// Result of the latest wisdom import or export (0: failed).
int fft_wisdom_status();
