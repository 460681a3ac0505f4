#pragma once
// Death-test helper for operations that print a message on unit 6 and then
// stop the run with error_stop (exit status 1), directly or through a
// run_error that ends the run as the program's entry ends it. Unit 6 writes
// standard output, which a death test does not capture, so the child sends
// its standard output to standard error first. line is the complete
// message line, with the leading blank of a free-format line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "testing/run_error_checks.hpp"

namespace testing_support {

// A POSIX extended regular expression that matches text literally.
inline std::string literal_regex(std::string_view text) {
  std::string re;
  for (char c : text) {
    if (std::string_view("\\.^$|()[]*+?{}").find(c) != std::string_view::npos) re += '\\';
    re += c;
  }
  return re;
}

}  // namespace testing_support

#define EXPECT_STOP(statement, line)                                       \
  EXPECT_EXIT(                                                             \
      {                                                                    \
        ::dup2(STDERR_FILENO, STDOUT_FILENO);                              \
        testing_support::ending_as_the_program([&] { statement; });       \
      },                                                                   \
      ::testing::ExitedWithCode(1), testing_support::literal_regex(std::string(line) + "\n"))
