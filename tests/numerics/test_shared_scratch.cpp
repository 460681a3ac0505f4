// The scratch area that components on one FFT layer take turns with: who
// holds it, what growing and releasing do to the claims, and the layout of
// arrays in it.

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>

#include "numerics/fft_layer.hpp"
#include "numerics/shared_scratch.hpp"

TEST(SharedScratch, ClaimsTellWhetherTheUserHeldTheAreaLast) {
  shared_scratch area;
  const shared_scratch::user a = shared_scratch::new_user(), b = shared_scratch::new_user();
  area.reserve(1000);
  EXPECT_FALSE(area.claim(a));  // nobody held it
  EXPECT_TRUE(area.claim(a));
  EXPECT_TRUE(area.held_by(a));
  EXPECT_FALSE(area.claim(b));  // b takes it over
  EXPECT_FALSE(area.held_by(a));
  EXPECT_FALSE(area.claim(a));  // and a must lay its arrays out again
  EXPECT_TRUE(area.claim(a));

  // Growing moves the area: no claim survives it; a request that fits
  // changes nothing.
  std::byte* before = area.data();
  area.reserve(500);
  EXPECT_EQ(area.data(), before);
  EXPECT_TRUE(area.claim(a));
  area.reserve(100000);
  EXPECT_GE(area.size(), 100000u);
  EXPECT_FALSE(area.held_by(a));
  EXPECT_FALSE(area.claim(a));

  // Dropping the claim makes the holder lay its arrays out again too.
  area.drop_claim();
  EXPECT_FALSE(area.held_by(a));
  EXPECT_FALSE(area.claim(a));
}

TEST(SharedScratch, EveryUserNumberIsNew) {
  // An object made where a gone one was gets another number, so it never
  // finds the area "held" with the old object's arrays in it.
  const shared_scratch::user first = shared_scratch::new_user();
  const shared_scratch::user second = shared_scratch::new_user();
  EXPECT_NE(first, 0u);
  EXPECT_GT(second, first);
  shared_scratch area;
  area.reserve(64);
  EXPECT_FALSE(area.held_by(first));
  EXPECT_FALSE(area.claim(second));
}

TEST(SharedScratch, LayoutAlignsEveryArrayAndSizesWhatItPlaces) {
  using complex = std::complex<double>;
  scratch_layout sizing;
  sizing.take<double>(3);
  sizing.take<complex>(5);
  sizing.take<double>(0);
  sizing.take<double>(7);
  // 3 doubles, then 80 bytes from offset 64, then 56 bytes from 192.
  EXPECT_EQ(sizing.size(), 192u + 56u);

  shared_scratch area;
  area.reserve(sizing.size());
  scratch_layout place(area.data());
  const auto x = place.take<double>(3);
  const auto y = place.take<complex>(5);
  place.take<double>(0);
  const auto z = place.take<double>(7);
  EXPECT_EQ(place.size(), sizing.size());
  for (const void* p : {static_cast<const void*>(x.data()), static_cast<const void*>(y.data()),
                        static_cast<const void*>(z.data())})
    EXPECT_EQ((reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(area.data())) % 64, 0u);
  EXPECT_EQ(y.size(), 5u);
  EXPECT_LE(reinterpret_cast<std::byte*>(z.data() + z.size()), area.data() + area.size());
}

TEST(SharedScratch, EachLayerHasItsOwnArea) {
  fft_layer one(16, 1, 32, 1), two(16, 1, 32, 1);
  one.scratch().reserve(64);
  two.scratch().reserve(64);
  const shared_scratch::user user = shared_scratch::new_user();
  EXPECT_FALSE(one.scratch().claim(user));
  EXPECT_FALSE(two.scratch().claim(user));
  EXPECT_NE(one.scratch().data(), two.scratch().data());
}
