#pragma once
// Fixed-width, blank-padded texts.
//
// The input keys, the option lists and the identification texts are texts
// of a fixed number of characters. Assignment cuts or blank-pads to the
// width; comparison pads the shorter side with blanks, so trailing blanks do
// not count while case and NUL characters do (a NUL is not a blank).
// Contents may hold NUL characters: they are never passed through C-string
// functions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Length without trailing blanks (NUL characters count as characters).
inline std::size_t blank_trimmed_length(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// Length without trailing blanks and NUL characters.
inline std::size_t trimmed_length(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return n;
}

inline std::string_view trim_blanks(std::string_view s) { return s.substr(0, blank_trimmed_length(s)); }
inline std::string_view trimmed(std::string_view s) { return s.substr(0, trimmed_length(s)); }

// Equality of two texts after padding the shorter one with blanks.
inline bool padded_equal(std::string_view a, std::string_view b) {
  return trim_blanks(a) == trim_blanks(b);
}

// The text cut or blank-padded to exactly n characters.
inline std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

}  // namespace text

template <std::size_t N>
class fixed_text {
 public:
  static constexpr std::size_t width = N;

  fixed_text() { chars_.fill(' '); }
  fixed_text(std::string_view s) { assign(s); }  // NOLINT: texts convert freely
  fixed_text(const char* s) : fixed_text(std::string_view(s)) {}
  fixed_text(const std::string& s) : fixed_text(std::string_view(s)) {}

  static fixed_text filled(char c) {
    fixed_text t;
    t.chars_.fill(c);
    return t;
  }

  void assign(std::string_view s) {
    const std::size_t n = std::min(s.size(), N);
    std::copy_n(s.begin(), n, chars_.begin());
    std::fill(chars_.begin() + static_cast<std::ptrdiff_t>(n), chars_.end(), ' ');
  }

  // All N characters.
  std::string_view view() const { return {chars_.data(), N}; }
  std::string str() const { return std::string(view()); }
  // Without trailing blanks (NUL characters kept).
  std::string_view trim_blanks() const { return text::trim_blanks(view()); }
  // Without trailing blanks and NUL characters.
  std::string_view trimmed() const { return text::trimmed(view()); }
  bool is_blank() const { return text::blank_trimmed_length(view()) == 0; }

  char& operator[](std::size_t i) { return chars_[i]; }
  char operator[](std::size_t i) const { return chars_[i]; }
  char* data() { return chars_.data(); }
  const char* data() const { return chars_.data(); }

  friend bool operator==(const fixed_text& a, const fixed_text& b) { return a.chars_ == b.chars_; }
  friend bool operator==(const fixed_text& a, std::string_view b) { return text::padded_equal(a.view(), b); }
  friend bool operator==(const fixed_text& a, const char* b) { return text::padded_equal(a.view(), b); }

 private:
  std::array<char, N> chars_;
};
