// Runs whose wave-data file cannot grow: beyond the file-size limit and on a
// full file system. The run ends as an I/O failure naming the file
// (status 2), and the file is cut back to its last whole step, which its
// header counts.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "output/swd_file_reader.hpp"
#include "testing/child_run.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::child_run;
using testing_support::read_file;
using testing_support::write_file;

// 1-D linear sea: 1056 bytes a step, far more steps than the room given.
const std::string many_steps =
    "&HOSM SOLVER='Linear', M=1, NDIM=1, NX=64, HS=2.0, TP=8.0, TMAX=5000.0, SF_NOUT=5000, OUTFILE='run' /\n";

// The run ended with whole steps only, and the header counts them.
void expect_whole_steps(const std::string& name) {
  const auto f = swd_test::read_swd(name);
  const std::size_t step_bytes = f.header.arrays_per_step() * f.header.values_per_array() * 8;
  EXPECT_GT(f.steps.size(), 0u);
  EXPECT_LT(f.steps.size(), 5001u);
  EXPECT_EQ(f.header.steps, static_cast<std::int32_t>(f.steps.size()));
  EXPECT_EQ(f.file_size, f.header.size + f.steps.size() * step_bytes);
}

class write_failure : public ::testing::Test {
 protected:
  testing_support::work_dir dir_;
};

// The limit raises SIGXFSZ, which the program ignores so that the failed
// write reports itself.
TEST_F(write_failure, the_file_size_limit_is_a_named_write_failure) {
  write_file("run.nml", many_steps);
  child_run run("run.nml", [] {
    const rlimit limit{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(run.finish(), 2);
  EXPECT_EQ(read_file("stderr.txt"), " I/O error: cannot write run.swd: File too large\n");
  EXPECT_NE(read_file("KEPLI.LIS").find("\n I/O error: cannot write run.swd: File too large\n"), std::string::npos);
  expect_whole_steps("run.swd");
}

// A 64 KB file system of this test's own (a private mount, gone with the
// test process) fills in mid-run.
TEST_F(write_failure, a_full_file_system_is_a_named_write_failure) {
  std::filesystem::create_directory("disk");
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("kepli_test", "disk", "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
  write_file("disk/run.nml", many_steps);
  {
    child_run run("run.nml", [] {
      if (::chdir("disk") != 0) ::_exit(126);
    });
    EXPECT_EQ(run.finish(), 2);
  }
  EXPECT_EQ(read_file("stderr.txt"), " I/O error: cannot write run.swd: No space left on device\n");
  expect_whole_steps("disk/run.swd");
  ::umount2("disk", MNT_DETACH);
}

}  // namespace
