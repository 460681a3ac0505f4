#pragma once
// Named run arguments and batch mode.
//
// A run argument is a name with an optional value. Lookups accept any
// unique abbreviation of a name, each part between hyphens abbreviated on
// its own ("R-M" selects RUN-MODE); a full name wins over abbreviations and
// "EXIT" is never abbreviated. This program is given no run arguments and
// never stores key BATCH, so every lookup answers "not found" and it runs
// attended; the services stand for callers that set arguments.
//
// Status values of a lookup: 0 found, 1 not found (or found without a
// value), 2 ambiguous, -4 the value was cut to the field, -99 out of memory.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// True in batch mode (decided once per process): run argument RUN-MODE is
// "BATCH" (in any case), BATCH is "ON", INTERFACE or INTER is "LINE", or
// key BATCH of the frame's key store is "ON" (in any case).
bool is_batch_mode();

// The value of the run argument that name selects, blank-padded or cut to
// value's length; blanks when there is none.
void get_argument_value(std::string_view name, std::string& value, int& status);
// The value of the run argument that name selects, if it has one.
std::optional<std::string> lookup_argument_value(std::string_view name, int& status);

// Index of the name that text selects: the full match, else the only
// abbreviation; -1 when ambiguous, -2 when nothing matches.
int find_argument_keyword(std::span<const std::string> names, std::string_view text);
// -1 when text is keyword in full (case ignored), the keyword's length when
// text abbreviates it, 0 otherwise.
int match_argument_keyword(std::string_view keyword, std::string_view text);

// The known argument keywords: each keyword, then "NO" before each one that
// may be negated, with the index of its keyword and its allowed values
// (empty: any value).
struct argument_keyword {
  std::string name;
  int keyword = 0;
  std::vector<std::string> values;
};
// Builds the keyword tables; 1 when built, 0 when memory ran out.
int init_argument_tables();
// The tables built by init_argument_tables (empty before).
const std::vector<argument_keyword>& argument_keywords();

// Blank-padded fields and plain texts: text without trailing blanks, at
// least its first character (none when memory runs out); and field := text
// cut or blank-padded to n characters, answering 1 when text was cut.
std::optional<std::string> padded_to_terminated(std::string_view text);
int terminated_to_padded(const std::optional<std::string>& text, std::size_t n, std::string& field);

struct run_argument {
  std::string name;
  std::optional<std::string> value;
};
// Gives the process its run arguments.
void set_run_arguments(std::vector<run_argument> arguments);

// Test support: no run arguments, batch mode undecided, no tables.
void reset_run_arguments_for_testing();
