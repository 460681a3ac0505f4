#pragma once
// Shared set-up of the input-check tests: a fresh configuration, a working
// directory of its own, the listing (unit 6) captured in a file, and runs
// of the validation, for inputs that pass and for inputs that it refuses.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/validation.hpp"
#include "frame/io.hpp"
#include "state/config.hpp"
#include "testing/run_error_checks.hpp"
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

  // Runs a check that must raise the error stop, with the listing on a file
  // of its own; returns the listing as the run's ending leaves it: the lines
  // the check wrote, then the lines of the error.
  std::vector<std::string> listing_of_refusal(const std::function<void()>& check) {
    connect_listing("refused.txt");
    const testing_support::error_report report = testing_support::report_of(check);
    io::close(io::output_unit);
    EXPECT_EQ(report.status, 1);
    std::vector<std::string> lines = read_lines("refused.txt");
    for (auto& text : testing_support::listing_texts(report)) lines.push_back(std::move(text));
    return lines;
  }

  // Validates the configuration after setup, which must be refused; returns
  // the listing (listing_of_refusal).
  std::vector<std::string> refused(const std::function<void(config_state&)>& setup) {
    reset_config();
    setup(config());
    return listing_of_refusal([] { validate_input(io::output_unit); });
  }

  testing_support::work_dir dir_;
};

}  // namespace validation_testing
