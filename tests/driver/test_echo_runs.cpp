// Runs started from the input echo of a completed run. The echo of every
// shipped example runs again and writes the same wave-data file, byte for
// byte but for its creation date, and the same echo.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/work_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

const fs::path examples = fs::path(KEPLI_SOURCE_DIR) / "examples";

// Byte range of the creation date in the wave-data header.
constexpr std::size_t date_offset = 46;
constexpr std::size_t date_bytes = 20;

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(examples))
    if (entry.path().extension() == ".nml") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the program in directory dir on the input file there.
int run_kepli(const fs::path& dir, const std::string& input) {
  const std::string command =
      "cd '" + dir.string() + "' && '" + KEPLI_BINARY + "' " + input + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A directory holding the example's side files (<name>.*.dat).
fs::path directory_with_side_files(const std::string& dir, const std::string& name) {
  fs::create_directory(dir);
  for (const auto& entry : fs::directory_iterator(examples)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(name + ".") && entry.path().extension() == ".dat")
      fs::copy_file(entry.path(), fs::path(dir) / file);
  }
  return fs::absolute(dir);
}

// Assignments added at the end of the group: the run is cut to its first
// output steps (the echo's completions do not depend on the length), and a
// seed taken from the clock becomes a fixed one, so that two runs draw the
// same sea.
std::string with_assignments(const std::string& text, const std::string& assignments) {
  const std::size_t slash = text.rfind("\n/");
  if (slash == std::string::npos) return text;
  return text.substr(0, slash + 1) + assignments + text.substr(slash + 1);
}

bool clock_seeded(const std::string& echo) {
  const std::size_t at = echo.find(" RAND_SEED=");
  return at != std::string::npos && std::atoi(echo.c_str() + at + 11) <= 0;
}

std::string without_date(std::string swd) {
  if (swd.size() >= date_offset + date_bytes) swd.replace(date_offset, date_bytes, date_bytes, '-');
  return swd;
}

class EchoRun : public ::testing::TestWithParam<std::string> {
 protected:
  testing_support::work_dir dir_;
};

TEST_P(EchoRun, ExampleRunsAgainFromItsEchoToTheSameWaveDataFile) {
  const std::string name = GetParam();
  const fs::path first = directory_with_side_files("first", name);
  const fs::path again = directory_with_side_files("again", name);
  std::string input = with_assignments(read_file(examples / (name + ".nml")), "  TMAX = 20.0, SF_NOUT = 3\n");
  write_file(first / "run.nml", input);
  ASSERT_EQ(run_kepli(first, "run.nml"), 0) << read_file(first / "KEPLI.LIS");

  // The stem of the output names, as the echo file is named.
  std::string stem;
  for (const auto& entry : fs::directory_iterator(first))
    if (entry.path().extension() == ".log_nml") stem = entry.path().stem().string();
  ASSERT_FALSE(stem.empty());
  if (clock_seeded(read_file(first / (stem + ".log_nml")))) {
    input = with_assignments(input, "  RAND_SEED = 20200330\n");
    write_file(first / "run.nml", input);
    ASSERT_EQ(run_kepli(first, "run.nml"), 0) << read_file(first / "KEPLI.LIS");
  }
  const std::string echo = read_file(first / (stem + ".log_nml"));

  write_file(again / "echo.nml", echo);
  ASSERT_EQ(run_kepli(again, "echo.nml"), 0) << read_file(again / "KEPLI.LIS");
  EXPECT_EQ(read_file(again / (stem + ".log_nml")), echo);
  const std::string swd = read_file(first / (stem + ".swd"));
  ASSERT_GT(swd.size(), date_offset + date_bytes);
  EXPECT_TRUE(without_date(read_file(again / (stem + ".swd"))) == without_date(swd));
}

INSTANTIATE_TEST_SUITE_P(Examples, EchoRun, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
