#pragma once
// Test support for code that raises a run_error.
//
// report_of runs an action and tells what it raised: the exit status of
// the error's ending (0 when it raised none) and its message lines;
// listing_stop and console_stop are the report of an error stop (status 1)
// with lines for unit 6 or for the console, io_stop the report of the I/O
// ending (status 2). EXPECT_ERROR_STOP compares the report of a statement
// with the error stop of the given unit-6 lines. listing_texts gives the
// lines of a report as the run's ending writes them on the listing.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "state/run_error.hpp"

inline void PrintTo(const message_line& line, std::ostream* os) {
  *os << (line.to == message_line::destination::console ? "console" : "listing") << " \"" << line.text << '"';
}

namespace testing_support {

struct error_report {
  int status = 0;  // 0: nothing raised
  std::vector<message_line> lines;
  std::string io_report;  // the I/O ending's report line

  bool operator==(const error_report&) const = default;
};

inline void PrintTo(const error_report& r, std::ostream* os) {
  *os << "status " << r.status << ", lines {";
  for (const auto& line : r.lines) {
    *os << ' ';
    ::PrintTo(line, os);
  }
  *os << " }";
  if (!r.io_report.empty()) *os << ", report \"" << r.io_report << '"';
}

inline error_report report_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const run_error& e) {
    const bool io = e.how_it_ends() == run_error::ending::io_failure;
    return {e.exit_status(), e.lines(), io ? io::failure_report(e.operation(), e.file(), e.reason()) : ""};
  }
  return {};
}

inline error_report listing_stop(std::initializer_list<std::string> records) {
  error_report r{1, {}, ""};
  for (const auto& text : records) r.lines.push_back(listing_record(text));
  return r;
}

inline error_report console_stop(std::initializer_list<std::string> records) {
  error_report r{1, {}, ""};
  for (const auto& text : records) r.lines.push_back(console_record(text));
  return r;
}

// The texts of an error's lines in their order, as its ending writes them
// on unit 6 after what the run wrote before; a line for the console is
// marked as such, so it matches no listing line.
inline std::vector<std::string> listing_texts(const error_report& r) {
  std::vector<std::string> texts;
  for (const auto& line : r.lines)
    texts.push_back(line.to == message_line::destination::listing ? line.text : "(console) " + line.text);
  return texts;
}

inline error_report io_stop(std::string_view operation, std::string_view file, std::string_view reason) {
  return {2, {}, io::failure_report(operation, file, reason)};
}

}  // namespace testing_support

#define EXPECT_ERROR_STOP(statement, ...) \
  EXPECT_EQ(testing_support::report_of([&] { statement; }), testing_support::listing_stop({__VA_ARGS__}))
