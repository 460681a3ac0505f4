/*
 * Builds both kinds of run_error and checks what they carry: an error stop holds listing and
 * console lines and has status 1, an I/O failure holds the operation, file and system reason and
 * has status 2.
 */
#include "state/run_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(RunError, CarriesItsLinesAndEnding) {
  EXPECT_EQ(listing_free("n =", 3, ", h =", 2.0), listing_record(" n = 3, h = 2.0"));
  EXPECT_EQ(console_free("Done"), console_record(" Done"));

  run_error stop({listing_record(" first"), console_record("second")});
  EXPECT_EQ(stop.how_it_ends(), run_error::ending::error_stop);
  EXPECT_EQ(stop.exit_status(), 1);
  stop.add(listing_free("File: a.dat"));
  ASSERT_EQ(stop.lines().size(), 3u);
  EXPECT_EQ(stop.lines()[2], listing_record(" File: a.dat"));
  // what() must take in a line added after construction, with line breaks only between the lines.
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
  // An error number of 0 gives no cause, so a fixed text stands in.
  EXPECT_EQ(run_error::io_failure("write", "c.dat", 0).reason(), "unknown error");
}

}  // namespace
