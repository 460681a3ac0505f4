// Event monitor: structures placed on the grid from their list, the
// structure messages, malformed lists, the ring of past states, the event
// rule with its lag and re-arming, and the log files line by line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "numerics/grid.hpp"
#include "output/event_monitor.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace {

constexpr double pi = std::numbers::pi;
using testing_support::read_file;
using testing_support::write_file;

// Node spacing 1 m: x(k) = k, y(l) = l (0-based).
grid unit_grid(int nx, int ny) { return grid(nx, ny, pi, ny > 1 ? pi : 1.0, 1, 1, 9.81, -1.0); }

// Threshold 0.5, lag 10, events named output_event..., a run to t = 1200;
// each test changes what it needs.
class EventMonitor : public ::testing::Test {
 protected:
  void SetUp() override { io::reset_for_testing(); }
  void TearDown() override { io::reset_for_testing(); }

  void use_structures(const std::string& list) {
    write_file("structures.txt", list);
    settings.structures = "structures.txt";
  }
  void init(const grid& g, double dt_sf) { event_monitor_init(g, dt_sf, settings); }

  // Runs init and returns what it printed on the console.
  std::string init_console(const grid& g, double dt_sf) {
    ::testing::internal::CaptureStdout();
    init(g, dt_sf);
    return ::testing::internal::GetCapturedStdout();
  }

  event_monitor_settings settings{"", 0.5, 10.0, "output", 1200.0};

 private:
  testing_support::work_dir dir_;
};

struct instant {
  double t;
  std::vector<std::size_t> wet;  // nodes (x fastest) where eta = 1 > S_ETAC; 0 elsewhere
};

// Feeds the instants to the monitor and returns the console output.
std::string feed(const grid& g, const std::vector<instant>& instants) {
  const std::size_t n = std::size_t(g.n);
  ::testing::internal::CaptureStdout();
  for (const auto& in : instants) {
    std::vector<double> eta(n, 0.0), psi(n, in.t);
    for (std::size_t p : in.wet) eta[p] = 1.0;
    event_monitor_update(in.t, eta, psi);
  }
  return ::testing::internal::GetCapturedStdout();
}

// Instants dt, 2 dt, ..., tmax; wet(t) names the exceeding nodes.
std::vector<instant> instants(double dt, double tmax, const std::function<std::vector<std::size_t>(double)>& wet) {
  std::vector<instant> v;
  for (int k = 1; k * dt <= tmax + 1e-9; ++k) v.push_back({k * dt, wet(k * dt)});
  return v;
}

std::vector<std::string> log_files() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().extension() == ".log") names.insert(e.path().filename().string());
  return {names.begin(), names.end()};
}

TEST_F(EventMonitor, StructuresCoverTheNodesStrictlyInsideTheirSquares) {
  // Structure 2 overlaps structure 1 and wins the shared nodes.
  const grid g = unit_grid(20, 20);
  use_structures("10 10 3\n12.0, 12.5, 2\n");
  EXPECT_EQ(init_console(g, 1.0), "");
  const auto& s = event_monitor();
  ASSERT_EQ(s.structure_count, 2);
  EXPECT_EQ(s.s_x, (std::vector<double>{10, 12}));
  EXPECT_EQ(s.s_y, (std::vector<double>{10, 12.5}));
  EXPECT_EQ(s.s_r, (std::vector<double>{3, 2}));
  int covered = 0;
  for (int l = 0; l < 20; ++l)
    for (int k = 0; k < 20; ++k) {
      int expected = 0;
      if (std::abs(k - 10) < 3 && std::abs(l - 10) < 3) expected = 1;
      if (std::abs(k - 12) < 2 && std::abs(l - 12.5) < 2) expected = 2;
      const std::size_t p = std::size_t(l * 20 + k);
      EXPECT_EQ(s.s_id[p], expected) << k << ", " << l;
      EXPECT_EQ(s.s_mask[p], expected > 0 ? 1.0 : 0.0) << k << ", " << l;
      covered += expected > 0;
    }
  // 8..12 squared for structure 1, plus 11..13 x 11..14 less the shared 11..12 x 11..12.
  EXPECT_EQ(covered, 25 + 12 - 4);
}

