#pragma once
// Move-only owners of FFTW resources: a plan destroyed with
// fftw_destroy_plan and an aligned array released with fftw_free. Only the
// FFT layer makes plans or allocates through FFTW.

#include <fftw3.h>

#include <cstddef>
#include <new>
#include <memory>
#include <type_traits>

struct fftw_plan_deleter {
  void operator()(fftw_plan p) const noexcept { fftw_destroy_plan(p); }
};
using fftw_plan_owner = std::unique_ptr<std::remove_pointer_t<fftw_plan>, fftw_plan_deleter>;

struct fftw_free_deleter {
  void operator()(void* p) const noexcept { fftw_free(p); }
};

// count elements of T, aligned for SIMD, contents undefined.
template <class T>
class fftw_array {
 public:
  fftw_array() = default;
  explicit fftw_array(std::size_t count)
      : data_(static_cast<T*>(fftw_malloc(sizeof(T) * (count > 0 ? count : 1)))), size_(count) {
    if (!data_) throw std::bad_alloc();
  }
  T* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) const noexcept { return data_.get()[i]; }
  explicit operator bool() const noexcept { return static_cast<bool>(data_); }

 private:
  std::unique_ptr<T[], fftw_free_deleter> data_;
  std::size_t size_ = 0;
};
