/*
 * Checks the order of work in error_stop through the listing it leaves behind, and the matching
 * rules of any_equals through a table of cases. The stop ends its process, so it runs in a death
 * test's child, and the parent then reads the file the child wrote.
 */
#include "driver/state/error_stop.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frame/frame.hpp"
#include "frame/io.hpp"
#include "testing/work_dir.hpp"

namespace {

class error_stop_test : public ::testing::Test {
 protected:
  // Clears the process-wide I/O and frame state, so the test does not depend on what ran before
  // it.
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
  // The second hook comes first because hooks run in reverse order of registration; the removed
  // one leaves no line.
  EXPECT_EQ(testing_support::read_file("KEPLI.LIS"), " Fatal message of the caller.\n second hook\n first hook\n");
}

TEST(any_equals, pads_with_blanks_and_respects_case_and_NUL) {
  const option_list unset = config_state{}.OUTPUT;
  option_list list = unset;
  // Index 14 is the last entry, so a match here shows that the scan reaches the end.
  list[14] = "stat";
  list[3] = "swd";
  struct match_case {
    const option_list* list;
    const char* text;
    bool expected;
  };
  const match_case cases[] = {
      {&list, "stat", true},  {&list, "stat   ", true}, {&list, "swd", true},     {&list, "SWD", false},
      {&list, "swd_old", false}, {&list, "", false},    {&unset, "", false},      {&unset, " ", false},
      {&unset, "swd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(any_equals(*c.list, c.text), c.expected) << '"' << c.text << '"';
  // "swd" is padded to "swd" and four blanks before the comparison, so a mere prefix does not
  // match.
  option_list old = unset;
  old[0] = "swd_old";
  EXPECT_FALSE(any_equals(old, "swd"));
  // Default-made entries count as blank, unlike the NUL-filled ones of an unset list.
  option_list blanks;
  EXPECT_TRUE(any_equals(blanks, ""));
}

}  // namespace
