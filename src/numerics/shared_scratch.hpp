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
// Growing invalidates every view into the area. Users are told apart by a
// number each takes once (new_user), never reused, so an object made where
// another was never takes the old one's arrays for its own, and an object
// need not touch the area when it goes (the layer may be gone already).
//
// Not reentrant, like the layer that owns it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "numerics/page_area.hpp"

class shared_scratch {
 public:
  shared_scratch() = default;
  shared_scratch(const shared_scratch&) = delete;
  shared_scratch& operator=(const shared_scratch&) = delete;
  shared_scratch(shared_scratch&& o) noexcept
      : memory_(std::move(o.memory_)), bytes_(std::exchange(o.bytes_, 0)), holder_(std::exchange(o.holder_, 0)) {}
  shared_scratch& operator=(shared_scratch&& o) noexcept {
    memory_ = std::move(o.memory_);
    bytes_ = std::exchange(o.bytes_, 0);
    holder_ = std::exchange(o.holder_, 0);
    return *this;
  }

  // A user's number: 1, 2, ... in the order of the calls (0 is nobody).
  using user = std::uint64_t;
  static user new_user() { return ++last_user_; }

  // Makes the area at least `bytes` large. Growing discards its contents
  // and every claim; a smaller request changes nothing.
  void reserve(std::size_t bytes) {
    if (bytes <= bytes_) return;
    memory_ = page_area(bytes);
    bytes_ = memory_.size();
    drop_claim();
  }

  // Hands the area to `user`: true when user held it last (its contents are
  // as user left them), false when user must lay its arrays out again.
  bool claim(user u) {
    if (holder_ == u) return true;
    holder_ = u;
    return false;
  }

  bool held_by(user u) const { return holder_ == u; }

  // Leaves the area held by nobody, so that the next claim of any user lays
  // its arrays out afresh (a user whose own layout changed).
  void drop_claim() { holder_ = 0; }

  std::byte* data() const { return memory_.data(); }
  std::size_t size() const { return bytes_; }

 private:
  page_area memory_;
  std::size_t bytes_ = 0;
  user holder_ = 0;
  static inline user last_user_ = 0;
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
