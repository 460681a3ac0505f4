#pragma once
// Work memory that the components transforming on one FFT layer take turns
// with. The right-hand side of a model works in its arrays during a step and
// the kinematics in theirs at an output instant, never both at once, so
// their largest work arrays (extended-grid fields and spectra) can lie in
// one area instead of one area each: the run's peak memory is then the
// larger of the two, not their sum.
//
// A component reserves the bytes it needs (in its constructor, before it
// hands out any view of the area), then claims the area before each use.
// The claim says whether the component held it last: if so its arrays still
// hold what it left there; if not, another component has worked there since
// (or the area has grown and moved) and it lays its arrays out afresh.
// Growing invalidates every view into the area. A component releases the
// area when it is destroyed, so that a new object at the same address never
// takes the old one's arrays for its own.
//
// Not reentrant, like the layer that owns it.

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

#include "numerics/fftw_handles.hpp"

class shared_scratch {
 public:
  shared_scratch() = default;
  shared_scratch(const shared_scratch&) = delete;
  shared_scratch& operator=(const shared_scratch&) = delete;
  shared_scratch(shared_scratch&& o) noexcept
      : memory_(std::move(o.memory_)), bytes_(std::exchange(o.bytes_, 0)), holder_(std::exchange(o.holder_, nullptr)) {}
  shared_scratch& operator=(shared_scratch&& o) noexcept {
    memory_ = std::move(o.memory_);
    bytes_ = std::exchange(o.bytes_, 0);
    holder_ = std::exchange(o.holder_, nullptr);
    return *this;
  }

  // Makes the area at least `bytes` large. Growing discards its contents
  // and every claim; a smaller request changes nothing.
  void reserve(std::size_t bytes) {
    if (bytes <= bytes_) return;
    memory_ = fftw_array<double>((bytes + sizeof(double) - 1) / sizeof(double));
    bytes_ = memory_.size() * sizeof(double);
    holder_ = nullptr;
  }

  // Hands the area to `user`: true when user held it last (its contents are
  // as user left them), false when user must lay its arrays out again.
  bool claim(const void* user) {
    if (holder_ == user) return true;
    holder_ = user;
    return false;
  }

  bool held_by(const void* user) const { return holder_ == user; }

  // Gives the area up when `user` holds it (a destructor's call).
  void release(const void* user) {
    if (holder_ == user) holder_ = nullptr;
  }

  std::byte* data() const { return reinterpret_cast<std::byte*>(memory_.data()); }
  std::size_t size() const { return bytes_; }

 private:
  fftw_array<double> memory_{0};
  std::size_t bytes_ = 0;
  const void* holder_ = nullptr;
};

// Lays arrays out one after the other in a shared_scratch, each starting on
// a 64-byte boundary (so every array keeps the alignment of the area, which
// is the FFTW plans'). Without an area (base null) it only adds up the size
// that the same sequence of arrays needs.
class scratch_layout {
 public:
  explicit scratch_layout(std::byte* base = nullptr) : base_(base) {}

  template <class T>
  std::span<T> take(std::size_t count) {
    offset_ = (offset_ + alignment - 1) / alignment * alignment;
    T* p = base_ != nullptr ? reinterpret_cast<T*>(base_ + offset_) : nullptr;
    offset_ += count * sizeof(T);
    return {p, count};
  }

  std::size_t size() const { return offset_; }

 private:
  static constexpr std::size_t alignment = 64;
  std::byte* base_;
  std::size_t offset_ = 0;
};
