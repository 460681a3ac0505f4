// Runs stopped from outside: by the signals of a batch queue, an operator or
// a closed terminal, by a kill, and by a closed pipe on standard output.
// Each leaves a wave-data file whose header counts exactly its whole steps.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "output/swd_file_reader.hpp"
#include "testing/child_run.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::child_run;
using testing_support::read_file;
using testing_support::write_file;

// A 2-D HOSM sea of several minutes: about a tenth of a second an output
// step, each step 68640 bytes.
const std::string long_run =
    "&HOSM SOLVER='HOSM', M=3, NDIM=2, NX=64, NY=64, H=50.0, HS=3.0, TP=9.0, TA=30.0,\n"
    " TMAX=3000.0, SF_NOUT=601, OUTFILE='run' /\n";

// Whole steps in run.swd so far; 0 while even the header is incomplete.
std::size_t whole_steps() {
  try {
    return swd_test::read_swd("run.swd").steps.size();
  } catch (const std::exception&) {
    return 0;
  }
}

// The header's count against the steps the file holds, and the bytes after
// the last whole step.
struct file_check {
  std::int32_t count;
  std::size_t steps;
  std::size_t trailing;
};
file_check check_file() {
  const auto f = swd_test::read_swd("run.swd");
  const std::size_t step_bytes = f.header.arrays_per_step() * f.header.values_per_array() * 8;
  return {f.header.steps, f.steps.size(), f.file_size - f.header.size - f.steps.size() * step_bytes};
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class stop_signal_run : public ::testing::TestWithParam<int> {
 protected:
  testing_support::work_dir dir_;
};

// The queue's, the operator's and the terminal's signals end the run after
// its last whole step, through the failure ending of the loop.
TEST_P(stop_signal_run, ends_after_the_last_whole_step_and_says_why) {
  const int signal = GetParam();
  write_file("run.nml", long_run);
  child_run run("run.nml");
  ASSERT_TRUE(run.wait_until([] { return whole_steps() >= 2; })) << read_file("KEPLI.LIS");
  run.send(signal);
  EXPECT_EQ(run.finish(), 1);

  const file_check f = check_file();
  EXPECT_GE(f.steps, 2u);
  EXPECT_LT(f.steps, 602u);
  EXPECT_EQ(f.count, static_cast<std::int32_t>(f.steps));
  EXPECT_EQ(f.trailing, 0u);
  const std::string listing = read_file("KEPLI.LIS");
  const std::string name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGQUIT";
  EXPECT_NE(listing.find("\n Run stopped by signal " + name + " after t = "), std::string::npos) << listing;
  EXPECT_NE(listing.find(" Number of provided time steps = " + std::to_string(f.steps) + "\n"), std::string::npos);
  EXPECT_TRUE(ends_with(listing, " Program exited with error.\n")) << listing;
  EXPECT_EQ(read_file("stderr.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(signals, stop_signal_run, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT));

class stopped_run : public ::testing::Test {
 protected:
  testing_support::work_dir dir_;
};

// One output step over the whole run: the signal is honoured inside it, at
// the next right-hand-side evaluation of each integrator, not minutes later
// at its end.
TEST_F(stopped_run, a_signal_inside_a_long_step_ends_the_run_soon) {
  for (const char* solver : {"ODESOLVER='ode113'", "ODESOLVER='rkf45'", "ODESOLVER='rkf45_step', DT=0.1",
                             "SOLVER='SecondOrderODE', M=2"}) {
    SCOPED_TRACE(solver);
    std::filesystem::remove("run.swd");
    write_file("run.nml",
               "&HOSM SOLVER='HOSM', M=3, NDIM=2, NX=64, NY=64, H=50.0, HS=3.0, TP=9.0, TA=30.0,\n"
               " TMAX=3000.0, SF_NOUT=2, OUTFILE='run', " + std::string(solver) + " /\n");
    child_run run("run.nml");
    ASSERT_TRUE(run.wait_until([] { return whole_steps() >= 1; }));
    run.send(SIGTERM);
    EXPECT_EQ(run.finish(1.0), 1);
    const file_check f = check_file();
    EXPECT_EQ(f.count, 1);
    EXPECT_EQ(f.steps, 1u);
    EXPECT_EQ(f.trailing, 0u);
    EXPECT_NE(read_file("KEPLI.LIS").find("\n Run stopped by signal SIGTERM after t = 0.0\n"), std::string::npos);
  }
}

// The second-order start of a 256 x 256 sea takes far longer than this test:
// a signal in it ends the run before any wave-data file exists.
TEST_F(stopped_run, a_signal_in_the_set_up_ends_the_run_soon) {
  write_file("run.nml",
             "&HOSM SOLVER='HOSM', M=3, NDIM=2, NX=256, NY=256, H=50.0, HS=3.0, TP=9.0, TA=30.0,\n"
             " TMAX=3000.0, SF_NOUT=601, OUTFILE='run', INIT_SECONDORDER=.TRUE. /\n");
  child_run run("run.nml");
  ASSERT_TRUE(run.wait_until([] { return std::filesystem::exists("run.log_nml"); }));
  ::usleep(100000);
  run.send(SIGTERM);
  EXPECT_EQ(run.finish(1.0), 1);
  EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"), "\n Run stopped by signal SIGTERM during the set-up.\n"))
      << read_file("KEPLI.LIS");
  EXPECT_FALSE(std::filesystem::exists("run.swd"));
}

// A kill gives the program no chance to act: the count in the header, kept
// true after every step, still matches the whole steps; only a step being
// written can follow them.
TEST_F(stopped_run, a_killed_run_leaves_a_header_that_counts_its_whole_steps) {
  write_file("run.nml", long_run);
  child_run run("run.nml");
  ASSERT_TRUE(run.wait_until([] { return whole_steps() >= 3; }));
  run.send(SIGKILL);
  EXPECT_EQ(run.finish(), -SIGKILL);
  const file_check f = check_file();
  EXPECT_GE(f.steps, 3u);
  EXPECT_EQ(f.count, static_cast<std::int32_t>(f.steps));
}

// `KEPLI run.nml | head -c 5`: the progress line meets a closed pipe, which
// is an I/O failure of standard output, not a silent death.
TEST_F(stopped_run, a_closed_pipe_on_standard_output_is_a_named_write_failure) {
  write_file("run.nml", long_run);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  child_run run("run.nml", [&] { ::dup2(pipe_ends[1], STDOUT_FILENO); });
  ::close(pipe_ends[1]);
  EXPECT_EQ(run.finish(), 2);
  EXPECT_EQ(read_file("stderr.txt"), " I/O error: cannot write standard output: Broken pipe\n");
  const file_check f = check_file();
  EXPECT_EQ(f.count, static_cast<std::int32_t>(f.steps));
  EXPECT_EQ(f.trailing, 0u);
}

}  // namespace
