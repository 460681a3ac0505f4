/*
 * Keeps the last 100 values of a lagged sequence in state and serves draws from a buffer.
 * random_init seeds state through random_start and marks the buffer used up; random_uniform
 * refills it through random_array, which also advances state. A direct random_array call moves the
 * same state on and so changes later refills.
 */
#include "numerics/random_numbers.hpp"

#include <array>
#include <cmath>
#include <string>

#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

constexpr int kk = 100;  // long lag
constexpr int ll = 37;   // short lag
constexpr int tt = 70;   // seeding rounds
constexpr int block = 200;

std::array<double, kk> state{};
std::array<double, block> buffer{};
// 1-based position of the next draw in buffer; 0 until random_init has
// seeded the generator (the buffer then holds no block to draw from).
int next_index = 0;

double frac(double x) { return x - std::trunc(x); }

}  // namespace

void random_array(std::span<double> a) {
  const std::size_t n = a.size();
  if (n < kk) {
    throw run_error(
        listing_free("random_array: a block needs at least 100 values, got", static_cast<long long>(n), "."));
  }
  for (std::size_t j = 0; j < kk; ++j) a[j] = state[j];
  for (std::size_t j = kk; j < n; ++j) a[j] = frac(a[j - kk] + a[j - ll]);
  for (std::size_t i = 0; i < ll; ++i) state[i] = frac(a[n + i - kk] + a[n + i - ll]);
  // From i = 37 on, a[n + i - ll] would lie past the end of a, so the short lag reads the new
  // state values set just before.
  for (std::size_t i = ll; i < kk; ++i) state[i] = frac(a[n + i - kk] + state[i - ll]);
}

void random_start(std::int32_t seed) {
  constexpr double ulp = 0x1p-52;
  std::array<double, 2 * kk - 1> u{};
  std::uint32_t s = static_cast<std::uint32_t>(seed) & 0x3FFFFFFFu;
  double ss = 2.0 * ulp * static_cast<double>(s + 2);
  for (int j = 0; j < kk; ++j) {
    u[j] = ss;
    ss = ss + ss;
    // The bit that passes 1.0 comes back as 2 ulp, so each value stays an even multiple of ulp.
    if (ss >= 1.0) ss = (ss - 1.0) + 2.0 * ulp;
  }
  u[1] = u[1] + ulp;
  // t falls only once s is 0: seed 5 takes 3 passes for its bits, then 69 more.
  for (int t = tt - 1; t > 0;) {
    // Runs downwards so that each u[j] is read before a spread value overwrites it.
    for (int j = kk - 1; j > 0; --j) {
      u[2 * j] = u[j];
      u[2 * j - 1] = 0.0;
    }
    // Downwards again: u[j - 63] can itself lie above index 99 and is then folded later, in its
    // own turn.
    for (int j = 2 * kk - 2; j >= kk; --j) {
      u[j - (kk - ll)] = frac(u[j - (kk - ll)] + u[j]);
      u[j - kk] = frac(u[j - kk] + u[j]);
    }
    if (s % 2 == 1) {
      for (int j = kk; j > 0; --j) u[j] = u[j - 1];
      u[0] = u[kk];
      u[ll] = frac(u[ll] + u[kk]);
    }
    if (s != 0)
      s /= 2;
    else
      --t;
  }
  for (int j = 0; j < ll; ++j) state[j + kk - ll] = u[j];
  for (int j = ll; j < kk; ++j) state[j - ll] = u[j];
  for (int j = 0; j < 10; ++j) random_array(u);
}

void random_init(std::int32_t seed) {
  if (seed < 1) {
    const io::date_time now = io::local_date_time();
    seed = (now.second + 1000) * now.millisecond + 100 * now.second + 10 * now.minute;
  }
  random_start(seed);
  next_index = block;
}

double random_uniform() {
  if (next_index == 0) {
    throw run_error(listing_free("Random numbers drawn before random_init."));
  }
  if (next_index > block - 1) {
    random_array(buffer);
    next_index = 1;
  }
  return buffer[static_cast<std::size_t>(next_index++ - 1)];
}

void random_fill_1d(std::span<double> a, std::size_t stride) {
  if (stride == 0) stride = 1;
  for (std::size_t i = 0; i < a.size(); i += stride) a[i] = random_uniform();
}

void random_fill_2d(std::span<double> a, std::int64_t p, std::int64_t q) {
  if (p < 0 || q < 0 || static_cast<std::int64_t>(a.size()) != p * q) {
    throw run_error(listing_free("random_fill_2d: the array has", static_cast<long long>(a.size()), " values, not",
                                 static_cast<long long>(p), " x", static_cast<long long>(q), "."));
  }
  // With p = 2 and q = 3 the draws land in a[0], a[2], a[4], a[1], a[3], a[5].
  for (std::int64_t i = 0; i < p; ++i)
    for (std::int64_t j = 0; j < q; ++j) a[static_cast<std::size_t>(i + j * p)] = random_uniform();
}

double random_state_first() { return state[0]; }
