#pragma once
// The program's own logic: start-up (identity, frame, listing file, command
// line, input group), the output choice, the run and the end of the run.

#include <cstddef>

// Runs the program; returns the exit status of a normal end (0). A failure
// ends the process here with a non-zero status (end_on_error), unless the
// frame's I/O layer has ended it at once.
int main_program();

// Maximum length of the input file name.
inline constexpr std::size_t input_file_name_length = 200;

// The output choice: every OUTPUT entry becomes "swd", or "swd_old" when
// that was selected and "swd" was not, with an "Info:" line on unit 6.
void reduce_output_choice();
