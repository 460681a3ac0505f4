/*
 * Builds the errors and keeps their full text ready in what_. The constructors, the factories and
 * add end in describe, which rebuilds that text, so what() only hands out a pointer; a later add
 * makes that pointer stale.
 */
#include "state/run_error.hpp"

run_error::run_error(message_line line) : run_error(ending::error_stop, {std::move(line)}) {}

run_error::run_error(std::vector<message_line> lines) : run_error(ending::error_stop, std::move(lines)) {}

run_error::run_error(ending e, std::vector<message_line> lines) : ending_(e), lines_(std::move(lines)) { describe(); }

run_error run_error::io_failure(std::string_view operation, std::string_view file, std::string_view reason) {
  // The constructor already describes the error, but with empty report fields; describe must run
  // again once they are set.
  run_error e(ending::io_failure, {});
  e.operation_ = operation;
  e.file_ = file;
  e.reason_ = reason;
  e.describe();
  return e;
}

run_error run_error::io_failure(std::string_view operation, std::string_view file, int system_errno) {
  return io_failure(operation, file, io::system_error_text(system_errno));
}

run_error& run_error::add(message_line line) {
  lines_.push_back(std::move(line));
  describe();
  return *this;
}

void run_error::describe() {
  what_.clear();
  for (const auto& line : lines_) {
    // The newline goes between lines, never in front: "a" and "b" give "a\nb".
    if (!what_.empty()) what_ += '\n';
    what_ += line.text;
  }
  if (ending_ == ending::io_failure) {
    if (!what_.empty()) what_ += '\n';
    what_ += io::failure_report(operation_, file_, reason_);
  }
}
