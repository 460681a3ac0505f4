#include "driver/read_config.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/hosm_group.hpp"
#include "driver/validation.hpp"
#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "state/config.hpp"
#include "state/file_lock.hpp"
#include "state/run_error.hpp"

namespace {

constexpr int listing = io::output_unit;
constexpr int input = io::input_unit;
constexpr std::size_t line_buffer_length = 2000;
constexpr std::string_view scratch_name = "scratch.nml";
// The line that follows the group in an echo file. Read back, the echo is a
// completed group (Tp with its kp, tmax and sf_nout with the added output
// instant, the grid of the domain): the validation takes it as it stands
// instead of completing it a second time. Text after the group's slash is
// no part of the group, so cnml and readers of the group do not see it.
constexpr std::string_view completed_marker =
    "! Completed input of a KEPLI run: read back, tmax, sf_nout and the grid stand as they are.";

// The lines of the input file as the line search copies them: each cut to
// the line buffer and without trailing blanks.
std::vector<std::string> input_lines(std::string_view input_name) {
  if (io::rewind(input) != 0) throw run_error::io_failure("rewind", input_name, io::last_error_reason());
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    const int status = io::read_line(input, line);
    if (status < 0) break;
    if (status > 0) throw run_error::io_failure("read", input_name, io::last_error_reason());
    if (line.size() > line_buffer_length) line.resize(line_buffer_length);
    line.resize(text::blank_trimmed_length(line));
    lines.push_back(line);
  }
  return lines;
}

// Does the copy of the first n lines, closed by a slash, read as a group?
bool copy_reads(const std::vector<std::string>& lines, std::size_t n) {
  std::size_t next = 0;
  const namelist::record_source copy = [&](std::string& record) {
    if (next > n) return -1;
    record = next < n ? lines[next] : std::string("/");
    ++next;
    return 0;
  };
  config_state& c = config();
  const auto items = hosm_items(c);
  return namelist::read_group(copy, hosm_group_name, items).ok();
}

// Finds the first line n after which the first n lines, closed by a slash,
// no longer read as a group, reports it and stops; "scratch.nml" stays with
// that copy. When every copy reads (the fault lies after the last line, as
// with a missing slash), the last line is reported. The copies are read
// from memory; only the one that fails is written out, and not when the
// input file itself is named "scratch.nml".
[[noreturn]] void locate_error(std::string_view input_name) {
  const std::vector<std::string> lines = input_lines(input_name);
  std::size_t n = 1;
  while (n <= lines.size() && copy_reads(lines, n)) ++n;
  if (n > lines.size()) n = std::max<std::size_t>(lines.size(), 1);
  const std::size_t copied = std::min(n, lines.size());

  if (!is_the_input_file(scratch_name, input_name)) {
    const int scratch = io::new_unit();
    io::open_or_fail(scratch, scratch_name, {.status = io::file_status::replace});
    for (std::size_t i = 0; i < copied; ++i) io::write_record(scratch, lines[i]);
    io::write_record(scratch, "/");
    if (io::close(scratch) != 0) throw run_error::io_failure("close", scratch_name, io::last_error_reason());
  }

  throw run_error({listing_free("[get_namelist]"),
                   listing_free("ERROR: An error condition occured during reading line ", n),
                   listing_free(copied == n ? lines[n - 1] : std::string()),
                   listing_free("Syntax error in inputfile (namelist).")});
}

input_group read_from_file(std::string_view name) {
  io::write_free(listing, "Reading namelist data from: ", name);
  if (!io::file_exists(name)) {
    throw run_error(
        {listing_free("[get_namelist]"), listing_free("ERROR: The input file ", name, " does not exist!!!")});
  }
  io::open_or_fail(input, name, {.status = io::file_status::old_file, .read_only = true});
  const namelist::read_result result = read_hosm(input);
  if (result.error == namelist::read_error::input_error)
    throw run_error::io_failure("read", name, io::last_error_reason());
  if (!result.ok()) locate_error(name);
  const std::vector<std::string> lines = input_lines(name);
  const bool completed = std::find(lines.begin(), lines.end(), completed_marker) != lines.end();
  if (io::close(input) != 0) throw run_error::io_failure("close", name, io::last_error_reason());
  return completed ? input_group::completed : input_group::given;
}

// The echo goes to OUTFILE + ".log_nml", the whole name: cut to a name
// buffer, a long OUTFILE would lose the end of the extension and overwrite
// some other file. An input file read under the echo's name (a run started
// from an echo) is not overwritten.
void write_echo(std::optional<std::string_view> input_name) {
  const std::string name = std::string(config().OUTFILE.trim_blanks()) + ".log_nml";
  if (name.find('\0') != std::string::npos) {
    std::string shown;
    for (char c : name) shown += c == '\0' ? std::string("^@") : std::string(1, c);
    throw run_error::io_failure("open", shown, "the file name (OUTFILE) holds a NUL character");
  }
  // Held for the whole run, also when the echo is the input: a second run
  // on this OUTFILE stops here, before it replaces any file of this one.
  lock_output_file(name);
  if (input_name && is_the_input_file(name, *input_name)) {
    io::write_free(listing, "Info: The echo file ", name, " is the input file; it is not overwritten.");
    return;
  }
  const int unit = io::new_unit();
  io::open_or_fail(unit, name, {.status = io::file_status::replace});
  write_hosm(unit, namelist::delimiter::apostrophe);
  io::write_record(unit, completed_marker);
  if (io::close(unit) != 0) throw run_error::io_failure("close", name, io::last_error_reason());
}

}  // namespace

bool is_the_input_file(std::string_view name, std::string_view input_name) {
  std::error_code ec;
  return std::filesystem::equivalent(std::filesystem::path(input_name), std::filesystem::path(name), ec) && !ec;
}

namespace read_config_detail {

// A text that does not fit is cut, so that it no longer ends with the slash;
// the report then gives the length the whole text needs.
void store_cnml(std::size_t capacity) {
  std::string text = format_hosm(namelist::delimiter::quote);
  const std::size_t required = text::blank_trimmed_length(text);
  if (text.size() > capacity) text.resize(capacity);
  config().cnml = std::move(text);
  const std::string_view kept = text::trim_blanks(config().cnml);
  if (kept.empty() || kept.back() != '/') {
    throw run_error({listing_free("ERROR detected in readConfig:"),
                     listing_free("Length of cnml is too small to store namelist."),
                     listing_free("Please adjust length parameter in declaration."),
                     listing_free("Minimum required length is: ", required),
                     listing_free("ERROR detected in readConfig.")});
  }
}

}  // namespace read_config_detail

void readConfig(std::string_view input_file_name, std::optional<std::string_view> namelist_text) {
  input_group group = input_group::given;
  if (namelist_text) {
    // A text that holds no complete group counts as a syntax error too.
    if (!read_hosm_text(*namelist_text).ok()) throw run_error(listing_free("Syntax error in nameliststring."));
  } else {
    group = read_from_file(text::trim_blanks(input_file_name));
  }
  validate_input(listing, group);
  write_echo(namelist_text ? std::nullopt : std::optional(text::trim_blanks(input_file_name)));
  read_config_detail::store_cnml(config_state::cnml_capacity);
}
