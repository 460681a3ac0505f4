#pragma once
// A large work area of zeroed memory, mapped straight from the system and
// laid on transparent huge pages where the kernel offers them.
//
// The extended-grid work arrays of a two-dimensional run (tens of MiB) are
// walked by the column passes of the 2-D transforms with a stride of one
// row, a page apart: on 4 KiB pages each such pass needs far more address
// translations than the processor caches, and the transforms slow down by a
// tenth or more against the same transforms on a few small arrays. On 2 MiB
// pages the whole area takes a few dozen. Only the whole 2 MiB blocks of the
// area are asked for as huge pages: a partly used block at its end stays on
// small pages, so the resident memory is what the area's users touch.
//
// Under AddressSanitizer the area comes from the heap instead, so that a
// user reading or writing past its end is reported.

#include <cstddef>
#include <new>

class page_area {
 public:
  page_area() = default;
  // At least `bytes` of zeroed memory, aligned to 64 bytes at least; throws
  // std::bad_alloc when the system has none.
  explicit page_area(std::size_t bytes);
  page_area(const page_area&) = delete;
  page_area& operator=(const page_area&) = delete;
  page_area(page_area&& o) noexcept;
  page_area& operator=(page_area&& o) noexcept;
  ~page_area();

  std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }
  // False in the AddressSanitizer build, whose areas come from the heap.
  static bool mapped_from_system();

 private:
  void release() noexcept;
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;     // usable bytes
  std::byte* mapping_ = nullptr;
  std::size_t mapped_ = 0;   // bytes of the mapping (or of the heap block)
};

// count values of T in a page_area (T trivially copyable; zeroed).
template <class T>
class page_array {
 public:
  page_array() = default;
  explicit page_array(std::size_t count) : area_(count * sizeof(T)), size_(count) {}
  T* data() const noexcept { return std::launder(reinterpret_cast<T*>(area_.data())); }
  std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) const noexcept { return data()[i]; }

 private:
  page_area area_;
  std::size_t size_ = 0;
};
