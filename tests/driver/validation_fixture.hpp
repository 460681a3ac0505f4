#pragma once
// Shared set-up of the input-check tests: a fresh configuration, a working
// directory of its own, the listing (unit 6) captured in a file, and runs
// of the validation in this process (for inputs that pass) or in a child
// process (for inputs that end the run).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver/validation.hpp"
#include "frame/io.hpp"
#include "state/config.hpp"
#include "state/error_stop.hpp"
#include "testing/work_dir.hpp"

namespace validation_testing {

inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void connect_listing(const std::string& path) {
  io::open_options options;
  options.status = io::file_status::replace;
  io::open_or_fail(io::output_unit, path, options);
}

// The listing lines as the program writes them: the free-format line of
// the items, with its leading blank.
template <class... T>
std::string line(const T&... items) {
  return io::free_line(items...);
}

// Option list entries that the input never set (NUL characters).
inline option_list unset_options() {
  option_list list;
  list.fill(fixed_text<10>::filled('\0'));
  return list;
}

// A 1-D linear JONSWAP sea given by its peak period, with time series
// instants only: it passes every rule without a line on the listing.
inline void quiet_linear_sea(config_state& c) {
  c.SOLVER = "Linear";
  c.M = 1;
  c.TP = 10.0;
  c.OUTPUT.fill(fixed_text<10>());
  c.TS_NOUT = 10;
}

class validation_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_config();
  }
  void TearDown() override {
    io::reset_for_testing();
    reset_config();
  }

  // Validates the configuration after setup in this process; returns the
  // listing.
  std::vector<std::string> validate(const std::function<void(config_state&)>& setup,
                                    input_group group = input_group::given) {
    reset_config();
    setup(config());
    connect_listing("listing.txt");
    validate_input(io::output_unit, group);
    io::close(io::output_unit);
    return read_lines("listing.txt");
  }

  // Validates in a child process that must end with exit status 1 (the
  // error stop); returns its listing. Values that the child should report
  // back are written by its stop hook into derived.txt.
  std::vector<std::string> refused(const std::function<void(config_state&)>& setup,
                                   const std::function<void(std::FILE*)>& report = nullptr) {
    std::remove("refused.txt");
    EXPECT_EXIT(
        {
          reset_config();
          setup(config());
          connect_listing("refused.txt");
          if (report)
            add_stop_hook([report] {
              std::FILE* f = std::fopen("derived.txt", "w");
              report(f);
              std::fclose(f);
            });
          validate_input(io::output_unit);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    return read_lines("refused.txt");
  }

  testing_support::work_dir dir_;
};

}  // namespace validation_testing
