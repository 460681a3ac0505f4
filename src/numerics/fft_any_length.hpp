#pragma once
// Transforms of one real sequence of any length n >= 1, for series whose
// length no grid fixes (an elevation record). They need no FFT layer and
// leave no plan behind. r2c: n values -> n/2 + 1 coefficients divided by n;
// c2r: the unscaled inverse (c is not changed). An unusable length or
// argument throws a run_error.

#include <cstdint>
#include <span>
#include <vector>

#include "numerics/complex.hpp"

std::vector<complex> fft_r2c_1d_any(std::span<const double> x);
std::vector<double> fft_c2r_1d_any(std::int64_t n, std::span<const complex> c);
