#include "state/run_error.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "frame/frame.hpp"
#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "state/error_stop.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;

// A started frame whose listing, KEPLI.LIS, holds only the run's own lines
// (no banner); the console goes to standard error, which the death test
// reads.
void start_frame() {
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  std::string name = "KEPLI.LIS";
  frame_keys("PUT", "OUTNAME", name);
  bool ok = false;
  frame_start("KEPLI", "", "", "", "", "", "NONE", ok);
  add_stop_hook([] { io::write_free(io::output_unit, "writer closes"); });
}

class RunErrorEnding : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_frame_for_testing();
  }
  testing_support::work_dir dir_;
};

// The lines come out in their order, each where it belongs, before the stop
// hooks close the writers; then the error stop's status.
TEST_F(RunErrorEnding, AnErrorStopPrintsItsLinesThenRunsTheStopHooks) {
  EXPECT_EXIT(
      {
        start_frame();
        end_on_error(run_error({listing_free("Error: x must be positive, not", -1.5, "."),
                                console_record("On the console"), listing_record("A record as it stands")}));
      },
      ::testing::ExitedWithCode(1), "^On the console\n$");
  EXPECT_EQ(read_file("KEPLI.LIS"), " Error: x must be positive, not -1.5.\nA record as it stands\n writer closes\n");
}

// The I/O ending: the lines, then the report on the listing and on standard
// error, status 2; the stop hooks do not run (the files are cut back to
// their whole records instead).
TEST_F(RunErrorEnding, AnIoFailureEndsWithTheReportAndStatus2) {
  EXPECT_EXIT(
      {
        start_frame();
        run_error e = run_error::io_failure("read", "sea.dat", "the file ends before the last record");
        e.add(listing_record("While reading the sea"));
        end_on_error(e);
      },
      ::testing::ExitedWithCode(2), "^ I/O error: cannot read sea.dat: the file ends before the last record\n$");
  EXPECT_EQ(read_file("KEPLI.LIS"),
            "While reading the sea\n I/O error: cannot read sea.dat: the file ends before the last record\n");
}

// A stop hook that fails while the run ends (a writer that cannot close its
// file) ends the run its own way, as it would have from the error stop.
TEST_F(RunErrorEnding, AFailureWhileEndingTakesItsOwnEnding) {
  EXPECT_EXIT(
      {
        start_frame();
        add_stop_hook([] { throw run_error::io_failure("close", "run.swd", ENOSPC); });
        end_on_error(run_error(listing_free("The sea has diverged.")));
      },
      ::testing::ExitedWithCode(2), std::string("^ I/O error: cannot close run.swd: ") + std::strerror(ENOSPC) + "\n$");
  EXPECT_EQ(read_file("KEPLI.LIS"),
            " The sea has diverged.\n I/O error: cannot close run.swd: " + std::string(std::strerror(ENOSPC)) + "\n");
}

TEST(RunError, CarriesItsLinesAndEnding) {
  EXPECT_EQ(listing_free("n =", 3, ", h =", 2.0), listing_record(" n = 3, h = 2.0"));
  EXPECT_EQ(console_free("Done"), console_record(" Done"));

  run_error stop({listing_record(" first"), console_record("second")});
  EXPECT_EQ(stop.how_it_ends(), run_error::ending::error_stop);
  EXPECT_EQ(stop.exit_status(), 1);
  stop.add(listing_free("File: a.dat"));
  ASSERT_EQ(stop.lines().size(), 3u);
  EXPECT_EQ(stop.lines()[2], listing_record(" File: a.dat"));
  EXPECT_STREQ(stop.what(), " first\nsecond\n File: a.dat");
  EXPECT_TRUE(stop.operation().empty());

  const run_error missing = run_error::io_failure("open", "b.dat", ENOENT);
  EXPECT_EQ(missing.how_it_ends(), run_error::ending::io_failure);
  EXPECT_EQ(missing.exit_status(), 2);
  EXPECT_TRUE(missing.lines().empty());
  EXPECT_EQ(missing.operation(), "open");
  EXPECT_EQ(missing.file(), "b.dat");
  EXPECT_EQ(missing.reason(), std::strerror(ENOENT));
  EXPECT_EQ(std::string(missing.what()), " I/O error: cannot open b.dat: " + std::string(std::strerror(ENOENT)));
  EXPECT_EQ(run_error::io_failure("write", "c.dat", 0).reason(), "unknown error");
}

}  // namespace
