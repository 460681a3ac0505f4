#include "driver/read_config.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/hosm_group.hpp"
#include "frame/io.hpp"
#include "state/config.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;
using testing_support::write_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A complete 1-D linear run with a peak period: passes the input checks.
const std::string valid_group =
    "&HOSM\n"
    " SOLVER = 'Linear', M = 1\n"
    " TP = 10.0\n"
    " OUTPUT = 15*''\n"
    " OUTFILE = 'run1'\n"
    "/\n";

// The line after the group that marks an echo file as a completed input.
const std::string completed_line =
    "! Completed input of a KEPLI run: read back, tmax, sf_nout and the grid stand as they are.\n";

class read_config_test : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_config();
  }
  void TearDown() override {
    io::reset_for_testing();
    reset_config();
  }

  // Runs body with the listing file connected to unit 6; it must raise the
  // error stop. Returns the listing as the run's ending leaves it (the lines
  // written, then the error's). The configuration is left as it was, as if
  // the run had ended.
  std::vector<std::string> stopped_run(const std::function<void()>& body) {
    int status = 0;
    std::vector<std::string> lines = ended_run(body, status);
    EXPECT_EQ(status, 1);
    return lines;
  }
  // The same for a body that may also return, with the status it ends with
  // (0 when it returns).
  std::vector<std::string> ended_run(const std::function<void()>& body, int& status) {
    const config_state before = config();
    io::open(io::output_unit, "listing.txt", {.status = io::file_status::replace});
    const testing_support::error_report report = testing_support::report_of(body);
    io::close(io::output_unit);
    config() = before;
    status = report.status;
    std::vector<std::string> lines = lines_of(read_file("listing.txt"));
    for (auto& text : testing_support::listing_texts(report)) lines.push_back(std::move(text));
    return lines;
  }
  // Runs readConfig in this process with the listing on a file.
  std::vector<std::string> completed_run(const std::function<void()>& body) {
    io::open(io::output_unit, "listing.txt", {.status = io::file_status::replace});
    body();
    io::close(io::output_unit);
    return lines_of(read_file("listing.txt"));
  }

  testing_support::work_dir dir_;
};

TEST_F(read_config_test, missing_input_file_is_named_and_nothing_is_made) {
  const auto lines = stopped_run([] { readConfig("missing.nml   "); });
  EXPECT_EQ(lines, (std::vector<std::string>{" Reading namelist data from: missing.nml", " [get_namelist]",
                                             " ERROR: The input file missing.nml does not exist!!!"}));
  EXPECT_FALSE(std::filesystem::exists("scratch.nml"));
  EXPECT_FALSE(std::filesystem::exists("output.log_nml"));
}

TEST_F(read_config_test, bad_line_is_located_and_the_copy_stays) {
  write_file("in.nml",
             "&HOSM\n"
             " SOLVER = 'Linear'   \n"
             " M = 1\n"
             "\n"
             " ! grid\n"
             " NDIM = 1,\n"
             " NX = 1O24   \n"
             " TP = 10.0\n"
             "/\n");
  const auto lines = stopped_run([] { readConfig("in.nml"); });
  EXPECT_EQ(lines, (std::vector<std::string>{" Reading namelist data from: in.nml", " [get_namelist]",
                                             " ERROR: An error condition occured during reading line 7",
                                             "  NX = 1O24", " Syntax error in inputfile (namelist)."}));
  EXPECT_EQ(read_file("scratch.nml"),
            "&HOSM\n SOLVER = 'Linear'\n M = 1\n\n ! grid\n NDIM = 1,\n NX = 1O24\n/\n");
  EXPECT_FALSE(std::filesystem::exists("run1.log_nml"));
}

