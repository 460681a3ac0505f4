/*
 * Ends a run with error_stop in a child process, then reads its listing from the parent: the hooks
 * still write to it, the last added first, a removed hook stays silent, and the exit status is 1.
 */
#include "state/error_stop.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frame/frame.hpp"
#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "testing/work_dir.hpp"

namespace {

class error_stop_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_frame_for_testing();
  }
  testing_support::work_dir dir_;
};

TEST_F(error_stop_test, hooks_run_before_the_listing_closes_and_the_status_is_1) {
  EXPECT_EXIT(
      {
        std::string name = "KEPLI.LIS";
        frame_keys("PUT", "OUTNAME", name);
        bool ok = false;
        // No banner (size "NONE"): the listing holds only the run's own lines.
        frame_start("KEPLI", "", "", "", "", "", "NONE", ok);
        io::write_free(6, "Fatal message of the caller.");
        add_stop_hook([] { io::write_free(6, "first hook"); });
        add_stop_hook([] { io::write_free(6, "second hook"); });
        const int removed = add_stop_hook([] { io::write_free(6, "removed hook"); });
        remove_stop_hook(removed);
        error_stop();
      },
      ::testing::ExitedWithCode(1), "");
  // write_free puts a blank before each text, and the caller's own line comes before those of the
  // hooks.
  EXPECT_EQ(testing_support::read_file("KEPLI.LIS"), " Fatal message of the caller.\n second hook\n first hook\n");
}

}  // namespace