TEST_F(EventMonitor, BlankListIsOneStructureOverTheWholeGrid) {
  for (const grid& g : {unit_grid(16, 1), unit_grid(6, 5)}) {
    settings.structures = "    ";
    init(g, 1.0);
    const auto& s = event_monitor();
    EXPECT_EQ(s.structure_count, 1);
    EXPECT_EQ(s.s_id, std::vector<std::int32_t>(std::size_t(g.n), 1));
    EXPECT_EQ(s.s_mask, std::vector<double>(std::size_t(g.n), 1.0));
  }
}

TEST_F(EventMonitor, StructureWithoutNodesIsReportedAndTheRunGoesOn) {
  const std::string message =
      " contains no grid points (structure is too small or completely outside the computational domain).\n";
  const struct {
    const char* label;
    grid g;
    std::string list;
    std::string console;
  } cases[] = {
      {"between nodes", unit_grid(20, 20), "5 5 2\n10.5 10.5 0.4\n", "Error: Structure number 2" + message},
      {"half-size 0 on a node", unit_grid(20, 20), "10 10 0\n", "Error: Structure number 1" + message},
      {"outside the domain", unit_grid(20, 20), "30 10 2\n", "Error: Structure number 1" + message},
      {"off the single row of a 1-D grid", unit_grid(20, 1), "10 3 2\n", "Error: Structure number 1" + message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    use_structures(c.list);
    EXPECT_EQ(init_console(c.g, 1.0), c.console);
    const auto& s = event_monitor();
    EXPECT_TRUE(s.ready);
    EXPECT_EQ(s.t_first.size(), std::size_t(s.structure_count));
  }
}

// The console line of the stop, "Error: Structure number" with the number
// in two columns; without a listing file, on the console only.
TEST_F(EventMonitor, StructureReachingTheGridEdgeStopsTheRun) {
  std::string eleven_inside;
  for (int j = 0; j < 11; ++j) eleven_inside += "10 10 1\n";
  const struct {
    const char* label;
    grid g;
    std::string list;
    std::string console;
  } cases[] = {
      {"covers node x = 0", unit_grid(20, 20), "1 10 2\n",
       "Error: Structure number 1 is partly outside the computational domain."},
      {"covers the last node in y", unit_grid(20, 20), "10 10 2\n5 18 1.5\n",
       "Error: Structure number 2 is partly outside the computational domain."},
      {"number in two columns, no blank", unit_grid(20, 20), eleven_inside + "0 0 5\n",
       "Error: Structure number12 is partly outside the computational domain."},
      {"1-D grid, centred on its row", unit_grid(20, 1), "10 0.5 2\n",
       "Error: Structure number 1 is partly outside the computational domain."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    use_structures(c.list);
    ::testing::internal::CaptureStdout();
    const auto report = testing_support::report_of([&] { init(c.g, 1.0); });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // the message waits for the end of the run
    EXPECT_EQ(report, testing_support::console_stop({c.console}));
  }
}

// The reason for the stop also stands in the listing file.
TEST_F(EventMonitor, PartlyOutsideStructureIsNamedInTheListingToo) {
  use_structures("1 10 2\n");
  ASSERT_EQ(io::open(io::output_unit, "listing_partly.txt", {.status = io::file_status::replace}), 0);
  const std::string line = "Error: Structure number 1 is partly outside the computational domain.";
  EXPECT_EQ(testing_support::report_of([&] { init(unit_grid(20, 20), 1.0); }),
            (testing_support::error_report{1, {console_record(line), listing_record(line)}, ""}));
}

TEST_F(EventMonitor, MalformedStructureListsAreNamedAndEndTheRun) {
  const std::string reason = " does not hold three numbers (centre x, centre y, half-size)";
  const struct {
    const char* label;
    std::string list;
    int record;
  } cases[] = {
      {"two numbers", "10 10 2\n10 10\n", 2},      {"a word", "10 ten 2\n", 1},
      {"blank record", "10 10 2\n\n12 12 1\n", 2}, {"trailing blank record", "10 10 2\n   \n", 2},
      {"empty value", "10,,10,2\n", 1},             {"not finite", "nan 10 2\n", 1},
  };
  const grid g = unit_grid(20, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    use_structures(c.list);
    EXPECT_EQ(testing_support::report_of([&] { init(g, 1.0); }),
              testing_support::io_stop("read", "structures.txt", "record " + std::to_string(c.record) + reason));
    EXPECT_FALSE(io::unit_of_file("structures.txt").has_value());  // the list is closed again
  }
}

using EventMonitorDeathTest = EventMonitor;

// The I/O layer ends the run itself when it cannot open the list.
TEST_F(EventMonitorDeathTest, MissingStructureListIsNamedAndEndsTheRun) {
  settings.structures = "missing.txt";
  EXPECT_EXIT(init(unit_grid(20, 20), 1.0), ::testing::ExitedWithCode(2), "missing.txt");
}

TEST_F(EventMonitor, RecordsInFreeFormatAreRead) {
  use_structures("10.5d0, 9 , 2E0 trailing words\n\t7\t8\t1.\n-1.5e1 +4 .5\r\n12 12 1");
  init(unit_grid(20, 20), 1.0);
  const auto& s = event_monitor();
  EXPECT_EQ(s.s_x, (std::vector<double>{10.5, 7, -15, 12}));
  EXPECT_EQ(s.s_y, (std::vector<double>{9, 8, 4, 12}));
  EXPECT_EQ(s.s_r, (std::vector<double>{2, 1, 0.5, 1}));
}

TEST_F(EventMonitor, RingHoldsTheLastStatesUpToTheLag) {
  const struct {
    double tlag, dt_sf;
    std::int64_t ring_length;
  } cases[] = {{10, 3, 4}, {10, 2, 5}, {10, 0.3, 34}, {10, 20, 1}, {10, -2, 1}, {10, 0, 1}};
  const grid g = unit_grid(8, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tlag) + " / " + std::to_string(c.dt_sf));
    settings.lag = c.tlag;
    init(g, c.dt_sf);
    EXPECT_EQ(event_monitor().ring_length, c.ring_length);
  }

  // S_TLAG 10, dt_sf 3: 3, 6, 9 only fill the ring, whatever the elevation;
  // detection starts at 12; the ring wraps after four slots.
  settings.lag = 10;
  settings.end_time = 30;
  init(g, 3);
  EXPECT_EQ(feed(g, instants(3, 9, [](double) { return std::vector<std::size_t>{2}; })), "");
  EXPECT_EQ(event_monitor().event_count, 0);
  EXPECT_EQ(feed(g, {{12, {2}}, {15, {}}}), "output_event00001\n");
  const auto& s = event_monitor();
  EXPECT_EQ(s.ring_t, (std::vector<double>{15, 6, 9, 12}));
  EXPECT_EQ(s.ring_pos, 1);
  EXPECT_EQ(s.ring_eta[3][2], 1.0);  // the state of 12 went with its instant
  EXPECT_EQ(s.ring_psi[0], std::vector<double>(8, 15.0));
  EXPECT_EQ(s.snapshot_time, 3.0);  // nearest to 12 - 10
}

