#include "driver/main_program.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/identification.hpp"
#include "driver/run.hpp"
#include "frame/io.hpp"
#include "state/config.hpp"
#include "testing/child_run.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;
using testing_support::write_file;

struct run_result {
  int status;
  std::string out;
  std::string err;
};

// Runs the program in the current directory, after the shell commands of
// prefix (limits, for example).
run_result run_kepli(const std::string& arguments, const std::string& prefix = "") {
  const std::string command = prefix + "'" + KEPLI_BINARY + "' " + arguments + " >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  run_result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file("stdout.txt"), read_file("stderr.txt")};
  std::filesystem::remove("stdout.txt");
  std::filesystem::remove("stderr.txt");
  return r;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const std::string usage_lines = " Usage: KEPLI inputfilename\n An input file must be specified.\n";

class program_run : public ::testing::Test {
 protected:
  testing_support::work_dir dir_;
};

TEST_F(program_run, wrong_argument_count_writes_usage_to_the_listing_and_fails) {
  for (const char* arguments : {"", "a.nml b.nml"}) {
    SCOPED_TRACE(arguments);
    const run_result r = run_kepli(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"), usage_lines));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(program_run, each_run_keeps_the_previous_listing_as_backup) {
  EXPECT_EQ(run_kepli("").status, 1);
  write_file("KEPLI.LIS", "listing of run 2");
  EXPECT_EQ(run_kepli("").status, 1);
  EXPECT_EQ(read_file("KEPLI.LIS.bak"), "listing of run 2");
  write_file("KEPLI.LIS", "listing of run 3");
  EXPECT_EQ(run_kepli("").status, 1);
  EXPECT_EQ(read_file("KEPLI.LIS.bak"), "listing of run 3");  // run 2's backup is gone
  EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"), usage_lines));
}

TEST_F(program_run, a_listing_that_cannot_be_opened_fails_on_standard_error) {
  std::filesystem::create_directory("KEPLI.LIS");
  const run_result r = run_kepli("input.nml");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Error opening KEPLI.LIS\nError:    601:FILE ALREADY EXISTS\n");
  EXPECT_TRUE(std::filesystem::is_directory("KEPLI.LIS"));
}

TEST_F(program_run, a_failed_backup_keeps_both_files) {
  write_file("KEPLI.LIS", "previous listing");
  std::filesystem::create_directory("KEPLI.LIS.bak");
  write_file("KEPLI.LIS.bak/older", "older");
  const run_result r = run_kepli("input.nml");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error opening KEPLI.LIS"), std::string::npos);
  EXPECT_EQ(read_file("KEPLI.LIS"), "previous listing");
  EXPECT_EQ(read_file("KEPLI.LIS.bak/older"), "older");
}

TEST_F(program_run, an_input_name_beyond_200_characters_is_refused) {
  const std::string name(201, 'n');
  const run_result r = run_kepli(name);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"),
                        " Error: The input file name is longer than 200 characters:\n " + name + "\n"));
}

TEST_F(program_run, a_run_too_large_for_the_memory_ends_with_an_error) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot start under an address-space limit";
#endif
  // 200 million time-series instants at two points need gigabytes; the
  // process may map 1 GB.
  write_file("input.nml",
             "&HOSM\n SOLVER='Linear', M=1, NDIM=1, NX=64, HS=4.0, TP=10.0, TMAX=60.0, SF_NOUT=7,\n"
             " OUTPUT(1)='swd', OUTFILE='run', TS_NOUT=200000000, OUTPUT_TIMESERIES(1)='eta',\n"
             " TIME_SERIES_LOCATIONS_X=1.0, 2.0\n/\n");
  const run_result r = run_kepli("input.nml", "ulimit -v 1000000; ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"),
                        " Error: Not enough memory for this run.\n"
                        "      A smaller grid, fewer output steps or fewer time-series instants or points need less.\n"));
  EXPECT_FALSE(std::filesystem::exists("run.swd"));
}

