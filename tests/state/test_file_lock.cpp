// Exclusive use of a run's output files: a file this process holds stays
// usable, one another run holds stops this run and keeps its bytes.

#include "state/file_lock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/io.hpp"
#include "testing/other_run_lock.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::other_run_lock;
using testing_support::read_file;
using testing_support::write_file;

class file_lock_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    ASSERT_EQ(io::open(io::output_unit, "listing.txt", {.status = io::file_status::replace}), 0);
  }
  void TearDown() override { io::reset_for_testing(); }
  testing_support::work_dir dir_;
};

TEST_F(file_lock_test, a_file_this_process_holds_stays_usable_and_a_new_one_is_created_empty) {
  lock_output_file("mine.swd");
  EXPECT_TRUE(std::filesystem::exists("mine.swd"));
  EXPECT_EQ(std::filesystem::file_size("mine.swd"), 0u);
  write_file("mine.swd", "steps");
  lock_output_file("mine.swd");  // the second writer of one run, or a run after a closed one
  lock_output_file("./mine.swd");
  EXPECT_EQ(read_file("mine.swd"), "steps");
}

TEST_F(file_lock_test, a_file_another_run_holds_stops_this_one_and_keeps_its_bytes) {
  write_file("theirs.swd", "another run's steps");
  other_run_lock theirs("theirs.swd");
  EXPECT_ERROR_STOP(lock_output_file("theirs.swd"), " Error: theirs.swd is in use by another run.",
                    "      Two runs cannot write one file: give this run another OUTFILE, or start it when the other "
                    "run has ended.");
  EXPECT_EQ(read_file("theirs.swd"), "another run's steps");
}

TEST_F(file_lock_test, a_file_that_cannot_be_opened_is_an_io_failure_naming_it) {
  EXPECT_EQ(testing_support::report_of([] { lock_output_file("no_such_directory/run.swd"); }),
            testing_support::io_stop("open", "no_such_directory/run.swd", "No such file or directory"));
}

}  // namespace