TEST_F(read_config_test, line_search_reports_the_first_line_that_breaks_the_group) {
  struct located_case {
    const char* what;
    std::string input;
    int line;
    std::string echoed;
  };
  const located_case cases[] = {
      {"unknown key", "&HOSM\n M = 1\n SOLVR = 'Linear'\n TP = 10\n/\n", 3, "  SOLVR = 'Linear'"},
      {"subscript outside the array", "&HOSM\n OUTPUT(16) = 'swd'\n/\n", 2, "  OUTPUT(16) = 'swd'"},
      {"bad value on the header record", "&HOSM NX = x /\n", 1, " &HOSM NX = x /"},
      {"text before the group: line 1 whatever the error", "! my run\n&HOSM\n NX = x\n/\n", 1, " ! my run"},
      {"missing slash: the last line", "&HOSM\n M = 1\n TP = 10.0\n", 3, "  TP = 10.0"},
      {"text left open: its line", "&HOSM\n OUTFILE = 'run1\n M = 1\n/\n", 2, "  OUTFILE = 'run1"},
      {"no group at all", "NX = 4\n", 1, " NX = 4"},
      {"empty file", "", 1, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("in.nml", c.input);
    const auto lines = stopped_run([] { readConfig("in.nml"); });
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], " ERROR: An error condition occured during reading line " + std::to_string(c.line));
    EXPECT_EQ(lines[3], c.echoed);
    EXPECT_EQ(lines[4], " Syntax error in inputfile (namelist).");
    // The copy holds the reported lines and a slash.
    const auto copy = lines_of(read_file("scratch.nml"));
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.back(), "/");
  }
}

// Neither the line search's copy nor the echo replaces the input file: an
// input named "scratch.nml", or one named like the echo (a run started from
// an echo), stays as it was.
TEST_F(read_config_test, the_input_file_is_never_overwritten) {
  const std::string bad = "&HOSM\n M = 1\n NXX = 3\n TP = 10.0\n/\n! my notes\n";
  write_file("scratch.nml", bad);
  const auto lines = stopped_run([] { readConfig("scratch.nml"); });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], " ERROR: An error condition occured during reading line 3");
  EXPECT_EQ(read_file("scratch.nml"), bad);

  std::filesystem::create_directory("sub");
  write_file("sub/scratch.nml", bad);
  std::filesystem::current_path("sub");
  stopped_run([] { readConfig("../sub/./scratch.nml"); });
  EXPECT_EQ(read_file("scratch.nml"), bad);
  std::filesystem::current_path("..");

  const std::string echo_named = valid_group + "! started from the echo of an earlier run\n";
  write_file("run1.log_nml", echo_named);
  const auto echo_lines = completed_run([] { readConfig("run1.log_nml"); });
  EXPECT_EQ(read_file("run1.log_nml"), echo_named);
  ASSERT_FALSE(echo_lines.empty());
  EXPECT_EQ(echo_lines.back(), " Info: The echo file run1.log_nml is the input file; it is not overwritten.");
  EXPECT_NE(config().cnml.find(" SOLVER=\"Linear\","), std::string::npos);
}

TEST_F(read_config_test, long_lines_are_cut_in_the_copy) {
  const std::string long_comment = " ! " + std::string(2100, 'x');
  write_file("in.nml", "&HOSM\n" + long_comment + "\n NX = x\n/\n");
  const auto lines = stopped_run([] { readConfig("in.nml"); });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], " ERROR: An error condition occured during reading line 3");
  EXPECT_EQ(lines_of(read_file("scratch.nml"))[1], long_comment.substr(0, 2000));
}

