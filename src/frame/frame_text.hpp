#pragma once
// Text routines shared by the frame's modules.

#include <string>
#include <string_view>
#include <vector>

#include "frame/fixed_text.hpp"

// Upper-cases a to z in the first n characters of text (n <= 0: nothing).
void upper_case(std::string& text, int n);
char upper_char(char c);
// n less the trailing blanks among the first n characters (NUL counts as a
// character); 0 when they are all blank.
int trailing_blank_length(std::string_view text, int n);
// Splits a NUL-terminated text at its line feeds into records of 125
// characters; text after the last line feed is not stored.
std::vector<fixed_text<125>> split_text_lines(std::string_view text);
