#pragma once
// The getter of a lazily filled cache, as the wave models and the
// kinematics keep them: a buffer and a flag that says whether the buffer
// holds the value for the current state.
//
//   return cached(eta_valid, eta_, [&](std::vector<double>& out) { fft_backward(etah_, out); });
//
// When valid is false, fill(cache) computes the value into the cache and
// valid is set; either way the caller gets a copy of the cache. Whoever
// changes the state clears the flag.

#include <vector>

template <class T, class Fill>
std::vector<T> cached(bool& valid, std::vector<T>& cache, Fill&& fill) {
  if (!valid) {
    fill(cache);
    valid = true;
  }
  return cache;
}
