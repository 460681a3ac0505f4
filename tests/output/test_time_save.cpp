// Output schedule: the merged list of instants in the direction of the run,
// and the progress line on the console and the listing file.

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "numerics/grid.hpp"
#include "output/time_save.hpp"

namespace {

// One entry of a time_save's parallel arrays t_all, is_sf and is_ts, gathered so that a whole
// schedule compares in one EXPECT_EQ. Equality on t is exact, so an expected time must be the very
// double the schedule computes.
struct instant {
  double t;
  bool sf, ts;
  bool operator==(const instant&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison lists entries such as
// {4 sf ts} instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const instant& i) {
  return os << "{" << i.t << (i.sf ? " sf" : "") << (i.ts ? " ts" : "") << "}";
}

// The length of t_all drives the loop, so both flag arrays must be at least as long.
std::vector<instant> merged(const time_save& s) {
  std::vector<instant> v;
  for (std::size_t k = 0; k < s.t_all.size(); ++k) v.push_back({s.t_all[k], s.is_sf[k], s.is_ts[k]});
  return v;
}

TEST(TimeSave, MergesBothListsInTheDirectionOfTheRun) {
  // Flags are written 1 and 0. The spacings are signed, tmax / (n - 1): 8 / (5 - 1) = 2 for the
  // first row, -10 / (3 - 1) = -5 for a backward run. A list of one instant holds only t = 0 and
  // has spacing 0; a count of zero or below gives an empty list.
  const struct {
    int n_sf, n_ts;
    double tmax;
    std::vector<instant> all;
    double dt_sf, dt_ts;
  } cases[] = {
      {5, 3, 8.0, {{0, 1, 1}, {2, 1, 0}, {4, 1, 1}, {6, 1, 0}, {8, 1, 1}}, 2.0, 4.0},
      {3, 1, 10.0, {{0, 1, 1}, {5, 1, 0}, {10, 1, 0}}, 5.0, 0.0},
      {4, 0, 6.0, {{0, 1, 0}, {2, 1, 0}, {4, 1, 0}, {6, 1, 0}}, 2.0, 0.0},
      {0, 3, 8.0, {{0, 0, 1}, {4, 0, 1}, {8, 0, 1}}, 0.0, 4.0},
      {2, 3, 1.0, {{0, 1, 1}, {0.5, 0, 1}, {1, 1, 1}}, 1.0, 0.5},
      {3, 5, -10.0, {{0, 1, 1}, {-2.5, 0, 1}, {-5, 1, 1}, {-7.5, 0, 1}, {-10, 1, 1}}, -5.0, -2.5},
      {3, 4, -9.0, {{0, 1, 1}, {-3, 0, 1}, {-4.5, 1, 0}, {-6, 0, 1}, {-9, 1, 1}}, -4.5, -3.0},
      {1, 1, 5.0, {{0, 1, 1}}, 0.0, 0.0},
      {0, 0, 5.0, {}, 0.0, 0.0},
      {-2, 1, 5.0, {{0, 0, 1}}, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "SF " << c.n_sf << ", TS " << c.n_ts << ", TMAX " << c.tmax);
    const time_save s(c.n_sf, c.n_ts, c.tmax);
    EXPECT_EQ(merged(s), c.all);
    EXPECT_EQ(s.n_all, static_cast<int>(c.all.size()));
    EXPECT_EQ(s.dt_sf, c.dt_sf);
    EXPECT_EQ(s.dt_ts, c.dt_ts);
    // The clamp matters for the row with n_sf = -2: converted directly to std::size_t, that count
    // would become a huge number instead of the empty list expected.
    EXPECT_EQ(s.t_sf.size(), std::size_t(std::max(c.n_sf, 0)));
    EXPECT_EQ(s.t_ts.size(), std::size_t(std::max(c.n_ts, 0)));
    // Unlike the list length, this member keeps the count as given, so the same row expects -2.0
    // here.
    EXPECT_EQ(s.n_sf_real, double(c.n_sf));
    EXPECT_EQ(s.last_percent, 0);
  }
}

TEST(TimeSave, SharedInstantsOfAwkwardEndTimesMerge) {
  // Every spatial instant is also a time-series instant when n_sf - 1
  // divides n_ts - 1; both lists end exactly at the end time.
  const struct { int n_sf, n_ts; double tmax; } cases[] = {
      {11, 21, 3.3}, {4, 7, 0.7}, {8, 15, -1200.7}, {31, 91, 1e-3}, {13, 37, 97.31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n_sf << " " << c.n_ts << " " << c.tmax);
    const time_save s(c.n_sf, c.n_ts, c.tmax);
    EXPECT_EQ(s.t_sf.back(), c.tmax);
    EXPECT_EQ(s.t_ts.back(), c.tmax);
    // With 11 and 21 instants every second time-series instant is also a spatial one, so the
    // merged list has 21 entries. A shared instant that differed by rounding and was entered twice
    // would raise n_all above n_ts.
    EXPECT_EQ(s.n_all, c.n_ts);
    int shared = 0;
    for (int k = 0; k < s.n_all; ++k) shared += s.is_sf[std::size_t(k)] && s.is_ts[std::size_t(k)];
    EXPECT_EQ(shared, c.n_sf);
    // Comparing magnitudes lets one check serve forward and backward runs, and the strict
    // inequality also rejects duplicates.
    for (int k = 1; k < s.n_all; ++k)
      EXPECT_GT(std::abs(s.t_all[std::size_t(k)]), std::abs(s.t_all[std::size_t(k - 1)]));
  }
}

// Time fields are padded with blanks to two columns, so 5 seconds print as " 5". Rounding comes
// before the split into days, hours, minutes and seconds: 86399.6 s becomes 86400 s and carries
// through to 1D 0:0:0, where rounding the seconds alone could show 60. A negative remainder prints
// as zero.
TEST(ProgressLine, TextsOfTheLine) {
  const struct {
    int percent;
    double remaining;
    const char* line;
  } cases[] = {
      {40, 3600 + 23 * 60 + 5, " 40% [ 0D  1:23: 5]"},
      {10, 90.0, " 10% [ 0D  0: 1:30]"},
      {50, 14.4 * 3600, " 50% [ 0D 14:24: 0]"},
      {20, 59.5, " 20% [ 0D  0: 1: 0]"},          // rounded to whole seconds before the split
      {30, 86399.6, " 30% [ 1D  0: 0: 0]"},
      {70, 3 * 86400 + 23 * 3600 + 59 * 60 + 59.4, " 70% [ 3D 23:59:59]"},
      {60, 100 * 86400.0, " 60% [**D  0: 0: 0]"},  // days beyond two columns
      {90, -5.0, " 90% [ 0D  0: 0: 0]"},
      {100, 0.0, "100% [ 0D  0: 0: 0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_line(c.percent, c.remaining), c.line) << c.remaining;
  EXPECT_EQ(progress_start_line(), "  0% [--D --:--:--]");
}

class ProgressOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // listing.
    ASSERT_EQ(io::open(io::output_unit, "progress_listing.txt", {.status = io::file_status::replace}), 0);
  }
  void TearDown() override { io::reset_for_testing(); }
};

// The remaining time is extrapolated from the unrounded progress, elapsed * (end - t) / t. At t =
// 5 after 5 s that is 5 * 95 / 5 = 95 s, or 1:35, although the line says 10%; at t = 15 after 30 s
// it is 30 * 85 / 15 = 170 s, or 2:50.
TEST_F(ProgressOutput, PrintsOnEachNewTenPercentStepToConsoleAndListing) {
  time_save s(11, 0, 100.0);
  ::testing::internal::CaptureStdout();
  // last_percent is already 0 in a new time_save, so this line cannot depend on a change of
  // percentage: time zero itself triggers it, while the calls at 1 and 4 stay silent.
  s.print_progress(0.0, 100.0, 0.0);
  s.print_progress(1.0, 100.0, 1.0);    // 0 %: nothing
  s.print_progress(4.0, 100.0, 4.0);    // 0 %: nothing
  s.print_progress(5.0, 100.0, 5.0);    // 5 % rounds to 10 %
  s.print_progress(10.0, 100.0, 10.0);  // still 10 %: nothing
  s.print_progress(15.0, 100.0, 30.0);  // halves round away from zero: 20 %
  s.print_progress(-40.0, 100.0, 80.0); // the magnitude counts
  s.print_progress(100.0, 100.0, 200.0);
  s.print_progress(0.0, 100.0, 0.0);    // a new start prints again
  const std::string console = ::testing::internal::GetCapturedStdout();
  const std::string expected =
      "  0% [--D --:--:--]\n"
      " 10% [ 0D  0: 1:35]\n"
      " 20% [ 0D  0: 2:50]\n"
      " 40% [ 0D  0: 2: 0]\n"
      "100% [ 0D  0: 0: 0]\n"
      "  0% [--D --:--:--]\n";
  EXPECT_EQ(console, expected);
  // Closing the unit comes before reading, so that text still buffered reaches the file.
  io::close(io::output_unit);
  std::ifstream in("progress_listing.txt");
  std::stringstream listing;
  listing << in.rdbuf();
  EXPECT_EQ(listing.str(), expected);
  // The restart at time zero has brought this back from 100; otherwise the next run would not
  // print its early steps.
  EXPECT_EQ(s.last_percent, 0);
}

// Inputs come first, then the expected results. Indices are 1-based, and ix = iy = 0 marks a point
// that is not on a node and keeps its own position in px, py.
struct point_case {
  const char* label;
  double x, y;
  bool exact;
  double ship_speed;
  std::int32_t ix, iy;
  double px, py;
};

// Places each case's point alone and checks indices and position.
void check_points(const grid& g, std::initializer_list<point_case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const time_series_locations where{{c.x}, {c.y}, c.exact, {c.ship_speed, 0.0}};
    // The -1 seeds match no expected index or coordinate in the tables, so an output left
    // unwritten fails the checks.
    std::vector<std::int32_t> ix(1, -1), iy(1, -1);
    std::vector<double> xy(2, -1.0);
    time_save::find_location_indices(where, 1, g, ix, iy, xy);
    EXPECT_EQ(ix[0], c.ix);
    EXPECT_EQ(iy[0], c.iy);
    EXPECT_EQ(xy[0], c.px);
    EXPECT_EQ(xy[1], c.py);
  }
}

// Folding takes x modulo the 100 m length: 250 m becomes 50 m, which is node 51 because node 1
// lies at 0. Negative points are not folded: -10 stays -10 when exact and snaps to node 1, not to
// the node at 90 m.
TEST(FindLocationIndices, OneDimensionalPointsFoldAndSnap) {
  const grid g(100, 1, std::numbers::pi, std::numbers::pi, 1, 1, 9.81, -1.0);  // nodes 0..99 m
  check_points(g, {
      {"on a node", 30.0, 0.0, true, 0.0, 31, 1, 30.0, 0.0},
      {"y ignored in one dimension", 30.0, 7.0, true, 0.0, 31, 1, 30.0, 0.0},
      {"negative keeps its sign, exact", -10.0, 0.0, true, 0.0, 0, 0, -10.0, 0.0},
      {"negative snaps to the nearest node", -10.0, 0.0, false, 0.0, 1, 1, 0.0, 0.0},
      {"x = lx folds onto node 1", 100.0, 0.0, true, 0.0, 1, 1, 0.0, 0.0},
      {"beyond the domain folds", 250.0, 0.0, true, 0.0, 51, 1, 50.0, 0.0},
      {"halfway snaps to the lower node", 30.5, 0.0, false, 0.0, 31, 1, 30.0, 0.0},
      {"between nodes, exact", 30.25, 0.0, true, 0.0, 0, 0, 30.25, 0.0},
      {"a moving point is never on a node", 30.0, 0.0, true, 2.0, 0, 0, 30.0, 0.0},
  });
}

// Each direction folds by its own length and divides by its own spacing: y = 10 folds to 2 m, and
// 2 / 2 + 1 gives row 2. y = 5 lies midway between rows 3 and 4 and takes row 3, at 4 m.
TEST(FindLocationIndices, TwoDimensionalPointsFoldAndSnap) {
  const grid g(8, 4, std::numbers::pi, std::numbers::pi / 2, 1, 1, 9.81, -1.0);  // dx 1, dy 2, 8 m by 8 m
  check_points(g, {
      {"on a node", 3.0, 6.0, true, 0.0, 4, 4, 3.0, 6.0},
      {"both fold", 9.0, 10.0, true, 0.0, 2, 2, 1.0, 2.0},
      {"negative, exact", -3.0, -2.0, true, 0.0, 0, 0, -3.0, -2.0},
      {"negative snaps", -3.0, -2.0, false, 0.0, 1, 1, 0.0, 0.0},
      {"halfway in y snaps to the lower row", 3.0, 5.0, false, 0.0, 4, 3, 3.0, 4.0},
  });
}

TEST(FindLocationIndices, EveryPointIsPlacedAndTheRestOfXyCleared) {
  const grid g(100, 1, std::numbers::pi, std::numbers::pi, 1, 1, 9.81, -1.0);
  // Four locations are listed but three are asked for, so the point at 30.0 must not appear in the
  // results. The ordinates may stay empty because the grid is one-dimensional.
  const time_series_locations where{{12.0, 47.6, -0.2, 30.0}, {}, false};
  std::vector<std::int32_t> ix(3), iy(3);
  // xy holds x and y in turn for each point. The seed of 5.0 shows that the y slots are really set
  // to 0 in one dimension.
  std::vector<double> xy(6, 5.0);
  time_save::find_location_indices(where, 3, g, ix, iy, xy);
  EXPECT_EQ(ix, (std::vector<std::int32_t>{13, 49, 1}));
  EXPECT_EQ(iy, (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(xy, (std::vector<double>{12.0, 0.0, 48.0, 0.0, 0.0, 0.0}));
}

// More points than the locations listed, or than the arrays hold, are a
// mistake of the caller.
TEST(FindLocationIndices, MorePointsThanListedOrRoomAreRefused) {
  const grid line(100, 1, std::numbers::pi, std::numbers::pi, 1, 1, 9.81, -1.0);
  const grid plane(8, 4, std::numbers::pi, std::numbers::pi / 2, 1, 1, 9.81, -1.0);
  // Room for two points, so the call asking for three fails on the arrays although its list is
  // long enough.
  std::vector<std::int32_t> ix(2), iy(2);
  std::vector<double> xy(4);
  EXPECT_THROW(time_save::find_location_indices({{1.0}, {1.0}}, 2, line, ix, iy, xy), std::invalid_argument);
  EXPECT_THROW(time_save::find_location_indices({{1.0, 2.0}, {1.0}}, 2, plane, ix, iy, xy), std::invalid_argument);
  EXPECT_THROW(time_save::find_location_indices({{1.0, 2.0, 3.0}, {}}, 3, line, ix, iy, xy), std::invalid_argument);
  // In one dimension the ordinates are not read.
  time_save::find_location_indices({{1.0, 2.0}, {}}, 2, line, ix, iy, xy);
  // Nodes lie 1 m apart from 0, so 1.0 and 2.0 are nodes 2 and 3.
  EXPECT_EQ(ix, (std::vector<std::int32_t>{2, 3}));
}

}  // namespace
