#pragma once
// Uniform random numbers in [0, 1) for the random phases and amplitudes of
// the initial sea states: Knuth's portable lagged-Fibonacci generator in
// floating point (TAOCP Vol. 2, 3.6), x(j) = (x(j-100) + x(j-37)) mod 1,
// seeded with TT = 70 and ten warm-up blocks.
//
// One process-wide state. random_init seeds it (a seed below 1 takes a seed
// from the clock); draws then come from blocks of 200 generated values, of
// which the first 199 are handed out. The fills give exactly the values of
// successive random_uniform calls.

#include <cstdint>
#include <span>

// Seeds the state and empties the draw buffer.
void random_init(std::int32_t seed);
// The next draw. A draw before random_init throws a run_error (an error stop).
double random_uniform();
// One draw per element, in index order; stride in elements.
void random_fill_1d(std::span<double> a, std::size_t stride = 1);
// a holds A(p, q) with the first index fastest (element (i, j) at i + j p).
// Draws go to A(0,0), A(0,1), ..., A(0,q-1), A(1,0), ...: second index inner.
void random_fill_2d(std::span<double> a, std::int64_t p, std::int64_t q);
// One block of the lagged sequence into a (at least 100 values), advancing
// the state.
void random_array(std::span<double> a);
// The seeding of random_init without emptying the draw buffer; only the low
// 30 bits of the seed count.
void random_start(std::int32_t seed);
// The first of the 100 state values (the generator's published check value).
double random_state_first();
