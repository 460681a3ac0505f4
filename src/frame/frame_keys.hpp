#pragma once
// The unit pair and the key store through which the frame and the main
// program talk:
//
//  - frame_units: which I/O units are the input and the output unit;
//  - frame_keys: up to 100 named texts of 90 characters ("OUTNAME",
//    "INPNAME", "INPFILE", "BATCH").

#include <cstddef>
#include <string>
#include <string_view>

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

// Test support: forgets the keys and restores the unit pair 5 and 6.
void reset_frame_for_testing();
