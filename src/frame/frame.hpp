#pragma once
// The program frame: start-up and stop of the program.
//
//  - frame_start connects the output unit to the listing file and prints the
//    banner there; frame_stop closes the listing file. Both find the units
//    and the file names in the unit pair and the key store (frame_keys.hpp).
//
// The process ends through io::exit_with_code, which flushes and closes
// every unit first.

#include <string_view>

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
