#pragma once
// The banner page that opens the listing file, and the date and time texts
// of the frame.
//
// print_banner draws the word "tarni" in asterisks, a box with the program
// id and title, the support line, the information block (version, release
// date, access date and time, user, computer, operating system, CPU id,
// installation), optional notes and the rights line. The size keyword
// chooses the form:
//
//   "NONE"                       nothing (no system data is fetched)
//   "SHORT", "SHORT/SMALL"       narrow, 79 columns
//   "NARROW", "NARROW/SMALL"     narrow with a "1" on line 1 (page eject)
//   "LONG", "WIDE"               wide, 131 columns, id in block letters
//   anything else                wide in batch mode, else as "SHORT"
//
// The "/SMALL" forms replace the picture by the spaced word "T  A  R  N  I".

#include <array>
#include <string>
#include <string_view>

// The rights line under the information block.
inline constexpr std::string_view rights_line = "Copyright (C) Vestrel. All rights reserved.";

// Writes the banner of the size keyword on unit.
void print_banner(int unit, std::string_view id, std::string_view title, std::string_view version,
                  std::string_view update, std::string_view notes, std::string_view date, std::string_view size);

// Draws word in block letters of the fill character into the seven rows
// (all of one length, the row length). Characters without a glyph are
// skipped; a glyph that does not fit ends the drawing. Returns the columns
// used: the glyph widths plus 2 between neighbours.
int block_letters(std::string_view word, char fill, std::array<std::string, 7>& rows);

// With flag 0 writes the first length characters of text as one record on
// the frame's output unit; any other flag writes nothing.
void write_output_line(int flag, std::string_view text, int length);

// Converts between YYMMDD and DD-MON-YY, and between YYYYMMDD and
// DD-MON-YYYY, in either direction, by the length of input (up to its first
// blank after the first character). Only the positions of the result are
// written; an input of another length, an output field too short for it or
// a month number outside 1 to 12 leaves output unchanged. Unknown month
// letters give month "00".
void date_reformat(std::string_view input, std::string& output);

// Today as DD-MON-YYYY; a field shorter than 11 stays blank.
void access_date(std::string& field);
// The time of day as HH:MM:SS in positions 1 to 8 (as far as the field
// reaches); the rest of the field is left as it was.
void access_time(std::string& field);
