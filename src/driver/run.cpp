#include "driver/run.hpp"

#include <string>

#include "driver/read_config.hpp"
#include "driver/run_objects.hpp"
#include "frame/fixed_text.hpp"
#include "frame/frame.hpp"
#include "frame/io.hpp"
#include "state/run_error.hpp"

void read_input_group(run_objects& run, std::string_view input_file_name) {
  run.input_file = std::string(text::trim_blanks(input_file_name));
  readConfig(input_file_name);
}

namespace {

void write_lines(const run_error& error) {
  for (const auto& line : error.lines()) {
    if (line.to == message_line::destination::console)
      io::write_console(line.text);
    else
      io::write_record(io::output_unit, line.text);
  }
}

}  // namespace

void end_on_error(run_objects& run, const run_error& error) {
  write_lines(error);
  if (error.how_it_ends() == run_error::ending::io_failure) io::fail(error.operation(), error.file(), error.reason());
  try {
    close_writers(run);
  } catch (const run_error& failed_close) {
    // The writer that failed is closed already; the others close at this
    // error's own ending, when it is an error stop.
    end_on_error(run, failed_close);
  }
  frame_stop("KEPLI");
  io::exit_with_code(1);
}
