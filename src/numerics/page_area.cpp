/*
 * Obtains a zeroed block of memory, from mmap or, under AddressSanitizer, from the heap, and gives
 * it back exactly once. The choice is fixed at compile time by from_heap, so the constructor and
 * release always agree on it. Moving hands over the block and leaves the source empty.
 */
#include "numerics/page_area.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool from_heap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested #if because a preprocessor without __has_feature could not parse the call.
constexpr bool from_heap = true;
#else
constexpr bool from_heap = false;
#endif
#else
constexpr bool from_heap = false;
#endif

constexpr std::size_t huge_page = std::size_t(2) << 20;
constexpr std::size_t small_page = 4096;
constexpr std::size_t heap_alignment = 64;

// round_up(5000, 4096) is 8192, and a multiple of to stays as it is.
std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

page_area::page_area(std::size_t bytes) {
  if (bytes == 0) return;
  // Leaves room for the rounding and the extra huge page below, so neither sum can wrap around.
  if (bytes > SIZE_MAX - 2 * huge_page) throw std::bad_alloc();
  if constexpr (from_heap) {
    const std::size_t n = round_up(bytes, heap_alignment);
    void* p = std::aligned_alloc(heap_alignment, n);
    if (!p) throw std::bad_alloc();
    // Heap memory arrives with arbitrary contents, while anonymous mappings are already zero.
    std::memset(p, 0, n);
    data_ = mapping_ = static_cast<std::byte*>(p);
    size_ = bytes;
    mapped_ = n;
    return;
  }
  const std::size_t length = round_up(bytes, small_page);
  // Over-mapped by one huge page, so that the area can start on a huge-page
  // boundary; the parts before and after it go back at once.
  const bool large = length >= huge_page;
  const std::size_t request = large ? length + huge_page : length;
  void* p = mmap(nullptr, request, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<std::byte*>(p);
  std::byte* start = base;
  if (large) {
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    // For a length of 3 MiB, 5 MiB are requested. If base lies 1 MiB before a boundary, 1 MiB is
    // returned in front and 1 MiB behind.
    start = base + (round_up(address, huge_page) - address);
    if (start > base) munmap(base, std::size_t(start - base));
    std::byte* end = start + length;
    const std::size_t tail = std::size_t(base + request - end);
    if (tail > 0) munmap(end, tail);
    // Advice only: a kernel without transparent huge pages keeps small ones.
    madvise(start, length / huge_page * huge_page, MADV_HUGEPAGE);
  }
  // The mapping now begins at start, not base, and release must unmap just this remaining range.
  data_ = mapping_ = start;
  size_ = bytes;
  mapped_ = length;
}

bool page_area::mapped_from_system() { return !from_heap; }

page_area::page_area(page_area&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)),
      size_(std::exchange(o.size_, 0)),
      mapping_(std::exchange(o.mapping_, nullptr)),
      mapped_(std::exchange(o.mapped_, 0)) {}

page_area& page_area::operator=(page_area&& o) noexcept {
  // Without this test a self-move would release the block it is about to take over.
  if (this != &o) {
    release();
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
    mapping_ = std::exchange(o.mapping_, nullptr);
    mapped_ = std::exchange(o.mapped_, 0);
  }
  return *this;
}

page_area::~page_area() { release(); }

// Does nothing for an empty or moved-from area. It unmaps mapped_ bytes, the rounded length, not
// the requested size_.
void page_area::release() noexcept {
  if (!mapping_) return;
  if constexpr (from_heap)
    std::free(mapping_);
  else
    munmap(mapping_, mapped_);
  data_ = mapping_ = nullptr;
  size_ = mapped_ = 0;
}
