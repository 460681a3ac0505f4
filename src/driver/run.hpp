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
//   release_run()           hands the series to the result-file writer,
//                           releases the model and closes the writers
//
// function_evaluations() and integration_start_cpu() feed the end report.

#include <string_view>

void read_input_group(std::string_view input_file_name);
void run_set_up();
void run_time_loop();
// Right-hand-side evaluations of the model's integrator over the run.
long long function_evaluations();
// Process CPU time read when the integration started.
double integration_start_cpu();
void release_run();
