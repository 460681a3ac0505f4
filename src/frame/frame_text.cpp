/*
 * Small helpers for upper-casing, measuring and splitting texts, independent of the locale.
 */
#include "frame/frame_text.hpp"

#include <algorithm>

void upper_case(std::string& text, int n) {
  const std::size_t count = n > 0 ? std::min(static_cast<std::size_t>(n), text.size()) : 0;
  for (std::size_t i = 0; i < count; ++i) text[i] = upper_char(text[i]);
}

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int trailing_blank_length(std::string_view text, int n) {
  if (n <= 0) return 0;
  return static_cast<int>(text::blank_trimmed_length(text.substr(0, static_cast<std::size_t>(n))));
}

std::vector<fixed_text<125>> split_text_lines(std::string_view text) {
  std::vector<fixed_text<125>> records;
  // Without a NUL, find gives npos and min makes that the text's length. A missing line feed is
  // npos too and ends the loop, so "a\nb" yields the one record "a".
  const std::size_t end = std::min(text.find('\0'), text.size());
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n', start); lf < end; lf = text.find('\n', start)) {
    records.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return records;
}
