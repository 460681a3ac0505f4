#pragma once
// The run as the program's entry drives it, on the run's objects, which
// main_program owns for the whole run:
//
//   read_input_group(run, name)  reads, validates, completes and echoes the
//                                input group HOSM (readConfig)
//   run_setup(run)               grids, numerical services, schedule, initial
//                                condition, wave model, kinematics and
//                                writers (run_objects.hpp)
//   run_loop(run)                output at t = 0 and the loop over the output
//                                instants; leaves run_state().run_failed
//   finish_run(run)              the end report, the hand-over to the
//                                result-file writer, the release of the model
//                                and the close of the wave-data file; after a
//                                failed loop it raises the error stop
//                                ("Program exited with error.")
//
// A failure in any of them raises a run_error (state/run_error.hpp), a stop
// signal that reaches a safe point of the set-up stop_signalled, a request
// that the machine cannot hold std::bad_alloc; main_program catches each and
// ends the run with end_on_error.
//
// write_end_report writes the end report's lines.

#include <cstdint>
#include <string_view>

struct run_objects;
class run_error;

void read_input_group(run_objects& run, std::string_view input_file_name);

// Ends the process after a failure of the run. The error's lines come first,
// in their order. Then the error stop closes the run's wave-data writers
// that are still open (the current layout first), each with its warning
// when the steps fall short of the header's count, stops the frame and
// exits with status 1; the I/O ending takes io::fail instead, which cuts
// every file back to its whole records, reports and exits with status 2,
// without a writer's close. A writer whose close fails ends the process the
// way its own error says.
[[noreturn]] void end_on_error(run_objects& run, const run_error& error);

// The end report on unit 6: the function-evaluation count (for the solvers
// that integrate) and the CPU seconds spent.
void write_end_report(std::int64_t evaluations, double cpu_seconds);
