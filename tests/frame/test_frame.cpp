/*
 * Checks the run frame: a key store, a pair of unit numbers, and the start and stop calls that
 * connect and close the listing. put() stores OUTNAME, frame_start opens that file on unit 6, and
 * frame_stop closes it, taking unit 5 along only when INPFILE is set. The fixture resets the
 * shared state around each test, which the exact key counts rely on.
 */
#include "frame/frame.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frame/files.hpp"
#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "testing/work_dir.hpp"

namespace {

class frame_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_frame_for_testing();
    reset_files_for_testing();
  }
  void TearDown() override { SetUp(); }
  testing_support::work_dir dir_;
};

// GET fills the field it is handed and keeps its length, cutting or blank-padding the value.
// Starting from 'x' shows that an unknown key still overwrites the field with blanks.
std::string get(std::string_view key, std::size_t length = 90) {
  std::string value(length, 'x');
  frame_keys("GET", key, value);
  return value;
}

void put(std::string_view key, std::string value) { frame_keys("PUT", key, value); }

TEST_F(frame_test, key_store_matches_exactly_but_ignores_trailing_blanks) {
  put("OUTNAME", "first.LIS");
  put("OUTNAME  ", "second.LIS");
  EXPECT_EQ(frame_key_count(), 1);
  EXPECT_EQ(get("OUTNAME"), text::fit("second.LIS", 90));
  EXPECT_EQ(get("outname"), std::string(90, ' '));
  EXPECT_EQ(get("NEVER"), std::string(90, ' '));
  // The caller's field sets the length of the value handed back.
  EXPECT_EQ(get("OUTNAME", 6), "second");
  EXPECT_EQ(get("OUTNAME", 12), "second.LIS  ");
  // Operation words are upper case only.
  put("A", "1");
  // The lower-case words do nothing: v keeps its "2" and the stored "1" is not replaced.
  std::string v = "2";
  frame_keys("put", "A", v);
  frame_keys("get", "A", v);
  EXPECT_EQ(v, "2");
  EXPECT_EQ(get("A", 1), "1");
}

TEST_F(frame_test, key_store_cuts_values_and_ignores_keys_past_the_hundredth) {
  put("LONG", std::string(95, 'v'));
  EXPECT_EQ(get("LONG", 100), std::string(90, 'v') + std::string(10, ' '));
  // LONG plus K1 to K99 make exactly 100 keys, so the next new key is dropped without an error.
  for (int i = 1; i < 100; ++i) {
    std::string key = "K";
    key += std::to_string(i);
    put(key, "value");
  }
  EXPECT_EQ(frame_key_count(), 100);
  put("ONE_TOO_MANY", "lost");
  EXPECT_EQ(frame_key_count(), 100);
  EXPECT_EQ(get("ONE_TOO_MANY"), std::string(90, ' '));
  // Existing keys can still be replaced.
  put("K99", "new");
  EXPECT_EQ(get("K99", 3), "new");
}

TEST_F(frame_test, unit_pair_modes) {
  int in = 0, out = 0;
  // Mode 2 fetches the pair, which is 5 and 6 after a reset, and mode 1 stores one. The modes 0
  // and 3 change neither the arguments nor the stored pair.
  frame_units(2, in, out);
  EXPECT_EQ(in, 5);
  EXPECT_EQ(out, 6);
  int a = 15, b = 16;
  frame_units(1, a, b);
  for (int mode : {0, 3}) {
    int x = -7, y = -8;
    frame_units(mode, x, y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, -8);
  }
  frame_units(2, in, out);
  EXPECT_EQ(in, 15);
  EXPECT_EQ(out, 16);
}

TEST_F(frame_test, start_connects_the_listing_file_and_stop_closes_it) {
  put("OUTNAME", "RUN.LIS");
  bool ok = false;
  // Without a banner (size "NONE"), so the listing holds just the one line.
  frame_start("KEPLI", "Tarni Wave Modeller", "1.0-03", "", "", "30-MAR-2020", "NONE", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(io::file_name(6), "RUN.LIS");
  io::write_free(6, "on the listing");
  frame_stop("KEPLI");
  EXPECT_EQ(io::file_name(6), "");
  EXPECT_EQ(testing_support::read_file("RUN.LIS"), " on the listing\n");
}

TEST_F(frame_test, stop_leaves_the_input_unit_without_key_INPFILE) {
  testing_support::write_file("in.txt", "data\n");
  io::open_options o;
  o.status = io::file_status::old_file;
  ASSERT_EQ(io::open(5, "in.txt", o), 0);
  put("OUTNAME", "RUN.LIS");
  bool ok = false;
  frame_start("KEPLI", "", "", "", "", "", "SHORT", ok);
  frame_stop("KEPLI");
  EXPECT_EQ(io::file_name(5), "in.txt");
  // With INPFILE set the input unit goes too.
  put("INPFILE", "in.txt");
  frame_stop("KEPLI");
  EXPECT_EQ(io::file_name(5), "");
}

TEST_F(frame_test, stop_reports_a_listing_that_cannot_be_written_out) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // /dev/full accepts the open but refuses the data, so the buffered line fails only when it is
  // written out. The expected code 2 shows that the loss is reported, although the block asks for
  // 0.
  EXPECT_EXIT(
      {
        io::open_options o;
        o.status = io::file_status::old_file;
        io::open_or_fail(6, "/dev/full", o);
        io::write_free(6, "lost line");
        frame_stop("KEPLI");
        io::exit_with_code(0);
      },
      ::testing::ExitedWithCode(2), "/dev/full: No space left on device");
}

}  // namespace
