#include "frame/run_arguments.hpp"

#include <new>
#include <utility>

#include "frame/fixed_text.hpp"
#include "frame/frame_keys.hpp"
#include "frame/frame_text.hpp"

namespace {

struct keyword_entry {
  std::string_view name;
  bool negatable;
};

constexpr keyword_entry keyword_table[] = {
    {"EXECUTABLE", false},         {"HEADER", true},
    {"PREFIX", false},             {"NAME", false},
    {"STATUS", false},             {"ARGFILE", true},
    {"INTERFACE", false},          {"COMPANY-NAME", true},
    {"DISPLAY-DEVICE", false},     {"DISPLAY-COLOUR", false},
    {"PLOT-COLOUR", false},        {"PLOT-FORMAT", false},
    {"PLOT-PAGE-SIZE", false},     {"PLOT-ORIENTATION", false},
    {"READ-SUPERELEMENT", true},   {"WRITE-SUPERELEMENT", true},
    {"COMMAND-FILE", true},        {"FORCED-EXIT", true},
    {"MENUFILE", true},            {"HELPFILE", true},
    {"ARGINFO", true},             {"STRUCTURE-TYPE", false},
    {"EYEDIR-X", false},           {"EYEDIR-Y", false},
    {"EYEDIR-Z", false},           {"PROGRAM", true},
    {"VERSION", true},             {"MODE", true},
    {"PARENT-NETADDR", false},     {"PARENT-NODE", false},
    {"NETDEBUG", true},            {"WINDOW-SIZE", false},
    {"PRINT-FORMFEED", false},     {"INPUT-FILE", true},
};

struct value_list {
  std::string_view keyword;
  std::vector<std::string_view> values;
};

const std::vector<value_list>& value_lists() {
  static const std::vector<value_list> lists = {
      {"HEADER", {"NONE", "SHORT"}},
      {"STATUS", {"OLD", "NEW", "UNKNOWN"}},
      {"INTERFACE", {"LINE", "WINDOWS", "PICK", "COMMAND"}},
      {"DISPLAY-DEVICE",
       {"3279", "APOLLO", "CDC-721", "DUMMY", "EGA", "SVGA-600x800", "SVGA-1024x768", "TDV-2200", "TPAZ-MONO",
        "TPAZ-COLOUR", "TX4014-15-16-54", "TX4105", "TX4107-09-13-15", "VT125", "VT240", "VT340", "VGA",
        "WESTWARD-3219", "WESTWARD-3220", "X-WINDOW"}},
      {"DISPLAY-COLOUR", {"ON", "OFF"}},
      {"PLOT-COLOUR", {"ON", "OFF", "GREYSCALE"}},
      {"PLOT-FORMAT",
       {"CGM-BINARY", "HPGL-2", "HPGL-7470", "HPGL-7550", "LN03-PLUS", "POSTSCRIPT", "TARNI-NEUTRAL",
        "WINDOWS-PRINTER"}},
      {"PLOT-PAGE-SIZE", {"A0", "A1", "A2", "A3", "A4", "A5"}},
      {"PLOT-ORIENTATION", {"PORTRAIT", "LANDSCAPE"}},
      {"ARGINFO", {"NONE", "ERROR", "ALL"}},
      // Form feeds as an ASCII character, or "1" in column one.
      {"PRINT-FORMFEED", {"ASCII", "FORTRAN"}},
  };
  return lists;
}

struct argument_state {
  std::vector<run_argument> arguments;
  std::vector<std::string> names;  // the arguments' names, for matching
  int batch_flag = -1;             // -1 undecided, 0 no, 1 yes
  bool tables_built = false;
  std::vector<argument_keyword> tables;
};

argument_state& state() {
  static argument_state s;
  return s;
}

std::vector<std::string> allowed_values(std::string_view keyword) {
  for (const value_list& list : value_lists())
    if (list.keyword == keyword) return {list.values.begin(), list.values.end()};
  return {};
}

// The run argument's value in a field of 80, upper-cased over 10 characters
// when asked.
std::string argument_field(std::string_view name, bool upper) {
  std::string value(80, ' ');
  int status = 0;
  get_argument_value(name, value, status);
  if (upper) upper_case(value, 10);
  return value;
}

}  // namespace

