#pragma once
// The program's own logic: start-up (identity, frame, listing file, command
// line, input group), the output choice, the run and the end of the run.

#include <cstddef>

// Runs the program; returns the exit status of a normal end (0). Every
// failure ends the process on its own with a non-zero status, a run_error
// from below through end_on_error.
int main_program();

// Maximum length of the input file name.
inline constexpr std::size_t input_file_name_length = 200;

// The output choice: every OUTPUT entry becomes "swd", or "swd_old" when
// that was selected and "swd" was not, with an "Info:" line on unit 6.
void reduce_output_choice();
