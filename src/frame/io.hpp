#pragma once
// The I/O layer of numbered units.
//
// Every message and file of the program goes through numbered units. Unit 5
// reads standard input and unit 6 writes standard output until a file is
// connected to them (the frame connects unit 6 to the listing file). Writers
// and readers that open their own files take a free number from new_unit().
//
//  - open/close/rewind/backspace return an error number (0 on success; the
//    numbers are those of the frame's I/O error-text table, see
//    iostat_from_errno) for callers that handle failures themselves;
//  - write_record/write_free/write_bytes and the *_or_fail forms end the run
//    with an I/O error report (exit status 2) when they fail; records on
//    unit 6 (the listing file or the console) are written out one by one;
//  - the console (standard output) is always reachable through
//    write_console, whatever unit 6 is connected to.
//
// Free-format lines begin with one blank and put their items side by side:
// texts unchanged (trailing blanks kept), integers and reals in their
// shortest exact form (a whole real keeps ".0"), logicals as T or F; a number that follows a
// non-blank character is set off by one blank.

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "frame/fixed_text.hpp"

namespace io {

inline constexpr int input_unit = 5;
inline constexpr int output_unit = 6;

enum class file_status { old_file, new_file, replace, scratch, unknown };
enum class file_form { formatted, unformatted };
enum class file_access { sequential, stream };

struct open_options {
  file_status status = file_status::unknown;
  file_form form = file_form::formatted;
  file_access access = file_access::sequential;
  bool read_only = false;
  bool position_append = false;
  int record_length = 0;  // kept for the caller's information only
  // Read-only opens: refuse anything but a regular file (a FIFO, a device),
  // with the reason "not a regular file". Read-only opens never wait for a
  // FIFO's writer in any case: a FIFO without one reads as an empty file.
  bool regular_only = false;
};

// Connects unit to the named file (ignored for scratch files). A unit that is
// already connected is closed first. Returns 0 or an error number.
int open(int unit, std::string_view name, const open_options& options);
// As open, but a failure ends the run with an I/O error report.
void open_or_fail(int unit, std::string_view name, const open_options& options);
// A unit number that nothing is connected to (10 or above).
int new_unit();
bool is_connected(int unit);
// The unit a named file is connected to, if any (names compared as paths).
std::optional<int> unit_of_file(std::string_view name);
// Name of the file connected to unit ("" for none or a scratch file).
std::string file_name(int unit);
// Closes the unit; the file stays unless it is a scratch file. Units 5 and
// 6 fall back to standard input and output. Returns 0 or an error number.
int close(int unit);
int rewind(int unit);
// Steps back over the record last read.
int backspace(int unit);
// Flushes and closes every unit (scratch files go). Returns 0 or the error
// number of the first close that failed.
int close_all();

// Writes text as one record. Failures end the run.
void write_record(int unit, std::string_view text);
// Writes raw bytes to a stream unit. Failures end the run.
void write_bytes(int unit, std::span<const std::byte> bytes);
template <class T>
void write_value(int unit, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(std::endian::native == std::endian::little, "the wave-data layout is little-endian");
  write_bytes(unit, std::as_bytes(std::span<const T, 1>(&value, 1)));
}
void flush(int unit);
// Writes bytes at a byte offset of a stream unit in place (a header field
// that follows the data written after it), once the unit's buffered data
// has gone to the system; the next write goes on where the last one ended.
// Not for a unit opened to append. Failures end the run.
void write_bytes_at(int unit, std::size_t offset, std::span<const std::byte> bytes);
// Marks what a stream unit holds so far as whole (after handing its
// buffered data to the system): when the run ends on an I/O failure, the
// file is cut back to this length before it is closed, so a record that
// was only partly written when the failure came is dropped. Failures end
// the run.
void mark_whole(int unit);
// One line on standard output.
void write_console(std::string_view text);

// The longest record read_line accepts. It holds every line of the
// program's text inputs (the longest, a spectrum or field list on one line or
// the completed input group, need far less), yet a file without line ends
// cannot fill the memory.
inline constexpr std::size_t max_record_length = std::size_t{1} << 20;

// Reads one record into line (without its line end). Returns 0, -1 at the
// end of the file, or an error number (22 for a record longer than
// max_record_length, which is not read further).
int read_line(int unit, std::string& line);

// Free-format items.
std::string format_free_real(double v);
std::string format_free_integer(long long v);

namespace detail {
void append_number(std::string& line, std::string_view number);
inline void append_item(std::string& line, std::string_view s) { line += s; }
inline void append_item(std::string& line, const std::string& s) { line += s; }
inline void append_item(std::string& line, const char* s) { line += s; }
inline void append_item(std::string& line, char c) { line += c; }
template <std::size_t N>
void append_item(std::string& line, const fixed_text<N>& s) { line += s.view(); }
inline void append_item(std::string& line, bool b) { append_number(line, b ? "T" : "F"); }
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
void append_item(std::string& line, T v) { append_number(line, format_free_integer(static_cast<long long>(v))); }
template <class T>
  requires std::is_floating_point_v<T>
void append_item(std::string& line, T v) { append_number(line, format_free_real(static_cast<double>(v))); }
}  // namespace detail

// The free-format line made of the items (with its leading blank).
template <class... T>
std::string free_line(const T&... items) {
  std::string line(" ");
  (detail::append_item(line, items), ...);
  return line;
}
template <class... T>
void write_free(int unit, const T&... items) { write_record(unit, free_line(items...)); }
template <class... T>
void console_free(const T&... items) { write_console(free_line(items...)); }

// Reads free-format items (numbers and words separated by blanks or commas)
// starting at the next record and continuing over records until every item
// is filled; the rest of the last record is dropped. Returns 0, -1 at the
// end of the file, or an error number (input_conversion_error for an item
// that is not a number).
inline constexpr int input_conversion_error = 64;
class list_reader {
 public:
  explicit list_reader(int unit) : unit_(unit) {}
  // Starts a new read statement.
  list_reader& begin() { pending_.clear(); pos_ = 0; status_ = 0; return *this; }
  list_reader& operator>>(double& v);
  list_reader& operator>>(int& v);
  list_reader& operator>>(long long& v);
  list_reader& operator>>(std::string& word);
  list_reader& operator>>(std::span<double> values);
  int status() const { return status_; }

