/*
 * Brackets a run of the program. The start fetches the unit pair, connects the listing file and
 * then the input file, and prints the banner, which needs the output unit to be connected by then.
 * The stop fetches the pair anew, since no state is held here between the two calls.
 */
#include "frame/frame.hpp"

#include <string>

#include "frame/banner.hpp"
#include "frame/files.hpp"
#include "frame/frame_keys.hpp"
#include "frame/io.hpp"

void frame_start(std::string_view id, std::string_view title, std::string_view version, std::string_view update,
                 std::string_view notes, std::string_view date, std::string_view size, bool& ok) {
  int input_unit = 0;
  int output_unit = 0;
  frame_units(2, input_unit, output_unit);
  open_listing_file(id, output_unit);
  open_input_file(id, input_unit);
  print_banner(output_unit, id, title, version, update, notes, date, size);
  frame_event_hook("START", id, version);
  ok = true;
}

void frame_stop(std::string_view id) {
  frame_event_hook("STOP", id, std::string_view("\0", 1));
  int input_unit = 0;
  int output_unit = 0;
  frame_units(2, input_unit, output_unit);
  int status = 0;
  // Lines of the listing file that cannot be written out make the run a
  // failure, even at its normal end.
  const std::string listing = io::file_name(output_unit);
  // Closing drops the name from the unit's table entry, so the name for the error report is
  // fetched before it.
  close_unit_entry(output_unit, status);
  if (status != 0) io::fail("write", listing.empty() ? "standard output" : listing, io::last_errno());
  std::string input_file(80, ' ');
  frame_keys("GET", "INPFILE", input_file);
  if (text::blank_trimmed_length(input_file) > 0) close_unit(input_unit, status);
}

void frame_event_hook(std::string_view, std::string_view, std::string_view) {}
