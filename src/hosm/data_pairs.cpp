#include "hosm/data_pairs.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

// Closes the unit when the reading ends early (a line it cannot use);
// the reading closes it itself otherwise, to see that the close succeeds.
class open_unit {
 public:
  explicit open_unit(int unit) : unit_(unit) {}
  open_unit(const open_unit&) = delete;
  open_unit& operator=(const open_unit&) = delete;
  ~open_unit() {
    if (unit_ != 0) io::close(unit_);
  }
  int release() { return std::exchange(unit_, 0); }

 private:
  int unit_;
};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The next item of text at or after pos (empty at the end of the text).
std::string_view next_item(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_separator(text[pos])) ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && !is_separator(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// A finite number in integer, decimal or exponent form. strtod alone would
// also take "nan", "inf" and hexadecimal forms, so the characters are
// checked first.
bool parse_number(std::string_view item, double& value) {
  if (item.empty() || item.find_first_not_of("0123456789+-.eEdD") != std::string_view::npos) return false;
  std::string s(item);
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// item empty: the line holds one number only.
[[noreturn]] void bad_line(std::string_view file_name, std::int64_t line_number, std::string_view item) {
  std::string why = "line ";
  why += std::to_string(line_number);
  if (item.empty()) {
    why += ": a data line needs two numbers, this one holds one";
  } else {
    why += ": \"";
    why += item;
    why += "\" is not a finite number";
  }
  throw run_error::io_failure("read", file_name, why);
}

}  // namespace

data_pairs read_data_pairs(std::string_view file_name) {
  const int unit = io::new_unit();
  io::open_options options;
  options.status = io::file_status::old_file;
  options.read_only = true;
  options.regular_only = true;
  if (io::open(unit, file_name, options) != 0) throw run_error::io_failure("open", file_name, io::last_error_reason());
  open_unit open(unit);

  data_pairs pairs;
  std::string line;
  std::int64_t line_number = 0;
  for (;;) {
    const int status = io::read_line(unit, line);
    if (status == -1) break;
    if (status != 0) throw run_error::io_failure("read", file_name, io::last_error_reason());
    ++line_number;
    std::string_view text(line);
    text = text.substr(0, text.find_first_of("#!"));
    std::size_t pos = 0;
    const std::string_view a = next_item(text, pos);
    if (a.empty()) continue;  // blank or comment only
    const std::string_view b = next_item(text, pos);
    double x = 0.0, y = 0.0;
    if (!parse_number(a, x)) bad_line(file_name, line_number, a);
    if (!parse_number(b, y)) bad_line(file_name, line_number, b);
    pairs.first.push_back(x);
    pairs.second.push_back(y);
    pairs.line.push_back(line_number);
  }
  if (io::close(open.release()) != 0) throw run_error::io_failure("close", file_name, io::last_error_reason());
  return pairs;
}
