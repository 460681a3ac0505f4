// The work area under the shared scratch and the FFT layer's buffers: zeroed
// memory of the size asked for, aligned for the transforms, and, for areas of
// a huge page or more, starting on a huge-page boundary with the whole huge
// pages advised to the kernel.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "numerics/complex.hpp"
#include "numerics/page_area.hpp"

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;

// The VmFlags line of the mapping of /proc/self/smaps that holds address p
// ("" when none holds it).
std::string vm_flags_at(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
      inside = lo <= a && a < hi;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return "";
}

TEST(PageArea, GivesZeroedAlignedMemoryOfTheSizeAskedFor) {
  for (std::size_t bytes : {std::size_t(1), std::size_t(4095), std::size_t(4096), huge_page - 8, huge_page,
                            huge_page + 1, 5 * huge_page + 3}) {
    SCOPED_TRACE(bytes);
    page_area area(bytes);
    ASSERT_NE(area.data(), nullptr);
    EXPECT_EQ(area.size(), bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area.data()) % 64, 0u);
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonzero += area.data()[i] != std::byte{0};
    EXPECT_EQ(nonzero, 0u);
    area.data()[bytes - 1] = std::byte{7};  // writable to its last byte
    EXPECT_EQ(area.data()[bytes - 1], std::byte{7});
  }
  EXPECT_EQ(page_area(0).data(), nullptr);
}

TEST(PageArea, LargeAreasStartOnAHugePageAndAdviseTheirWholeHugePages) {
  if (!page_area::mapped_from_system()) GTEST_SKIP() << "areas come from the heap in this build";
  page_area area(3 * huge_page + 4096);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area.data()) % huge_page, 0u);
  // The kernel shows the advice as the flag "hg" of the mapping, whether or
  // not it has huge pages free; the partly used block at the end has none.
  const std::string whole = vm_flags_at(area.data() + huge_page);
  ASSERT_FALSE(whole.empty());
  EXPECT_NE(whole.find(" hg"), std::string::npos) << whole;
  const std::string tail = vm_flags_at(area.data() + 3 * huge_page);
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.find(" hg"), std::string::npos) << tail;
}

TEST(PageArea, MovesHandTheMemoryOver) {
  page_area a(10000);
  a.data()[9999] = std::byte{3};
  std::byte* p = a.data();
  page_area b(std::move(a));
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(b.data(), p);
  EXPECT_EQ(b.data()[9999], std::byte{3});
  page_area c(100);
  c = std::move(b);
  EXPECT_EQ(c.data(), p);
  EXPECT_EQ(c.size(), 10000u);

  page_array<complex> spectrum(1000);
  EXPECT_EQ(spectrum.size(), 1000u);
  spectrum[999] = complex(1.0, -2.0);
  EXPECT_EQ(spectrum.data()[999], complex(1.0, -2.0));
  EXPECT_EQ(spectrum[0], complex());
}

}  // namespace
