#pragma once
// x^p for an integer exponent, by repeated squaring (as an integer power is
// evaluated, not through exp and log).

#include <cstdint>

inline double integer_power(double x, std::int32_t p) {
  long long e = p;
  const bool invert = e < 0;
  if (invert) e = -e;
  double result = 1.0;
  double base = x;
  while (e > 0) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return invert ? 1.0 / result : result;
}
