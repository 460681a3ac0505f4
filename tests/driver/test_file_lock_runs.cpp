// One run at a time on an output file: a run refuses to start while another
// holds its echo or its wave-data file, and never touches that file.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "output/swd_file_reader.hpp"
#include "testing/child_run.hpp"
#include "testing/other_run_lock.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::child_run;
using testing_support::other_run_lock;
using testing_support::read_file;
using testing_support::write_file;

const std::string short_run =
    "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, HS=2.0, TP=8.0, TMAX=30.0, SF_NOUT=4, OUTFILE='run' /\n";

class program_lock : public ::testing::Test {
 protected:
  testing_support::work_dir dir_;
};

// A run whose echo or wave-data file another run holds stops with status 1
// and leaves that file as it was; the refusal of the echo comes before the
// set-up, so no wave-data file is made.
TEST_F(program_lock, a_run_refuses_the_files_another_run_holds) {
  for (const char* held : {"run.log_nml", "run.swd"}) {
    SCOPED_TRACE(held);
    for (const char* f : {"run.log_nml", "run.swd"}) std::filesystem::remove(f);
    write_file("run.nml", short_run);
    write_file(held, "the other run's bytes");
    other_run_lock other(held);
    child_run run("run.nml");
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(read_file(held), "the other run's bytes");
    EXPECT_NE(read_file("KEPLI.LIS").find("\n Error: " + std::string(held) + " is in use by another run.\n"),
              std::string::npos)
        << read_file("KEPLI.LIS");
    if (std::string(held) == "run.log_nml") {
      EXPECT_FALSE(std::filesystem::exists("run.swd"));
    }
  }
}

// Two real runs on one OUTFILE: the second stops at once; the first goes on
// and keeps a file of its own steps only.
TEST_F(program_lock, the_second_of_two_runs_on_one_outfile_stops_and_the_first_goes_on) {
  write_file("first.nml",
             "&HOSM SOLVER='HOSM', M=3, NDIM=2, NX=64, NY=64, H=50.0, HS=3.0, TP=9.0, TA=30.0,\n"
             " TMAX=3000.0, SF_NOUT=601, OUTFILE='run' /\n");
  write_file("second.nml", short_run);
  child_run first("first.nml");
  const auto steps = [] {
    try {
      return swd_test::read_swd("run.swd").steps.size();
    } catch (const std::exception&) {
      return std::size_t{0};
    }
  };
  ASSERT_TRUE(first.wait_until([&] { return steps() >= 1; }));
  {
    child_run second("second.nml");
    EXPECT_EQ(second.finish(), 1);
  }
  EXPECT_NE(read_file("KEPLI.LIS").find(" Error: run.log_nml is in use by another run.\n"), std::string::npos);
  ASSERT_TRUE(first.wait_until([&] { return steps() >= 3; }));
  first.send(SIGTERM);
  EXPECT_EQ(first.finish(), 1);
  const auto f = swd_test::read_swd("run.swd");
  EXPECT_EQ(f.header.shape, 5);  // the first run's 2-D sea, not the second run's 1-D one
  EXPECT_EQ(f.header.steps, static_cast<std::int32_t>(f.steps.size()));
  EXPECT_GE(f.steps.size(), 3u);
}

}  // namespace
