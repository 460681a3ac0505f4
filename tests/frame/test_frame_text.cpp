/*
 * Checks the text helpers at their edges: counts beyond the text or below one, a byte outside
 * ASCII, embedded NULs and over-long lines. The cases are independent and need no fixture.
 */
#include "frame/frame_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(frame_text, upper_case_changes_only_letters_in_the_first_n) {
  struct upper_case_case {
    std::string text;
    int n;
    std::string expected;
  };
  const upper_case_case cases[] = {
      {"Mar 30 2020", 3, "MAR 30 2020"},
      {"abc-1+z", 7, "ABC-1+Z"},
      {"abcdef", 2, "ABcdef"},
      {"abc", 0, "abc"},
      {"abc", -1, "abc"},
      {"ab", 10, "AB"},
      {std::string("\xe4x", 2), 2, std::string("\xe4X", 2)},
  };
  // c is a copy because upper_case changes its argument in place.
  for (auto c : cases) {
    upper_case(c.text, c.n);
    EXPECT_EQ(c.text, c.expected);
  }
  EXPECT_EQ(upper_char('q'), 'Q');
  EXPECT_EQ(upper_char('{'), '{');
}

TEST(frame_text, trailing_blank_lengths) {
  EXPECT_EQ(text::trimmed_length(std::string(" \0 \0", 4)), 0u);
  EXPECT_EQ(text::trimmed_length(std::string("ab\0 ", 4)), 2u);
  EXPECT_EQ(trailing_blank_length(std::string("ab\0 ", 4), 4), 3);  // NUL counts here
  // Only the first 4 characters count, "ab  ", so the length is 2 although "cd" follows.
  EXPECT_EQ(trailing_blank_length("ab  cd", 4), 2);
  EXPECT_EQ(trailing_blank_length("    ", 4), 0);
  EXPECT_EQ(trailing_blank_length("abc", 0), 0);
}

TEST(frame_text, split_text_lines_keeps_only_ended_lines) {
  const std::string long_line(130, 'y');
  // The NUL ends the text, so the line feed after it does not complete "unended". Of the
  // 130-character line, 125 are kept.
  const std::string text = "first\n\n" + long_line + "\nunended" + std::string("\0more\n", 6);
  const auto records = split_text_lines(text);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], fixed_text<125>("first"));
  EXPECT_TRUE(records[1].is_blank());
  EXPECT_EQ(records[2].view(), std::string(125, 'y'));
  EXPECT_TRUE(split_text_lines("no line feed").empty());
}

}  // namespace
