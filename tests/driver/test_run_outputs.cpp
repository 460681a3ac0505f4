// Runs with the older wave-data layout and with the event monitor.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "numerics/complex.hpp"
#include "output/old_swd_file_reader.hpp"
#include "output/swd_file_reader.hpp"
#include "testing/work_dir.hpp"

namespace {

// Runs the program through the shell and hands back its exit status. Each run overwrites
// stdout.txt and stderr.txt in the current directory, so a test must read them before its next
// run.
int run_kepli(const std::string& input) {
  const std::string command = std::string("'") + KEPLI_BINARY + "' " + input + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  // A shell that did not exit normally gives -1, which a comparison with 0 rejects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing file reads as an empty string, so a failure message built from it is just blank.
std::string read_text(const std::string& name) {
  std::ifstream in(name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The extra keys go in just before the closing slash and must bring their own leading comma.
void write_input(const std::string& name, const std::string& output, const std::string& extra) {
  std::ofstream in(name);
  in << "&HOSM SOLVER = 'Linear', M = 1, NDIM = 1, NX = 64, TP = 9.0, HS = 2.5, RAND_SEED = 3,\n"
     << " TMAX = 30.0, SF_NOUT = 4, OUTPUT(1) = '" << output << "', OUTFILE = 'sea'" << extra << " /\n";
}

// The older layout holds the same spectra as the current one, potential pair
// first, the mean and the highest mode left out.
TEST(OlderLayoutRun, HoldsTheSameSeaAsTheCurrentLayout) {
  testing_support::work_dir dir;
  write_input("new.nml", "swd", "");
  ASSERT_EQ(run_kepli("new.nml"), 0) << read_text("KEPLI.LIS");
  write_input("old.nml", "swd_old", "");
  ASSERT_EQ(run_kepli("old.nml"), 0) << read_text("KEPLI.LIS");

  const auto now = swd_test::read_swd("sea.swd");
  const auto old = old_swd_test::read("sea_old.swd", 1);
  EXPECT_EQ(old.h.steps, 5);
  EXPECT_EQ(old.h.amplitude_set, 1);
  // Eleven characters are the ten of the name and version plus a zero byte, which a plain literal
  // would drop.
  EXPECT_EQ(old.h.tag.substr(0, 11), std::string("HOSM 3.2.6") + '\0');
  EXPECT_EQ(old.h.nkx, 31);  // nx/2 + 1 - 2
  ASSERT_EQ(old.steps.size(), 5u);
  ASSERT_EQ(now.steps.size(), 5u);
  EXPECT_EQ(old.trailing_bytes, 0u);
  for (std::size_t s = 0; s < 5; ++s) {
    // Bin 0 reads as zero, so index j means the same mode in both files.
    EXPECT_EQ(old.steps[s][2][0], std::complex<float>(0.0f, 0.0f));
    for (int j = 1; j <= old.h.nkx; ++j) {
      // The array pairs are swapped: old arrays 2 and 3 match current arrays 0 and 1. Both runs
      // use the same fixed seed, so the values can be compared exactly.
      EXPECT_EQ(old.steps[s][2][j], now.steps[s][0][j]) << "elevation, step " << s << ", mode " << j;
      EXPECT_EQ(old.steps[s][3][j], now.steps[s][1][j]) << "its rate";
      EXPECT_EQ(old.steps[s][0][j], now.steps[s][2][j]) << "potential";
      EXPECT_EQ(old.steps[s][1][j], now.steps[s][3][j]) << "its rate";
    }
  }
}

TEST(EventMonitorRun, ExceedancesBecomeEventsWithLogs) {
  testing_support::work_dir dir;
  // A threshold the sea exceeds at once, and a lag shorter than the run.
  write_input("run.nml", "swd", ", S_ETAC = 0.1, S_TLAG = 10.0");
  ASSERT_EQ(run_kepli("run.nml"), 0) << read_text("KEPLI.LIS");
  EXPECT_TRUE(std::filesystem::exists("sea_event00001.log"));
  EXPECT_NE(read_text("stdout.txt").find("sea_event00001"), std::string::npos);
  EXPECT_EQ(swd_test::read_swd("sea.swd").steps.size(), 5u);
}

}  // namespace

namespace {

TEST(SpectrumFileRun, SeaFromAFrequencyDirectionSpectrum) {
  testing_support::work_dir dir;
  {
    // The inner scope closes the file, so the spectrum is on disk before the program starts.
    std::ofstream spectrum("spectrum.dat");
    spectrum << "n_freq\n4\nn_dir\n1\nfreqs\n0.06 0.08 0.1 0.12\ndirs\n0.0\nspectrum\n0.5\n2.0\n1.0\n0.3\n";
  }
  {
    std::ofstream in("run.nml");
    in << "&HOSM SOLVER = 'Linear', M = 1, NDIM = 1, NX = 64, ITYPE = 3, INITFILE = 'spectrum.dat',\n"
       << " TMAX = 20.0, SF_NOUT = 3, OUTPUT(1) = 'swd', OUTFILE = 'sea' /\n";
  }
  ASSERT_EQ(run_kepli("run.nml"), 0) << read_text("KEPLI.LIS");
  const auto file = swd_test::read_swd("sea.swd");
  ASSERT_EQ(file.steps.size(), 4u);
  double energy = 0.0;
  // The sum of squared moduli only shows that the sea is not all zero; it is not compared with the
  // spectrum.
  for (const auto& c : file.steps[0][0]) energy += std::norm(complex(c.real(), c.imag()));
  EXPECT_GT(energy, 0.0);
}

}  // namespace
