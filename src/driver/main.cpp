// Program entry of the wave simulator: KEPLI inputfilename.

#include "driver/fp_mode.hpp"
#include "driver/main_program.hpp"
#include "frame/io.hpp"

namespace {
// Denormals are flushed for the whole run, before any static initialisation
// of the program runs.
[[gnu::constructor(101)]] void set_floating_point_mode() { enable_denormal_flushing(); }
}  // namespace

int main(int argc, char** argv) {
  io::set_command_line(argc, argv);
  io::exit_with_code(main_program());
}
