#include "numerics/fft_any_length.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/fft_fixtures.hpp"
#include "testing/run_error_checks.hpp"

namespace {

using namespace fft_fixture;

// The transforms of any length agree with the defining sum, return the
// mean for n = 1 and a real Nyquist coefficient for even n, invert each
// other, and leave their arguments alone.
TEST(FftAnyLength, MatchesTheDiscreteFourierSum) {
  for (std::int64_t n : {1, 2, 7, 8, 30}) {
    SCOPED_TRACE(n);
    const auto x = random_field(n, static_cast<unsigned>(n));
    const auto c = fft_r2c_1d_any(x);
    ASSERT_EQ(c.size(), static_cast<std::size_t>(n / 2 + 1));
    for (std::int64_t p = 0; p <= n / 2; ++p) {
      complex sum = 0.0;
      for (std::int64_t i = 0; i < n; ++i)
        sum += x[static_cast<std::size_t>(i)] * std::polar(1.0, -two_pi * static_cast<double>(p * i) / n);
      EXPECT_LT(std::abs(c[static_cast<std::size_t>(p)] - sum / static_cast<double>(n)), 1e-15) << p;
    }
    if (n == 1) {
      EXPECT_EQ(c[0], x[0]);
    }
    if (n % 2 == 0) {
      EXPECT_EQ(c.back().imag(), 0.0);
    }
    const auto c_copy = c;
    const auto back = fft_c2r_1d_any(n, c);
    EXPECT_EQ(c, c_copy);
    EXPECT_LT(max_abs_diff(back, x), 1e-14);
  }
}

// An empty sequence and a coefficient count that does not fit the length
// raise an error stop whose one line names the transform.
TEST(FftAnyLength, UnusableArgumentsRaiseAnErrorStopWithAMessage) {
  EXPECT_ERROR_STOP(fft_r2c_1d_any(std::vector<double>{}), " fft_r2c_1d_any: illegal length 0.");
  EXPECT_ERROR_STOP(fft_c2r_1d_any(6, std::vector<complex>(3)), " fft_c2r_1d_any: argument has 3 values, expected 4.");
}

}  // namespace
