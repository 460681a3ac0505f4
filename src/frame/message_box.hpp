#pragma once
// Message boxes for a person watching the run. This is a batch program on
// Linux: a box is one line on standard error, the caption and the text, and
// never waits. An error box rings the terminal bell when standard error is
// a terminal.

#include <string>
#include <string_view>

inline constexpr int message_information = 100;
inline constexpr int message_warning = 101;
inline constexpr int message_error = 102;
inline constexpr int message_help = 110;

// "Information", "Warning", "Error", "Help"; "" for any other type.
std::string_view message_caption(int type);

// The line shown for text: cut after its last character that is neither
// white space nor NUL, prefixed by the caption and ": ".
std::string message_box_line(int type, std::string_view text);

void show_message_box(int type, std::string_view text);
