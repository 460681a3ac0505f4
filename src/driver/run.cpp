#include "driver/run.hpp"

#include "driver/read_config.hpp"
#include "frame/io.hpp"

// The set-up, the time loop and the writers are not built
// yet: a run reads nothing, builds nothing and integrates nothing.
namespace {
double start_cpu = 0.0;
}  // namespace

void read_input_group(std::string_view input_file_name) { readConfig(input_file_name); }

void run_set_up() {}

void run_time_loop() { start_cpu = io::cpu_time(); }

long long function_evaluations() { return 0; }

double integration_start_cpu() { return start_cpu; }

void release_run() {}
