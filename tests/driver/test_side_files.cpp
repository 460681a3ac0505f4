// Program runs whose side files (influx series, bathymetry, stored fields,
// spectrum file, structure list) or input file are not what a reader can
// take: a FIFO, a device, a file without line ends, or a file whose read
// fails. Each run must end by itself, at once, with status 2 and the file and
// the reason on standard error; a watch kills a run that hangs or fills the
// memory, so such a fault fails the test instead of stalling the suite.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "frame/io.hpp"
#include "testing/child_run.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;
using testing_support::write_file;

// One input per kind of side file; F stands for the file's name.
struct side_file_kind {
  const char* label;
  const char* input;
};

const side_file_kind kinds[] = {
    {"influx series",
     "&HOSM SOLVER='HOSM', M=3, NDIM=1, NX=64, KXMAX=1.5707963267948966, H=10.0, ITYPE=6, INFLUX_FILE='F',\n"
     " INFLUX_POS=30.0, TMAX=10.0, SF_NOUT=3, OUTPUT(1)='swd', OUTFILE='run' /\n"},
    {"bathymetry",
     "&HOSM SOLVER='HOSM', M=3, NDIM=1, NX=64, H=10.0, HS=1.0, TP=8.0, VARDEPTH=1, BATHYMETRY_FILE='F',\n"
     " TMAX=10.0, SF_NOUT=3, OUTPUT(1)='swd', OUTFILE='run' /\n"},
    {"stored fields",
     "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, KXMAX=0.5, ITYPE=2, INITFILE='F', INIT_FMT=10,\n"
     " TMAX=10.0, SF_NOUT=3, OUTPUT(1)='swd', OUTFILE='run' /\n"},
    {"spectrum file",
     "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, ITYPE=3, INITFILE='F', TMAX=10.0, SF_NOUT=3,\n"
     " OUTPUT(1)='swd', OUTFILE='run' /\n"},
    {"structure list",
     "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, HS=2.0, TP=9.0, S_ETAC=1.0, S_TLAG=5.0, S_LOCATIONS='F',\n"
     " TMAX=10.0, SF_NOUT=3, OUTPUT(1)='swd', OUTFILE='run' /\n"},
};

std::string naming(const char* input, const std::string& file) {
  std::string text(input);
  text.replace(text.find("'F'"), 3, "'" + file + "'");
  return text;
}

// A regular file of one line longer than any record the readers take.
void write_endless_line(const std::string& name) { write_file(name, std::string(io::max_record_length + 1, '1')); }

class side_files : public ::testing::Test {
 protected:
  side_files() {
    if (::mkfifo("side.fifo", 0644) != 0) ADD_FAILURE() << "cannot make a FIFO";
    write_endless_line("long.dat");
  }
  testing_support::child_result run(const std::string& input) {
    write_file("in.nml", input);
    return testing_support::run_watched(KEPLI_BINARY, {"in.nml"});
  }
  testing_support::work_dir dir_;
};

// A FIFO nobody writes to would keep the reader waiting for ever, a device
// such as /dev/zero would be read into memory without end, and a line of a
// megabyte and more holds nothing any of the formats needs.
TEST_F(side_files, are_refused_unless_regular_files_of_bounded_lines) {
  struct file_case {
    std::string file;
    std::string reason;
  };
  const std::string too_long =
      "read long.dat: a line is longer than " + std::to_string(io::max_record_length) + " characters";
  const file_case files[] = {
      {"side.fifo", "open side.fifo: not a regular file"},
      {"/dev/zero", "open /dev/zero: not a regular file"},
      {"long.dat", too_long},
  };
  for (const auto& kind : kinds) {
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(kind.label) + " " + f.file);
      const auto r = run(naming(kind.input, f.file));
      if (!testing_support::ended_by_itself(r)) continue;
      EXPECT_EQ(r.status, 2);
      // At most the first 200 characters: a report that quotes the endless
      // line is wrong all the same and stays readable.
      EXPECT_EQ(r.err.substr(0, 200), " I/O error: cannot " + f.reason + "\n");
      EXPECT_FALSE(std::filesystem::exists("run.swd"));
    }
  }
  // The FIFO is still a FIFO: nothing wrote to it or replaced it.
  struct stat st {};
  ASSERT_EQ(::stat("side.fifo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A read that fails in the system reports the system's reason, whichever
// reader met it. Reading a process's own memory file from its start fails
// with an input/output error.
TEST_F(side_files, a_failed_read_names_the_systems_reason) {
  const std::string file = "/proc/self/mem";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no " << file;
  const std::string expected = " I/O error: cannot read " + file + ": Input/output error\n";
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.label);
    const auto r = run(naming(kind.input, file));
    if (!testing_support::ended_by_itself(r)) continue;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, expected);
  }
  const auto r = testing_support::run_watched(KEPLI_BINARY, {file});
  if (!testing_support::ended_by_itself(r)) return;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, expected);
}

// The input file itself may come through a pipe (a shell's process
// substitution), so a FIFO is read, but opening one that nobody writes to
// does not wait: it reads as an empty input, which is a failed run naming
// it. A device without line ends is refused as any file of endless lines.
TEST_F(side_files, an_input_file_that_is_a_fifo_or_a_device_ends_the_run) {
  const auto fifo = testing_support::run_watched(KEPLI_BINARY, {"side.fifo"});
  if (testing_support::ended_by_itself(fifo)) {
    EXPECT_EQ(fifo.status, 2);
    EXPECT_EQ(fifo.err, " I/O error: cannot rewind side.fifo: Illegal seek\n");
    EXPECT_NE(read_file("KEPLI.LIS").find(" Reading namelist data from: side.fifo\n"), std::string::npos);
  }

  const auto device = testing_support::run_watched(KEPLI_BINARY, {"/dev/zero"});
  if (!testing_support::ended_by_itself(device)) return;
  EXPECT_EQ(device.status, 2);
  EXPECT_EQ(device.err, " I/O error: cannot read /dev/zero: a line is longer than " +
                            std::to_string(io::max_record_length) + " characters\n");
}

}  // namespace
