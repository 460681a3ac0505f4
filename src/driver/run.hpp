#pragma once
// The work of a run between the start-up and the end report. The main
// program calls these in order:
//
//   read_input_group(name)  reads, validates, completes and echoes the
//                           input group HOSM (readConfig)
//   run_set_up()            grids, numerical services, schedule, initial
//                           condition, wave model, kinematics and writers
//   run_time_loop()         output at t = 0 and the loop over the output
//                           instants; leaves run_state().run_failed
//   end_run()               the end report, the hand-over to the result-file
//                           writer, the release of the model and the close
//                           of the wave-data file; after a failed loop it
//                           ends the process ("Program exited with error.")
//
// write_end_report writes the end report's lines.

#include <cstdint>
#include <string_view>

void read_input_group(std::string_view input_file_name);
void run_set_up();
void run_time_loop();
// Returns only when the loop ended normally.
void end_run();

// The end report on unit 6: the function-evaluation count (for the solvers
// that integrate) and the CPU seconds spent.
void write_end_report(std::int64_t evaluations, double cpu_seconds);
