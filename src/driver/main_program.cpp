#include "driver/main_program.hpp"

#include <new>
#include <string>

#include "driver/identification.hpp"
#include "driver/run.hpp"
#include "driver/run_memory.hpp"
#include "driver/run_objects.hpp"
#include "frame/frame.hpp"
#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "state/config.hpp"
#include "state/run_error.hpp"
#include "state/stop_signal.hpp"

namespace {

fixed_text<200> program_stem;
fixed_text<input_file_name_length> input_file_name;

void write_output_line(const std::string& label, const option_list& list) {
  std::string line = io::free_line(label);
  for (const auto& entry : list) line += entry.view();
  io::write_record(io::output_unit, line);
}

}  // namespace

void reduce_output_choice() {
  option_list& output = config().OUTPUT;
  if (any_equals(output, "swd")) {
    output.fill(fixed_text<10>("swd"));
    write_output_line("Info: output = ", output);
  } else if (any_equals(output, "swd_old")) {
    output.fill(fixed_text<10>("swd_old"));
    write_output_line("Info: output = ", output);
  } else {
    output.fill(fixed_text<10>("swd"));
    io::write_free(io::output_unit, "Info: Only SWD output format is supported.");
    write_output_line("      output = ", output);
  }
}

namespace {

int run_program(run_objects& run) {
  install_stop_signal_handlers();
  program_stem.assign("KEPLI");
  set_program_identification("KEPLI", "Tarni Wave Modeller", program_version, "", "", release_date(build_date()));
  const program_identification& ids = identification();

  int input_unit = io::input_unit;
  int output_unit = io::output_unit;
  frame_units(1, input_unit, output_unit);
  std::string listing = std::string(program_stem.trim_blanks()) + ".LIS";
  frame_keys("PUT", "OUTNAME", listing);
  bool started = false;
  frame_start(ids.id.view(), ids.title.view(), ids.version.view(), ids.update.view(), ids.notes.view(),
              ids.date.view(), "SHORT", started);

  if (io::argument_count() != 1)
    throw run_error({listing_free("Usage: KEPLI inputfilename"), listing_free("An input file must be specified.")});
  // A longer name would be cut to the name of some other file.
  const std::string argument = io::argument(1);
  if (text::blank_trimmed_length(argument) > input_file_name_length)
    throw run_error(
        {listing_free("Error: The input file name is longer than 200 characters:"), listing_free(argument)});
  input_file_name.assign(argument);
  read_input_group(run, input_file_name.view());

  reduce_output_choice();

  run_setup(run);
  run_loop(run);
  finish_run(run);
  frame_stop(ids.id.view());
  return 0;
}

}  // namespace

// The run's objects live in this scope: a failure ends the process inside
// it, a normal end returns after the frame has stopped and the writers have
// closed. A failure raised anywhere in the run (a run_error) ends it here:
// its message lines first, then its ending, in which an error stop closes
// the wave-data writers that are still open, with their warnings, before
// the frame stops. A request that the machine cannot hold (a huge grid,
// output schedule or time-series store) ends as the out-of-memory error of
// the run, not as an abort, so the writers keep what they hold. A stop
// signal that reaches a safe point of the set-up ends the run the same way
// (the run loop ends its own).
int main_program() {
  run_objects run;
  try {
    return run_program(run);
  } catch (const run_error& error) {
    end_on_error(run, error);
  } catch (const stop_signalled& stop) {
    end_on_error(run,
                 run_error(listing_free("Run stopped by signal ", signal_name(stop.signal), " during the set-up.")));
  } catch (const std::bad_alloc&) {
    end_on_error(run, not_enough_memory());
  }
}
