#pragma once
// The one error channel of the program.
//
// Nothing below the program's entry ends the process (the I/O layer of the
// frame aside, whose unchecked failures end it at once): a failure throws a
// run_error that carries the message lines of the failure, each with where
// it goes, and the ending the run takes after them, the error stop (status
// 1) or the I/O ending of io::fail (files cut back to their whole records,
// the report " I/O error: cannot <operation> <file>: <reason>" on standard
// error and the listing, status 2). The program's entry (main_program)
// catches it and ends the run (end_on_error, driver/run.hpp): it prints the
// lines in their order, then, at an error stop, closes the run's wave-data
// writers, so their warnings come after the message as they always have.
//
// Raising a failure:
//
//   a message on unit 6, then the error stop:
//     throw run_error(listing_free("x must be positive, not", x, "."));
//
//   lines on the console, then the error stop:
//     throw run_error({console_record("RKF45 - Fatal error!"), ...});
//
//   the I/O ending of an unchecked failure, as io::fail(operation, file,
//   reason) reports it:
//     throw run_error::io_failure("read", file, reason);
//
// listing_record and listing_free write unit 6 as io::write_record and
// io::write_free do; console_record and console_free write standard output
// as io::write_console and io::console_free do. Tests check the lines and
// the status of the thrown error instead of running the process to its end.
//
// Rules for thrown errors:
//  - a destructor never throws, and never prints: it runs while the error
//    unwinds, before the message is printed (a writer that reports on its
//    close stays in the run's objects, which close it after the message);
//  - a scope that adds a line to an error stop (naming the file it reads,
//    say) catches run_error, calls add and rethrows, for the error stop
//    ending only (the I/O ending prints nothing else);
//  - a right-hand side called by an integrator may throw: the integrators
//    hold no state that outlives the run, and nothing between the throw and
//    the program's entry catches it.

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/io.hpp"

// One line of a failure's message, written as a whole record.
struct message_line {
  enum class destination {
    listing,  // unit 6: the listing file once the frame has started
    console,  // standard output, whatever unit 6 is
  };
  destination to = destination::listing;
  std::string text;

  bool operator==(const message_line&) const = default;
};

// The line text as it stands on unit 6 (io::write_record).
inline message_line listing_record(std::string text) { return {message_line::destination::listing, std::move(text)}; }
// The free-format line of the items on unit 6 (io::write_free).
template <class... T>
message_line listing_free(const T&... items) {
  return listing_record(io::free_line(items...));
}
// The line text as it stands on standard output (io::write_console).
inline message_line console_record(std::string text) { return {message_line::destination::console, std::move(text)}; }
// The free-format line of the items on standard output (io::console_free).
template <class... T>
message_line console_free(const T&... items) {
  return console_record(io::free_line(items...));
}

class run_error : public std::exception {
 public:
  enum class ending {
    error_stop,  // status 1
    io_failure,  // status 2
  };

  // The message lines, then the error stop.
  explicit run_error(message_line line);
  explicit run_error(std::vector<message_line> lines);
  // The I/O ending of an unchecked failure, as io::fail(operation, file,
  // reason); the system_errno form takes the system's text of the error
  // number ("unknown error" for 0), read when the error is made.
  static run_error io_failure(std::string_view operation, std::string_view file, std::string_view reason);
  static run_error io_failure(std::string_view operation, std::string_view file, int system_errno);

  ending how_it_ends() const { return ending_; }
  // The exit status of the ending: 1 or 2.
  int exit_status() const { return ending_ == ending::error_stop ? 1 : 2; }
  const std::vector<message_line>& lines() const { return lines_; }
  // The I/O ending's operation, file and reason (empty for an error stop).
  const std::string& operation() const { return operation_; }
  const std::string& file() const { return file_; }
  const std::string& reason() const { return reason_; }

  // Adds a line after those the error carries.
  run_error& add(message_line line);

  // The lines, one a line, and for the I/O ending its report.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  run_error(ending e, std::vector<message_line> lines);
  void describe();

  ending ending_;
  std::vector<message_line> lines_;
  std::string operation_, file_, reason_;
  std::string what_;
};