 private:
  bool next_token(std::string& token);
  int unit_;
  std::string pending_;
  std::size_t pos_ = 0;
  int status_ = 0;
};

// Opens name as a C stream for reading when it is a regular file, without
// waiting on a FIFO (for libraries that read a file themselves); nullptr
// otherwise, with not_regular set when a file of that name is there but is
// not a regular file.
std::FILE* open_regular_file(std::string_view name, bool& not_regular);

// File system.
bool file_exists(std::string_view name);
// Renames from to to, replacing an existing to. Returns 0 or an error number.
int rename_file(std::string_view from, std::string_view to);
int delete_file(std::string_view name);

// Error number of the I/O error-text table for a system error number.
int iostat_from_errno(int err);
// System error number behind the last error number the layer returned (0
// for an error of the layer's own).
int last_errno();
// The reason behind the last error number the layer returned: the system's
// text, or the layer's own ("not a regular file", a record too long).
std::string last_error_reason();

// Ends the run after an unchecked I/O failure: cuts every file with a mark
// back to its whole records (mark_whole), names the operation, the file and
// the system's reason on standard error (and on unit 6 when it is a file),
// then exits with status 2.
[[noreturn]] void fail(std::string_view operation, std::string_view file, int system_errno);
[[noreturn]] void fail(std::string_view operation, std::string_view file, std::string_view reason);
// The report line of fail: " I/O error: cannot <operation> <file>: <reason>".
std::string failure_report(std::string_view operation, std::string_view file, std::string_view reason);
// The system's text of an error number, "unknown error" for 0 (the reason
// fail gives for it).
std::string system_error_text(int system_errno);

// Flushes and closes every unit, then ends the process with status. Lines
// that cannot be written out make the ending a failure: the I/O error report
// goes to standard error and a status 0 becomes 2.
[[noreturn]] void exit_with_code(int status);

// Process CPU time in seconds.
double cpu_time();

struct date_time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
date_time local_date_time();

// Command line, as given to main.
void set_command_line(int argc, char** argv);
int argument_count();
std::string argument(int i);

// Test support: disconnects every unit and restores units 5 and 6.
void reset_for_testing();

}  // namespace io
