#pragma once
// The program frame: start-up and stop of the program, the unit pair and
// the key store through which the frame and the main program talk.
//
//  - frame_units: which I/O units are the input and the output unit;
//  - frame_keys: up to 100 named texts of 90 characters ("OUTNAME",
//    "INPNAME", "INPFILE", "BATCH");
//  - frame_start connects the output unit to the listing file and prints the
//    banner there; frame_stop closes the listing file;
//  - text routines shared by the frame's modules.
//
// The process ends through io::exit_with_code, which flushes and closes
// every unit first.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "frame/fixed_text.hpp"

// Mode 1 stores the two units as the unit pair, mode 2 returns the pair in
// them; any other mode does nothing.
void frame_units(int mode, int& input_unit, int& output_unit);

inline constexpr std::size_t frame_key_length = 90;
inline constexpr std::size_t frame_key_capacity = 100;

// Operation "PUT" stores value under key (both cut or blank-padded to 90
// characters; a new key beyond the 100th is ignored); "GET" replaces value by
// the text stored under key, blank-padded or cut to value's length, or by
// blanks. Keys match exactly with trailing blanks ignored; other operation
// words do nothing.
void frame_keys(std::string_view operation, std::string_view key, std::string& value);
template <std::size_t N>
void frame_keys(std::string_view operation, std::string_view key, fixed_text<N>& value) {
  std::string field(value.view());
  frame_keys(operation, key, field);
  value.assign(field);
}
// Number of keys stored.
int frame_key_count();

// Starts the frame: connects the output unit to the listing file, the input
// unit to the file named by key INPNAME (if any), and prints the banner. A
// listing or input file that cannot be opened ends the process with status
// 1, so ok is true whenever it returns.
void frame_start(std::string_view id, std::string_view title, std::string_view version, std::string_view update,
                 std::string_view notes, std::string_view date, std::string_view size, bool& ok);

// Stops the frame: closes the output unit (the listing file) and, when key
// INPFILE is set, the input unit. Writes nothing and does not end the process.
void frame_stop(std::string_view id);

// Called with "START" and "STOP"; nothing listens in this program.
void frame_event_hook(std::string_view event, std::string_view id, std::string_view version);

// Text routines.
// Upper-cases a to z in the first n characters of text (n <= 0: nothing).
void upper_case(std::string& text, int n);
char upper_char(char c);
// n less the trailing blanks among the first n characters (NUL counts as a
// character); 0 when they are all blank.
int trailing_blank_length(std::string_view text, int n);
// Splits a NUL-terminated text at its line feeds into records of 125
// characters; text after the last line feed is not stored.
std::vector<fixed_text<125>> split_text_lines(std::string_view text);

// Test support: forgets the keys and restores the unit pair 5 and 6.
void reset_frame_for_testing();