TEST_F(EventMonitor, SnapshotIsTheStoredStateNearestOneLagEarlier) {
  const grid g = unit_grid(8, 1);
  const struct {
    const char* label;
    double dt_sf;
    std::vector<double> quiet;  // instants before the trigger
    double trigger;
    double snapshot;
  } cases[] = {
      {"ring of 2, 4, 6, 8, 10", 2, {2, 4, 6, 8, 10}, 12, 2},
      // Three slots holding 16, 20, 12 when 24 triggers: 16 and 12 lie
      // equally near 14, and 16 sits in the lower slot.
      {"equally near: the lower slot", 4, {4, 8, 12, 16, 20}, 24, 16},
      {"nothing stored yet: the instant itself", 20, {}, 20.5, 20.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    settings.end_time = 100;
    init(g, c.dt_sf);
    std::vector<instant> in;
    for (double t : c.quiet) in.push_back({t, {}});
    in.push_back({c.trigger, {1}});
    EXPECT_EQ(feed(g, in), "output_event00001\n");
    EXPECT_EQ(event_monitor().snapshot_time, c.snapshot);
    EXPECT_EQ(event_monitor().last_event_time, c.trigger);
  }
}

TEST_F(EventMonitor, EventsNeedTheLagAndAQuietInstantBetweenThem) {
  const grid g = unit_grid(12, 12);
  use_structures("3 3 1.5\n8 8 1.5\n");
  settings.end_time = 40;
  settings.event_stem = "case   ";
  init(g, 1.0);
  const std::size_t a = 3 * 12 + 3, b = 8 * 12 + 8;  // a node of each structure
  // Exceedances: structure 1 at 20 (event 1) and 21, structure 2 at 26
  // after a quiet instant (inside the lag: no event), quiet at 28 re-arms,
  // structure 2 at 30 (30 - 20 is not more than 10: no event) and at 31
  // (event 2), then continuously to the end: no further event.
  auto wet = [&](double t) -> std::vector<std::size_t> {
    if (t == 20 || t == 21) return {a};
    if (t == 26 || t == 30) return {b};
    if (t >= 31) return {b};
    return {};
  };
  const std::vector<instant> run = instants(1, 40, wet);
  EXPECT_EQ(feed(g, {run.begin(), run.begin() + 30}), "case_event00001\n");
  EXPECT_TRUE(log_files().empty());  // the first log waits for the next event or the end

  EXPECT_EQ(feed(g, {run.begin() + 30, run.end()}), "case_event00002\n");
  EXPECT_EQ(log_files(), (std::vector<std::string>{"case_event00001.log", "case_event00002.log"}));
  EXPECT_EQ(read_file("case_event00001.log"),
            "Snapshot case_event00001\n"
            "Event triggered at t =     20.00\n"
            "Snapshot written at t =     10.00\n"
            "structure     tmin     tmax\n"
            "        1    20.00    21.00\n"
            "        2    26.00    30.00\n");
  // The last event is closed at TMAX with the exceedance of that instant.
  EXPECT_EQ(read_file("case_event00002.log"),
            "Snapshot case_event00002\n"
            "Event triggered at t =     31.00\n"
            "Snapshot written at t =     21.00\n"
            "structure     tmin     tmax\n"
            "        1    -        -    \n"
            "        2    31.00    40.00\n");
}

TEST_F(EventMonitor, EventAtTheLastInstantGetsItsOwnLog) {
  const grid g = unit_grid(8, 1);
  settings.end_time = 24;
  init(g, 2.0);
  const std::string console = feed(g, instants(2, 24, [](double t) {
    return t == 12 || t == 24 ? std::vector<std::size_t>{0, 5} : std::vector<std::size_t>{};
  }));
  EXPECT_EQ(console, "output_event00001\noutput_event00002\n");
  EXPECT_EQ(read_file("output_event00001.log"),
            "Snapshot output_event00001\n"
            "Event triggered at t =     12.00\n"
            "Snapshot written at t =      2.00\n"
            "structure     tmin     tmax\n"
            "        1    12.00    12.00\n");
  EXPECT_EQ(read_file("output_event00002.log"),
            "Snapshot output_event00002\n"
            "Event triggered at t =     24.00\n"
            "Snapshot written at t =     14.00\n"
            "structure     tmin     tmax\n"
            "        1    24.00    24.00\n");
}

TEST_F(EventMonitor, QuietOrBackwardRunsWriteNoLog) {
  const grid g = unit_grid(8, 1);
  // Elevation at the threshold exactly does not exceed it.
  settings.end_time = 30;
  init(g, 1.0);
  std::vector<double> eta(8, 0.5), psi(8, 0.0);
  for (int k = 1; k <= 30; ++k) event_monitor_update(k, eta, psi);
  EXPECT_EQ(event_monitor().event_count, 0);
  // A backward run: every instant lies below the lag time.
  settings.end_time = -30;
  init(g, -1.0);
  eta.assign(8, 2.0);
  for (int k = 1; k <= 30; ++k) event_monitor_update(-k, eta, psi);
  EXPECT_EQ(event_monitor().event_count, 0);
  EXPECT_EQ(event_monitor().ring_t, std::vector<double>{-30});
  EXPECT_TRUE(log_files().empty());
}

TEST_F(EventMonitor, MisuseIsRefused) {
  init(unit_grid(8, 1), 1.0);
  const std::vector<double> short_field(7), field(8);
  EXPECT_THROW(event_monitor_update(1.0, short_field, field), std::invalid_argument);
}

using EventMonitorLogDeathTest = EventMonitor;

TEST_F(EventMonitorLogDeathTest, LogThatCannotBeWrittenIsNamedAndEndsTheRun) {
  const grid g = unit_grid(8, 1);
  settings.event_stem = "no_such_directory/run";
  settings.end_time = 12;
  EXPECT_EXIT(
      {
        init(g, 1.0);
        const std::vector<double> eta(8, 1.0);
        event_monitor_update(12, eta, eta);
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "no_such_directory/run_event00001.log");
}

}  // namespace
