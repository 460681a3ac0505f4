#pragma once
// Fields and spectra shared by the FFT tests.

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace fft_fixture {

constexpr double two_pi = 2.0 * std::numbers::pi;

inline std::vector<double> random_field(std::int64_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> f(static_cast<std::size_t>(n));
  for (double& v : f) v = u(gen);
  return f;
}

// f(i, j) = value(i, j) on an nx by ny grid, i fastest.
template <class F>
std::vector<double> field(std::int64_t nx, std::int64_t ny, F value) {
  std::vector<double> f(static_cast<std::size_t>(nx * ny));
  for (std::int64_t j = 0; j < ny; ++j)
    for (std::int64_t i = 0; i < nx; ++i) f[static_cast<std::size_t>(i + j * nx)] = value(i, j);
  return f;
}

template <class T>
double max_abs_diff(const std::vector<T>& a, const std::vector<T>& b) {
  double m = a.size() == b.size() ? 0.0 : INFINITY;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

template <class T>
double max_abs(const std::vector<T>& a) {
  double m = 0.0;
  for (const auto& v : a) m = std::max(m, std::abs(v));
  return m;
}

// Row of wavenumber index l (negative allowed) in FFT order of n rows.
inline std::int64_t fft_row(std::int64_t l, std::int64_t n) { return l >= 0 ? l : l + n; }

}  // namespace fft_fixture
