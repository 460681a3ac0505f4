/*
 * Builds fixed-width fields from texts, integers and reals. The number routines make unsigned
 * digits first, add the sign, and hand the result to right(), which pads on the left or fills the
 * whole field with asterisks when the result is too long. An oversized number is thus replaced,
 * not cut, whereas A keeps the first w characters of a long text.
 */
#include "frame/layout.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace layout {
namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& s, int w) {
  // Past this test w is at least s.size(), so the unsigned subtraction below cannot wrap.
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Decimal digits of |v| rounded to d decimals, as "int.frac" without sign.
std::string fixed_digits(double v, int d) {
  std::string buf(512, '\0');
  // The largest double has 309 integer digits, which leaves room for about 200 decimals in the
  // buffer.
  int n = std::snprintf(buf.data(), buf.size(), "%.*f", d, std::fabs(v));
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// Fortran's forms of an infinity: the long word where it fits, else the short.
std::string infinity(double v, int w) {
  const std::string word = v < 0 ? "-Infinity" : "Infinity";
  if (static_cast<int>(word.size()) <= w) return right(word, w);
  return right(v < 0 ? "-Inf" : "Inf", w);
}

bool all_zero_digits(const std::string& s) {
  for (char c : s)
    if (c >= '1' && c <= '9') return false;
  return true;
}

}  // namespace

std::string A(std::string_view text, int w) {
  if (w <= 0) return {};
  const auto width = static_cast<std::size_t>(w);
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string I(long long v, int w) { return I(v, w, 1); }

std::string I(long long v, int w, int min_digits) {
  // Negating after the cast to unsigned keeps the most negative long long well defined.
  std::string digits = std::to_string(v < 0 ? -static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
  // With a minimum of zero digits, zero prints as blanks, one blank when w is 0.
  if (min_digits == 0 && v == 0) return std::string(static_cast<std::size_t>(w > 0 ? w : 1), ' ');
  if (static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  if (v < 0) digits.insert(0, 1, '-');
  if (w == 0) return digits;  // I0.m: as many columns as the number needs
  return right(digits, w);
}

std::string F(double v, int w, int d) {
  if (std::isnan(v)) return right("NaN", w);
  if (std::isinf(v)) return infinity(v, w);
  std::string s = fixed_digits(v, d);
  // The sign depends on the rounded digits: -0.001 with d = 2 gives "0.00", not "-0.00".
  const bool negative = std::signbit(v) && !all_zero_digits(s);
  if (negative) s.insert(0, 1, '-');
  if (static_cast<int>(s.size()) > w) {
    // Drop the optional zero before the decimal point.
    const std::size_t z = negative ? 1 : 0;
    // For example, -0.25 with w = 4 and d = 2 becomes "-.25".
    if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') s.erase(z, 1);
  }
  return right(s, w);
}

std::string E(double v, int w, int d) {
  if (std::isnan(v)) return right("NaN", w);
  if (std::isinf(v)) return infinity(v, w);
  // Mantissa 0.d1d2...dd times 10^e with d1 != 0 (unless v is zero).
  std::string mant;
  int e = 0;
  if (v != 0.0) {
    std::string buf(64, '\0');
    int n = std::snprintf(buf.data(), buf.size(), "%.*e", d > 0 ? d - 1 : 0, std::fabs(v));
    buf.resize(static_cast<std::size_t>(n));
    // buf = D.DDDDe+XX with d significant digits; the rounding carry is
    // already in the exponent.
    const std::size_t epos = buf.find('e');
    std::string sig;
    for (std::size_t i = 0; i < epos; ++i)
      if (buf[i] != '.') sig += buf[i];
    // The point moves one place left, so the exponent grows by one: 1234.5 with d = 3 prints as
    // 1.23e+03 and becomes 0.123E+04. For the same reason 1e99 already needs the three-digit form,
    // +100.
    e = std::stoi(buf.substr(epos + 1)) + 1;
    if (d == 0) sig.clear();
    mant = "0." + sig;
  } else {
    mant = "0." + std::string(static_cast<std::size_t>(d), '0');
  }
  std::string exponent;
  const int ae = std::abs(e);
  const char sign = e < 0 ? '-' : '+';
  if (ae <= 99) {
    char b[8];
    std::snprintf(b, sizeof b, "E%c%02d", sign, ae);
    exponent = b;
  } else if (ae <= 999) {
    char b[8];
    std::snprintf(b, sizeof b, "%c%03d", sign, ae);
    exponent = b;
  } else {
    return stars(w);
  }
  std::string s = mant + exponent;
  // Unlike F, this keeps the minus of a negative zero.
  if (std::signbit(v)) s.insert(0, 1, '-');
  if (static_cast<int>(s.size()) > w) {
    const std::size_t z = std::signbit(v) ? 1 : 0;
    if (s[z] == '0') s.erase(z, 1);
  }
  return right(s, w);
}

}  // namespace layout