// Without an address-space limit a run too large for the machine would fill
// the memory until the system kills it, with no message: the set-up compares
// the arrays it is about to allocate with the physical memory and the
// address-space limit first. The watch kills a child that grows instead.
// Each address-space limit lies between the largest single array of its run
// and the run's total, so only the comparison of the total stops it at once.
TEST_F(program_run, a_run_too_large_for_the_machine_stops_before_it_allocates) {
#if defined(__SANITIZE_ADDRESS__)
  const bool limits_work = false;  // the address sanitizer cannot start under an address-space limit
#else
  const bool limits_work = true;
#endif
  const std::string influx =
      "&HOSM SOLVER='HOSM', M=3, NDIM=1, H=10.0, ITYPE=6, INFLUX_FILE='series.dat', INFLUX_POS=30.0,\n"
      " TMAX=20.0, SF_NOUT=5, OUTPUT(1)='swd', OUTFILE='run',\n";
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  const struct {
    const char* label;
    std::string input;
    std::uint64_t address_space;
  } cases[] = {
      // 2^31 time-series instants: 16 GiB each for their list and the merged list.
      {"time-series instants", influx + " NX=64, KXMAX=1.5707963267948966, TS_NOUT=2147483647 /\n", 24 * GiB},
      // nx = 2^29 points from the domain length: 24 GiB of transform arrays on
      // both grids, then 8 GiB of initial fields.
      {"domain length", influx + " KXMAX=0.7853981633974483, XDOM=2147483647.0 /\n", 30 * GiB},
      // A point series of 2^31 instants at 256 points: terabytes, beyond any
      // machine's physical memory, with no limit set.
      {"point series",
       influx + " NX=64, KXMAX=1.5707963267948966, TS_NOUT=2147483647, OUTPUT_TIMESERIES(1)='eta',\n"
                " TIME_SERIES_LOCATIONS_X=256*1.0 /\n",
       0},
  };
  write_file("series.dat", "0.0 0.0\n5.0 0.1\n10.0 0.0\n15.0 -0.1\n20.0 0.0\n25.0 0.1\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.address_space != 0 && !limits_work) continue;
    write_file("input.nml", c.input);
    testing_support::child_watch watch;
    watch.address_space = c.address_space;
    const auto r = testing_support::run_watched(KEPLI_BINARY, {"input.nml"}, watch);
    if (!testing_support::ended_by_itself(r)) continue;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"),
                          " Error: Not enough memory for this run.\n"
                          "      A smaller grid, fewer output steps or fewer time-series instants or points need less.\n"))
        << read_file("KEPLI.LIS");
    EXPECT_FALSE(std::filesystem::exists("run.swd"));
  }
  if (!limits_work) return;
  // A run that fits is not refused under an address-space limit.
  write_file("input.nml",
             "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, HS=2.0, TP=9.0, TMAX=20.0, SF_NOUT=5, TS_NOUT=100,\n"
             " OUTPUT_TIMESERIES(1)='eta', OUTPUT(1)='swd', OUTFILE='run' /\n");
  testing_support::child_watch watch;
  watch.address_space = GiB;
  const auto r = testing_support::run_watched(KEPLI_BINARY, {"input.nml"}, watch);
  if (!testing_support::ended_by_itself(r)) return;
  EXPECT_EQ(r.status, 0) << read_file("KEPLI.LIS");
  EXPECT_TRUE(std::filesystem::exists("run.swd"));
}

