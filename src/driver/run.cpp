#include "driver/run.hpp"

#include "driver/read_config.hpp"
#include "driver/run_objects.hpp"
#include "frame/fixed_text.hpp"

// The one run of the process. It is never destroyed: an error stop ends the
// process from anywhere, and the writers close after its message through the
// stop hooks that hold them (closed_at_error_stop), not through destructors
// that would run after the FFT layer is gone.
namespace {
run_objects& the_run() {
  static auto* run = new run_objects;
  return *run;
}
}  // namespace

void read_input_group(std::string_view input_file_name) {
  the_run().input_file = std::string(text::trim_blanks(input_file_name));
  readConfig(input_file_name);
}

void run_set_up() { run_setup(the_run()); }

void run_time_loop() { run_loop(the_run()); }

void end_run() { finish_run(the_run()); }