TEST_F(read_config_test, completed_input_is_echoed_and_kept_in_cnml) {
  write_file("in.nml", valid_group);
  write_file("run1.log_nml", "an older echo that must go\n");
  const auto lines = completed_run([] { readConfig("in.nml"); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " Reading namelist data from: in.nml");
  EXPECT_FALSE(std::filesystem::exists("scratch.nml"));

  const std::string echo = read_file("run1.log_nml");
  EXPECT_EQ(echo, format_hosm(namelist::delimiter::apostrophe) + "\n" + completed_line);
  EXPECT_EQ(config().cnml, format_hosm(namelist::delimiter::quote));
  EXPECT_NE(config().cnml.find(" SOLVER=\"Linear\","), std::string::npos);
  EXPECT_NE(echo.find(" SOLVER='Linear',"), std::string::npos);

  // The echo serves as an input file: read back, it gives the completed
  // configuration bit for bit (NUL entries of OUTPUT included).
  const std::string cnml = config().cnml;
  reset_config();
  ASSERT_TRUE(read_hosm_text(echo).ok());
  EXPECT_EQ(format_hosm(namelist::delimiter::quote), cnml);
}

// Run again from its echo, an input keeps the output instants, grid and
// output name that the first run completed; the same group without the
// echo's closing line is an input as written and is completed again.
TEST_F(read_config_test, an_echo_file_is_read_back_as_a_completed_input) {
  write_file("in.nml",
             "&HOSM SOLVER='Linear', M=1, TP=10.0, OUTPUT(1)='swd', SF_NOUT=11, TMAX=100.0,\n"
             " KXMAX=0.0, NX=100, XDOM=1000.0, OUTFILE='run1.swd.swd' /\n");
  completed_run([] { readConfig("in.nml"); });
  const std::string cnml = config().cnml;
  EXPECT_EQ(config().SF_NOUT, 12);
  EXPECT_EQ(config().NX, 100);
  std::filesystem::rename("run1.swd.log_nml", "again.nml");

  reset_config();
  const auto lines = completed_run([] { readConfig("again.nml"); });
  EXPECT_EQ(config().cnml, cnml);
  EXPECT_EQ(read_file("run1.swd.log_nml"), read_file("again.nml"));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "       The input is the echo of a completed run: tmax and sf_nout already hold"),
            lines.end());

  std::string text = read_file("again.nml");
  text.erase(text.find(completed_line));
  write_file("again.nml", text);
  reset_config();
  completed_run([] { readConfig("again.nml"); });
  EXPECT_EQ(config().SF_NOUT, 13);
  EXPECT_EQ(config().NX, 128);
  EXPECT_TRUE(config().OUTFILE.trim_blanks() == "run1");
}

TEST_F(read_config_test, echo_file_takes_the_whole_outfile_name) {
  // Cut to 200 characters, the name would end in ".log" and overwrite a
  // file of that name.
  const std::string stem(196, 'r');
  write_file(stem + ".log", "not an echo");
  write_file("in.nml", "&HOSM SOLVER='Linear', M=1, TP=10.0, OUTPUT=15*'', OUTFILE='" + stem + "' /\n");
  completed_run([] { readConfig("in.nml"); });
  EXPECT_EQ(read_file(stem + ".log"), "not an echo");
  EXPECT_EQ(read_file(stem + ".log_nml"), format_hosm(namelist::delimiter::apostrophe) + "\n" + completed_line);
}

TEST_F(read_config_test, an_outfile_holding_a_nul_is_no_file_name) {
  std::string group = "&HOSM SOLVER='Linear', M=1, TP=10.0, OUTPUT=15*'', OUTFILE='a";
  group += '\0';
  group += "b' /";
  EXPECT_EQ(testing_support::report_of([&] { readConfig("in.nml", group); }),
            testing_support::io_stop("open", "a^@b.log_nml", "the file name (OUTFILE) holds a NUL character"));
  EXPECT_FALSE(std::filesystem::exists("a.log_nml"));
}

// Every cut of a valid input file either reads or ends in the located-line
// report with a line of the file; nothing hangs or crashes.
TEST_F(read_config_test, truncated_inputs_end_in_a_report_or_a_completed_run) {
  const std::string full = "! run 7\n" + valid_group + " trailing text\n";
  for (std::size_t cut = 0; cut <= full.size(); cut += 3) {
    SCOPED_TRACE(cut);
    write_file("in.nml", full.substr(0, cut));
    int status = -1;
    const auto lines = ended_run([] { readConfig("in.nml"); }, status);
    EXPECT_TRUE(status == 0 || status == 1) << status;
    ASSERT_FALSE(lines.empty());
    if (lines.size() > 1 && lines[1] == " [get_namelist]") {
      ASSERT_EQ(lines.size(), 5u);
      // A cut before the group's slash: the first line, since the comment
      // comes before the header.
      EXPECT_EQ(lines[2], " ERROR: An error condition occured during reading line 1");
      EXPECT_LT(cut, full.find("/\n") + 1);
    } else {
      EXPECT_GT(cut, full.find("/\n"));
    }
  }
}

