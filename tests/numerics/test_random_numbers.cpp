#include "numerics/random_numbers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

#include "testing/run_error_checks.hpp"

namespace {

// The check value Knuth publishes with the generator: after seeding with
// 310952, 2009 blocks of 1009 values (or 1009 blocks of 2009) leave the
// state's first value at 0.36410514377569680455.
TEST(RandomNumbers, PublishedCheckValue) {
  for (auto [blocks, length] : {std::pair{2009, 1009}, std::pair{1009, 2009}}) {
    random_start(310952);
    std::vector<double> a(static_cast<std::size_t>(length));
    for (int m = 0; m < blocks; ++m) random_array(a);
    EXPECT_EQ(random_state_first(), 0.36410514377569680455) << blocks << " x " << length;
  }
}

// Until random_init has seeded the generator its buffer holds no block: a
// draw, directly or through a fill, raises an error stop instead of reading
// outside the buffer, and so does one after random_start alone (the state
// seeded, the buffer not). The generator is process-wide: each draw runs in
// a freshly started process, in which it is unseeded whatever ran before,
// and the child ends with status 0 only when the draw raised exactly that
// error stop (else it prints what it raised).
void expect_unseeded_stop(const std::function<void()>& draw) {
  EXPECT_EXIT(
      {
        const auto raised = testing_support::report_of(draw);
        if (raised != testing_support::listing_stop({" Random numbers drawn before random_init."})) {
          std::cerr << ::testing::PrintToString(raised) << std::endl;
          std::_Exit(1);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RandomNumbersDeathTest, DrawBeforeSeedingStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  expect_unseeded_stop([] { random_uniform(); });
  expect_unseeded_stop([] {
    std::vector<double> a(6);
    random_fill_2d(a, 2, 3);
  });
  expect_unseeded_stop([] {
    random_start(5);
    random_uniform();
  });
}

TEST(RandomNumbers, FirstDrawsOfSeedOne) {
  random_init(1);
  for (double want : {0.3612452221240936, 0.1187121881862836, 0.22578746054141496, 0.39351611105814177,
                      0.03428705599790938, 0.014158504446650788})
    EXPECT_EQ(random_uniform(), want);
}

// Each block of 200 generated values yields 199 draws: draw 200 is the
// first value of the next block.
TEST(RandomNumbers, BlocksOf200GiveDraws199) {
  random_start(12345);
  std::vector<double> b1(200), b2(200);
  random_array(b1);
  random_array(b2);
  random_init(12345);
  for (int k = 0; k < 199; ++k) ASSERT_EQ(random_uniform(), b1[static_cast<std::size_t>(k)]) << k;
  for (int k = 0; k < 199; ++k) ASSERT_EQ(random_uniform(), b2[static_cast<std::size_t>(k)]) << k;
}

TEST(RandomNumbers, OnlyTheLow30BitsOfTheSeedCount) {
  const auto first_draws = [](std::int32_t seed) {
    random_init(seed);
    std::vector<double> v(300);
    for (double& x : v) x = random_uniform();
    return v;
  };
  EXPECT_EQ(first_draws(7), first_draws(7 + (1 << 30)));
  EXPECT_NE(first_draws(7), first_draws(8));
  random_start(-1);
  const double a = random_state_first();
  random_start((1 << 30) - 1);
  EXPECT_EQ(random_state_first(), a);
}

TEST(RandomNumbers, FillsFollowTheDrawOrder) {
  random_init(3);
  std::vector<double> draws(6);
  for (double& d : draws) d = random_uniform();
  // A(p, q) with p = 2, q = 3, first index fastest: the second index is inner.
  random_init(3);
  std::vector<double> a(6);
  random_fill_2d(a, 2, 3);
  EXPECT_EQ(a, (std::vector<double>{draws[0], draws[3], draws[1], draws[4], draws[2], draws[5]}));
  random_init(3);
  std::vector<double> b(6, -1.0);
  random_fill_1d(b, 2);
  EXPECT_EQ(b, (std::vector<double>{draws[0], -1.0, draws[1], -1.0, draws[2], -1.0}));
  std::vector<double> none;
  random_fill_2d(none, 0, 4);  // draws nothing
  EXPECT_EQ(random_uniform(), draws[3]);
}

TEST(RandomNumbers, DrawsLieInTheUnitInterval) {
  for (std::int32_t seed : {0, -5, 1, 2147483647}) {  // 0 and below: clock seeds
    random_init(seed);
    double lo = 1.0, hi = 0.0, sum = 0.0;
    for (int k = 0; k < 20000; ++k) {
      const double x = random_uniform();
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      sum += x;
    }
    EXPECT_GE(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);  // about five standard deviations of the mean
  }
}

TEST(RandomNumbers, MisuseRaisesAnErrorStop) {
  std::vector<double> small(99), six(6);
  EXPECT_ERROR_STOP(random_array(small), " random_array: a block needs at least 100 values, got 99.");
  EXPECT_ERROR_STOP(random_fill_2d(six, 2, 2), " random_fill_2d: the array has 6 values, not 2 x 2.");
}

}  // namespace