bool is_batch_mode() {
  argument_state& s = state();
  if (s.batch_flag == 0 || s.batch_flag == 1) return s.batch_flag == 1;
  s.batch_flag = 0;
  if (text::padded_equal(argument_field("RUN-MODE", true), "BATCH")) s.batch_flag = 1;
  if (text::padded_equal(argument_field("BATCH", false), "ON")) s.batch_flag = 1;
  if (text::padded_equal(argument_field("INTERFACE", false), "LINE")) s.batch_flag = 1;
  if (text::padded_equal(argument_field("INTER", false), "LINE")) s.batch_flag = 1;
  std::string key(10, ' ');
  frame_keys("GET", "BATCH", key);
  upper_case(key, 10);
  if (text::padded_equal(key, "ON")) s.batch_flag = 1;
  return s.batch_flag == 1;
}

void get_argument_value(std::string_view name, std::string& value, int& status) {
  const std::optional<std::string> copy = padded_to_terminated(name);
  if (!copy) {
    status = -99;
    return;
  }
  const std::optional<std::string> text = lookup_argument_value(*copy, status);
  if (terminated_to_padded(text, value.size(), value) == 1) status = -4;
}

std::optional<std::string> lookup_argument_value(std::string_view name, int& status) {
  argument_state& s = state();
  int index = -2;
  if (!name.empty() && !s.arguments.empty()) {
    if (!s.tables_built && init_argument_tables() == 0) {
      status = -99;
      return std::nullopt;
    }
    index = find_argument_keyword(s.names, name);
  }
  if (index >= 0) {
    const run_argument& argument = s.arguments[static_cast<std::size_t>(index)];
    status = argument.value ? 0 : 1;
    return argument.value;
  }
  status = index == -1 ? 2 : 1;
  return std::nullopt;
}

int find_argument_keyword(std::span<const std::string> names, std::string_view text) {
  int full = -1;
  int remembered = -1;
  int matched = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int r = match_argument_keyword(names[i], text);
    if (r == -1) {
      if (full >= 0) return -1;
      full = static_cast<int>(i);
    } else if (r > 0 && full < 0) {
      remembered = static_cast<int>(i);
    }
    if (r != 0) ++matched;
  }
  if (full >= 0) return full;
  if (matched == 1) return remembered;
  return matched >= 2 ? -1 : -2;
}

int match_argument_keyword(std::string_view keyword, std::string_view text) {
  if (text.empty()) return 0;
  std::string key(keyword);
  upper_case(key, static_cast<int>(key.size()));
  const bool may_skip = key.find(' ') == std::string::npos;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < key.size() && j < text.size()) {
    if (key[i] == upper_char(text[j])) {
      ++i;
      ++j;
      continue;
    }
    // A hyphen in the text ends the abbreviation of one part of the keyword.
    if (text[j] != '-' || j == 0 || !may_skip) return 0;
    const std::size_t hyphen = key.find('-', i);
    if (hyphen == std::string::npos) return 0;
    i = hyphen + 1;
    ++j;
  }
  if (j < text.size()) return 0;
  if (text.size() == key.size()) return -1;
  return key == "EXIT" ? 0 : static_cast<int>(key.size());
}

int init_argument_tables() {
  argument_state& s = state();
  try {
    std::vector<argument_keyword> tables;
    for (std::size_t k = 0; k < std::size(keyword_table); ++k)
      tables.push_back({std::string(keyword_table[k].name), static_cast<int>(k), allowed_values(keyword_table[k].name)});
    for (std::size_t k = 0; k < std::size(keyword_table); ++k)
      if (keyword_table[k].negatable)
        tables.push_back({"NO" + std::string(keyword_table[k].name), static_cast<int>(k), {}});
    s.tables = std::move(tables);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  s.tables_built = true;
  return 1;
}

const std::vector<argument_keyword>& argument_keywords() { return state().tables; }

std::optional<std::string> padded_to_terminated(std::string_view text) {
  try {
    if (text.empty()) return std::string();
    return std::string(text.substr(0, std::max<std::size_t>(text::blank_trimmed_length(text), 1)));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

int terminated_to_padded(const std::optional<std::string>& text, std::size_t n, std::string& field) {
  field.assign(n, ' ');
  if (!text) return 0;
  field = text::fit(*text, n);
  return text->size() > n ? 1 : 0;
}

void set_run_arguments(std::vector<run_argument> arguments) {
  argument_state& s = state();
  s.arguments = std::move(arguments);
  s.names.clear();
  for (const run_argument& a : s.arguments) s.names.push_back(a.name);
}

void reset_run_arguments_for_testing() { state() = argument_state{}; }
