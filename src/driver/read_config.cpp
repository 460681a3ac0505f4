#include "driver/read_config.hpp"

#include <string>

#include "driver/hosm_group.hpp"
#include "driver/state/config.hpp"
#include "driver/state/error_stop.hpp"
#include "driver/validation.hpp"
#include "frame/fixed_text.hpp"
#include "frame/io.hpp"

namespace {

constexpr int listing = io::output_unit;
constexpr int input = io::input_unit;
constexpr std::size_t line_buffer_length = 2000;
constexpr std::size_t file_name_length = 200;
constexpr std::string_view scratch_name = "scratch.nml";

// Copies the first n lines of the input (rewound) into the scratch file,
// each cut to the line buffer and without trailing blanks, and closes the
// copy with a slash. Returns the number of lines copied (fewer than n when
// the input ends first) and leaves the last of them in last_line.
std::size_t copy_first_lines(int scratch, std::size_t n, std::string_view input_name, std::string& last_line) {
  if (io::rewind(input) != 0) io::fail("rewind", input_name, "the input file cannot be rewound");
  std::string line;
  std::size_t copied = 0;
  while (copied < n) {
    const int status = io::read_line(input, line);
    if (status < 0) break;
    if (status > 0) io::fail("read", input_name, "the input file cannot be read");
    if (line.size() > line_buffer_length) line.resize(line_buffer_length);
    line.resize(text::blank_trimmed_length(line));
    io::write_record(scratch, line);
    last_line = line;
    ++copied;
  }
  io::write_record(scratch, "/");
  return copied;
}

// Finds the first line n after which the first n lines, closed by a slash,
// no longer read as a group, reports it and stops. "scratch.nml" stays with
// that copy. When every copy reads (the fault lies after the last line, as
// with a missing slash), the last line is reported.
[[noreturn]] void locate_error(std::string_view input_name) {
  std::string last_line;
  std::size_t n = 0;
  std::size_t reported = 0;
  for (;;) {
    const int scratch = io::new_unit();
    io::open_or_fail(scratch, scratch_name, {.status = io::file_status::replace});
    ++n;
    const std::size_t copied = copy_first_lines(scratch, n, input_name, last_line);
    if (io::rewind(scratch) != 0) io::fail("rewind", scratch_name, "the scratch file cannot be rewound");
    const bool good = read_hosm(scratch).ok();
    if (io::close(scratch) != 0) io::fail("close", scratch_name, "the scratch file cannot be closed");
    if (copied < n) {
      reported = copied == 0 ? 1 : copied;
      if (copied == 0) last_line.clear();
      break;
    }
    if (!good) {
      reported = n;
      break;
    }
  }
  io::write_free(listing, "[get_namelist]");
  io::write_free(listing, "ERROR: An error condition occured during reading line ", reported);
  io::write_free(listing, last_line);
  io::write_free(listing, "Syntax error in inputfile (namelist).");
  error_stop();
}

void read_from_file(std::string_view name) {
  io::write_free(listing, "Reading namelist data from: ", name);
  if (!io::file_exists(name)) {
    io::write_free(listing, "[get_namelist]");
    io::write_free(listing, "ERROR: The input file ", name, " does not exist!!!");
    error_stop();
  }
  io::open_or_fail(input, name, {.status = io::file_status::old_file, .read_only = true});
  const namelist::read_result result = read_hosm(input);
  if (result.error == namelist::read_error::input_error) io::fail("read", name, "the input file cannot be read");
  if (!result.ok()) locate_error(name);
  if (io::close(input) != 0) io::fail("close", name, "the input file cannot be closed");
}

void write_echo() {
  const std::string echo_name =
      text::fit(std::string(config().OUTFILE.trim_blanks()) + ".log_nml", file_name_length);
  const std::string_view name = text::trim_blanks(echo_name);
  const int unit = io::new_unit();
  io::open_or_fail(unit, name, {.status = io::file_status::replace});
  write_hosm(unit, namelist::delimiter::apostrophe);
  if (io::close(unit) != 0) io::fail("close", name, "the echo file cannot be closed");
}

}  // namespace

namespace read_config_detail {

void store_cnml(std::size_t capacity) {
  std::string text = format_hosm(namelist::delimiter::quote);
  const std::size_t required = text::blank_trimmed_length(text);
  if (text.size() > capacity) text.resize(capacity);
  config().cnml = std::move(text);
  const std::string_view kept = text::trim_blanks(config().cnml);
  if (kept.empty() || kept.back() != '/') {
    io::write_free(listing, "ERROR detected in readConfig:");
    io::write_free(listing, "Length of cnml is too small to store namelist.");
    io::write_free(listing, "Please adjust length parameter in declaration.");
    io::write_free(listing, "Minimum required length is: ", required);
    io::write_free(listing, "ERROR detected in readConfig.");
    error_stop();
  }
}

}  // namespace read_config_detail

void readConfig(std::string_view input_file_name, std::optional<std::string_view> namelist_text) {
  if (namelist_text) {
    // A text that holds no complete group counts as a syntax error too.
    if (!read_hosm_text(*namelist_text).ok()) {
      io::write_free(listing, "Syntax error in nameliststring.");
      error_stop();
    }
  } else {
    read_from_file(text::trim_blanks(input_file_name));
  }
  validate_input(listing);
  write_echo();
  read_config_detail::store_cnml(config_state::cnml_capacity);
}