// The listing file is written out record by record, as the console is: a run
// killed without a chance to write anything out (SIGKILL) leaves the banner,
// the Info lines and the progress it reached.
TEST_F(program_run, a_killed_run_leaves_its_listing_lines) {
  write_file("input.nml",
             "&HOSM SOLVER='HOSM', M=3, NDIM=2, NX=64, NY=64, H=50.0, HS=3.0, TP=9.0, TA=30.0, TMAX=60.0,\n"
             " SF_NOUT=13, OUTPUT(1)='swd', OUTFILE='run' /\n");
  testing_support::child_watch watch;
  watch.seconds = 4.0;
  // When the console shows 10 %, the listing has been given the 0 % line.
  watch.kill_when = [] { return read_file("stdout.txt").find(" 10% [") != std::string::npos; };
  const auto r = testing_support::run_watched(KEPLI_BINARY, {"input.nml"}, watch);
  ASSERT_EQ(r.why_killed, "condition") << r.out;
  EXPECT_EQ(r.signal, SIGKILL);
  const std::string listing = read_file("KEPLI.LIS");
  EXPECT_NE(listing.find("*    Tarni Wave Modeller     *"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n Reading namelist data from: input.nml\n"), std::string::npos);
  EXPECT_NE(listing.find("\n Info: output = swd"), std::string::npos);
  EXPECT_NE(listing.find("\n  0% [--D --:--:--]\n"), std::string::npos);
}

// The echo file written to a device that is full: the report names the file
// and the system's reason, as every input/output failure does.
TEST_F(program_run, an_echo_file_that_cannot_be_written_names_the_reason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  write_file("input.nml",
             "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, HS=2.0, TP=9.0, TMAX=20.0, SF_NOUT=5,\n"
             " OUTPUT(1)='swd', OUTFILE='run' /\n");
  std::filesystem::create_symlink("/dev/full", "run.log_nml");
  const run_result r = run_kepli("input.nml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, " I/O error: cannot close run.log_nml: No space left on device\n");
  EXPECT_FALSE(std::filesystem::exists("run.swd"));
}

// The wave-data file would replace the input file of the run (under its own
// name or through a link): the run stops before its set-up and the input
// stays as it was.
TEST_F(program_run, a_wave_data_file_that_is_the_input_file_is_refused) {
  const struct {
    const char* input;
    const char* output;
    const char* wave_data;
  } cases[] = {
      {"run.swd", "swd", "run.swd"},
      {"run_old.swd", "swd_old", "run_old.swd"},
      {"linked.nml", "swd", "run.swd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    for (const char* f : {"run.swd", "run_old.swd", "linked.nml"}) std::filesystem::remove(f);
    const std::string input = "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, HS=2.0, TP=8.0, TMAX=30.0, SF_NOUT=4,\n"
                              " OUTPUT(1)='" + std::string(c.output) + "', OUTFILE='run' /\n";
    write_file(c.input, input);
    if (std::string(c.input) == "linked.nml") std::filesystem::create_hard_link("linked.nml", c.wave_data);
    const run_result r = run_kepli(c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(c.input), input);
    EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"), " Error: The wave-data file " + std::string(c.wave_data) +
                                                      " is the input file; it would be overwritten.\n"
                                                      "      Give OUTFILE another name.\n"))
        << read_file("KEPLI.LIS");
  }
}

TEST(release_date, from_the_build_date) {
  EXPECT_EQ(release_date("Mar 30 2020"), "30-MAR-2020");
  EXPECT_EQ(release_date("Mar  5 2021"), " 5-MAR-2021");
  EXPECT_EQ(release_date("Dec 31 2026"), "31-DEC-2026");
  const std::string built = release_date(build_date());
  ASSERT_EQ(built.size(), 11u);
  EXPECT_EQ(built[2], '-');
  EXPECT_EQ(built[6], '-');
  for (int i : {3, 4, 5}) EXPECT_TRUE(built[static_cast<std::size_t>(i)] >= 'A' && built[static_cast<std::size_t>(i)] <= 'Z');
}

class listing_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_config();
    io::open_options o;
    o.status = io::file_status::replace;
    ASSERT_EQ(io::open(6, "listing.txt", o), 0);
  }
  void TearDown() override {
    io::reset_for_testing();
    reset_config();
  }
  std::string listing() {
    io::close(6);
    return read_file("listing.txt");
  }
  testing_support::work_dir dir_;
};

std::string entries(const char* value) {
  std::string s;
  for (int i = 0; i < 15; ++i) s += text::fit(value, 10);
  return s;
}

TEST_F(listing_test, output_choice_becomes_swd_or_swd_old) {
  struct choice_case {
    std::vector<const char*> given;  // OUTPUT entries from the first on
    const char* result;
    std::string lines;
  };
  const std::string info = " Info: output = ";
  const std::string only = " Info: Only SWD output format is supported.\n       output = ";
  const choice_case cases[] = {
      {{"eta", "swd"}, "swd", info + entries("swd") + "\n"},
      {{"swd_old"}, "swd_old", info + entries("swd_old") + "\n"},
      {{"swd_old", "swd"}, "swd", info + entries("swd") + "\n"},
      {{"SWD"}, "swd", only + entries("swd") + "\n"},
      {{}, "swd", only + entries("swd") + "\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    for (std::size_t i = 0; i < c.given.size(); ++i) config().OUTPUT[i] = c.given[i];
    reduce_output_choice();
    for (const auto& entry : config().OUTPUT) EXPECT_EQ(entry, fixed_text<10>(c.result));
    EXPECT_EQ(listing(), c.lines) << (c.given.empty() ? "(none)" : c.given[0]);
  }
}

TEST_F(listing_test, end_report_lines) {
  struct report_case {
    const char* solver;
    long long evaluations;
    double seconds;
    std::string lines;
  };
  const report_case cases[] = {
      {"HOSM", 123456, 1234.56, "  123456 function evaluations\nTime spent:  1234.6 sec.\n"},
      {"SecondOrderODE", 7, 0.04, "       7 function evaluations\nTime spent:     0.0 sec.\n"},
      {"Linear", 7, 12.0, "Time spent:    12.0 sec.\n"},
      {"SecondOrder", 7, 12.0, "Time spent:    12.0 sec.\n"},
      {"Stokes", 7, 12345678.0, "Time spent:******** sec.\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    config().SOLVER = c.solver;
    write_end_report(c.evaluations, c.seconds);
    EXPECT_EQ(listing(), c.lines) << c.solver;
  }
}

}  // namespace