TEST_F(read_config_test, text_mode_reads_the_given_group_without_file_messages) {
  const auto lines = completed_run([] { readConfig("ignored.nml", valid_group); });
  EXPECT_TRUE(lines.empty() || lines[0].find("Reading namelist data") == std::string::npos);
  EXPECT_TRUE(config().SOLVER.trim_blanks() == "Linear");
  EXPECT_TRUE(std::filesystem::exists("run1.log_nml"));
  EXPECT_EQ(config().cnml, format_hosm(namelist::delimiter::quote));
}

TEST_F(read_config_test, text_mode_refuses_a_bad_or_incomplete_group) {
  for (const char* text : {"&HOSM NX = 1O24 /", "&HOSM NX = 4", "no group"}) {
    SCOPED_TRACE(text);
    const auto lines = stopped_run([text] { readConfig("in.nml", std::string_view(text)); });
    EXPECT_EQ(lines, std::vector<std::string>{" Syntax error in nameliststring."});
    EXPECT_FALSE(std::filesystem::exists("scratch.nml"));
  }
}

TEST_F(read_config_test, cnml_too_small_stops_with_the_required_length) {
  const std::size_t required = format_hosm(namelist::delimiter::quote).size();
  const auto lines = stopped_run([] { read_config_detail::store_cnml(100); });
  EXPECT_EQ(lines, (std::vector<std::string>{" ERROR detected in readConfig:",
                                             " Length of cnml is too small to store namelist.",
                                             " Please adjust length parameter in declaration.",
                                             " Minimum required length is: " + std::to_string(required),
                                             " ERROR detected in readConfig."}));
  // Exactly the required length is enough.
  completed_run([required] { read_config_detail::store_cnml(required); });
  EXPECT_EQ(config().cnml.back(), '/');
}

// The program itself, from its command line.
class kepli_input : public ::testing::Test {
 protected:
  int run(const std::string& input_name) {
    const std::string command = std::string("'") + KEPLI_BINARY + "' " + input_name + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // The listing after the banner: from the first line of the input reader on.
  std::vector<std::string> input_lines() {
    auto lines = lines_of(read_file("KEPLI.LIS"));
    auto first = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.starts_with(" Reading namelist data from: "); });
    return {first, lines.end()};
  }
  testing_support::work_dir dir_;
};

TEST_F(kepli_input, missing_input_file) {
  EXPECT_EQ(run("missing.nml"), 1);
  EXPECT_EQ(input_lines(), (std::vector<std::string>{" Reading namelist data from: missing.nml", " [get_namelist]",
                                                     " ERROR: The input file missing.nml does not exist!!!"}));
  EXPECT_FALSE(std::filesystem::exists("scratch.nml"));
}

TEST_F(kepli_input, bad_line_seven) {
  write_file("bad.nml", "&HOSM\n SOLVER = 'Linear'\n M = 1\n TP = 10.0\n NDIM = 1\n NY = 1\n NX = 1O24\n/\n");
  EXPECT_EQ(run("bad.nml"), 1);
  const auto lines = input_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], " ERROR: An error condition occured during reading line 7");
  EXPECT_EQ(lines[3], "  NX = 1O24");
  EXPECT_EQ(lines[4], " Syntax error in inputfile (namelist).");
  EXPECT_EQ(read_file("scratch.nml"),
            "&HOSM\n SOLVER = 'Linear'\n M = 1\n TP = 10.0\n NDIM = 1\n NY = 1\n NX = 1O24\n/\n");
}

}  // namespace
