#pragma once
// Shared set-up of the tests of the initial conditions read from files: a
// working directory of its own, the listing (unit 6) captured in a file,
// files written from lines of numbers, the refusals a read raises, and the
// listing lines as the program writes them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace file_testing {

// Shortest exact text of a real, as a file writer would put it.
inline std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The error stop of the given console lines, then the given unit-6 lines.
inline testing_support::error_report stop_of(const std::vector<std::string>& listing,
                                             const std::vector<std::string>& console = {}) {
  testing_support::error_report r{1, {}, ""};
  for (const auto& text : console) r.lines.push_back(console_record(text));
  for (const auto& text : listing) r.lines.push_back(listing_record(text));
  return r;
}

// Expects action to raise the I/O ending of a failed read of file (for any
// reason) and no message line besides.
inline void expect_read_failure(const std::function<void()>& action, const std::string& file) {
  const testing_support::error_report r = testing_support::report_of(action);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.io_report.rfind(" I/O error: cannot read " + file + ": ", 0), 0u) << r.io_report;
}

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class file_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    clear_listing();
  }
  // Starts the captured listing afresh.
  void clear_listing() {
    io::open_options options;
    options.status = io::file_status::replace;
    io::open_or_fail(io::output_unit, "listing.txt", options);
  }
  void TearDown() override { io::reset_for_testing(); }

  std::vector<std::string> listing() {
    io::flush(io::output_unit);
    return read_lines("listing.txt");
  }

  // Runs action in a child process with its listing in a file of its own
  // and its console on standard error, ending as the program ends (a
  // run_error through end_on_error); expects the exit status and a console
  // matching console_regex. Returns the child's listing lines. For the
  // failures that the I/O layer ends at once (a file that cannot be opened).
  std::vector<std::string> listing_of_stop(const std::function<void()>& action, int status = 1,
                                           const std::string& console_regex = "") {
    std::remove("stop.txt");
    EXPECT_EXIT(
        {
          ::dup2(STDERR_FILENO, STDOUT_FILENO);
          io::open_options options;
          options.status = io::file_status::replace;
          io::open_or_fail(io::output_unit, "stop.txt", options);
          testing_support::ending_as_the_program(action);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(status), console_regex);
    return read_lines("stop.txt");
  }

 private:
  testing_support::work_dir dir_;
};

}  // namespace file_testing
