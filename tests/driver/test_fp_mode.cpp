#include "driver/fp_mode.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// The mode is process-wide, so it is switched on in a child process.
TEST(fp_mode, denormals_are_flushed_and_read_as_zero) {
  EXPECT_EXIT(
      {
        enable_denormal_flushing();
        volatile double smallest_normal = std::numeric_limits<double>::min();
        volatile double quarter = 0.25;
        const double result = smallest_normal * quarter;  // would be a denormal
        volatile double denormal = std::bit_cast<double>(std::uint64_t{1} << 40);
        volatile double scale = 0x1p60;
        const double operand = denormal * scale;  // exact 2^-974 unless read as zero
        std::exit(result == 0.0 && operand == 0.0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
