/*
 * Compares the texts for I/O statuses and the one-line form of message boxes with exact expected
 * strings. A status text is made to a length given by the caller, so each row pairs a status with
 * a length and the blank-filled or cut result. All but the last test look at returned strings; the
 * last one checks which stream the message reaches.
 */
#include "frame/io_errors.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frame/message_box.hpp"

namespace {

TEST(io_error_text, table_entries_and_fallback) {
  struct text_case {
    int status;
    std::size_t length;
    std::string expected;
  };
  const std::string fallback = "OPERATING SYSTEM MESSAGE NO.:";
  // A known status gives its number right-aligned in six columns, a colon and the text, so 601 at
  // length 10 keeps only "FIL". An unknown one gives the 29 fallback characters, a blank and a
  // six-column number, 36 in all. Too many digits turn into asterisks, and at length 35 the number
  // is left blank rather than cut.
  const text_case cases[] = {
      {29, 90, std::string("    29:FILE NOT FOUND") + std::string(69, ' ')},
      {21, 36, "    21:DUPLICATE FILE SPECIFICATIONS"},
      {27, 41, "    27:TOO MANY RECORDS IN I/O STATEMEMT "},
      {68, 45, "    68:VARIABLE FORMAT EXPRESSION VALUE ERROR"},
      {616, 30, "   616:INVALID NUMBER IN INPUT"},
      {601, 10, "   601:FIL"},
      {2, 90, fallback + std::string(6, ' ') + "2" + std::string(54, ' ')},
      {58, 36, fallback + "     58"},
      {65, 36, fallback + "     65"},
      {1005, 36, fallback + "   1005"},
      {-1, 36, fallback + "     -1"},
      {1234567, 36, fallback + " ******"},
      {29000, 35, fallback + "      "},
      {2, 20, "OPERATING SYSTEM MES"},
  };
  for (const auto& c : cases) EXPECT_EQ(io_error_text(c.status, c.length), c.expected) << c.status;
}

TEST(io_error_text, every_entry_number_finds_its_own_line) {
  // 58 and 65 are absent here because the table above expects the fallback text for them.
  const int numbers[] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                         40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 59,
                         60, 61, 62, 63, 64, 66, 67, 68, 600, 601, 602, 603, 605, 607, 608, 612, 613, 616};
  for (int n : numbers) {
    const std::string t = io_error_text(n, 72);
    // The numbers have at most three digits, so the unsigned subtraction from 6 cannot wrap.
    const std::string key = std::string(6 - std::to_string(n).size(), ' ') + std::to_string(n) + ":";
    EXPECT_EQ(t.substr(0, 7), key) << n;
    EXPECT_NE(t[7], ' ') << n;
  }
}

TEST(message_box, one_line_with_caption) {
  struct box_case {
    int type;
    std::string text;
    std::string expected;
  };
  // The explicit lengths keep the NULs inside the strings. Blanks, NULs, tabs and record ends are
  // dropped at the end of the text only: the four blanks before 29 stay, and so does the blank
  // after the caption when the text itself is empty. Type 7 gets no caption.
  const box_case cases[] = {
      {101, std::string("careful  \0\0 \t\r\n", 15), "Warning: careful"},
      {100, "note", "Information: note"},
      {102, "Error opening KEPLI.LIS   ", "Error: Error opening KEPLI.LIS"},
      {110, "?", "Help: ?"},
      {7, "odd type", "odd type"},
      {102, "    29:FILE NOT FOUND    ", "Error:     29:FILE NOT FOUND"},
      {100, std::string(" \0 ", 3), "Information: "},
  };
  for (const auto& c : cases) EXPECT_EQ(message_box_line(c.type, c.text), c.expected);
}

TEST(message_box, goes_to_standard_error) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  show_message_box(101, "look");
  // Fetching the captured text also ends the capture, so both streams are restored here.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: look\n");
}

}  // namespace
