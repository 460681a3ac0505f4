#include "numerics/fft_wisdom.hpp"

#include <fftw3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "numerics/complex.hpp"
#include "numerics/fftw_handles.hpp"
#include "testing/work_dir.hpp"

namespace {

// Plans a layer of the given sizes with the wisdom file and returns what the
// planning wrote to the listing (a file of the given name).
std::string planning_listing(const fft_sizes& s, const std::string& listing = "listing.lis") {
  io::open_options o;
  o.status = io::file_status::replace;
  EXPECT_EQ(io::open(io::output_unit, listing, o), 0);
  const fft_layer layer = plan_fft_layer(s.nx, s.ny, s.nx_ext, s.ny_ext);
  io::close(io::output_unit);
  return testing_support::read_file(listing);
}

const fft_sizes one_dimensional{.nx = 16, .ny = 1, .nx_ext = 32, .ny_ext = 1};
const std::string no_wisdom = " Info: FFTW wisdom file not found. Calculating new FFTW wisdom.\n";

TEST(FftWisdom, WisdomFileIsWrittenThenRead) {
  testing_support::work_dir dir;
  EXPECT_EQ(planning_listing(one_dimensional, "first.lis"), no_wisdom);
  EXPECT_TRUE(std::filesystem::exists("my_wisdom.dat"));
  EXPECT_NE(fft_wisdom_status(), 0);
  EXPECT_EQ(planning_listing(one_dimensional, "second.lis"), "");
}

// The first line of this library's wisdom: its version and the signature
// of its configuration.
std::string own_wisdom_header() {
  char* text = fftw_export_wisdom_to_string();
  const std::string all(text);
  fftw_free(text);
  return all.substr(0, all.find('\n'));
}

// A file of the wisdom file's name that holds something else, or wisdom
// the library cannot take in (another version or configuration, whose
// measured plans serve other programs), is kept as it is; damaged wisdom is
// replaced by good wisdom.
TEST(FftWisdom, WisdomExportReplacesOnlyWisdom) {
  const std::string other_configuration =
      "(fftw-3.3.10 fftw_wisdom #x01234567 #x89abcdef #x01234567 #x89abcdef\n"
      "  (fftw_codelet_r2cf_16 2 #x11bdd #x11bdd #x0 #x12345678 #x9abcdef0 #x12345678 #x9abcdef0)\n)\n";
  const struct {
    const char* label;
    std::string content;
    bool kept;
  } cases[] = {
      {"an input file named like the wisdom file", "&HOSM\n NX = 64\n/\n", true},
      {"a binary file", std::string("\0\x01\xff", 3), true},
      {"wisdom of another configuration", other_configuration, true},
      {"wisdom of another configuration with DOS line ends", "(fftw-3.3.10 fftw_wisdom #x1 #x2 #x3 #x4\r\n)\r\n", true},
      {"wisdom of another library version", "(fftw-2.9.9 fftw_wisdom #x1 #x2 #x3 #x4\n)\n", true},
      {"damaged wisdom", "(fftw-3.3.10 fftw_wisdom #x3c273 #x", false},
      {"a damaged header line", "(fftw-3.3.10 fftw_wisdom #x3c273 #x\n)\n", false},
      {"this library's wisdom damaged after its header", own_wisdom_header() + "\n  (fftw_codelet_r2cf_16 2 #x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing_support::work_dir dir;
    testing_support::write_file("my_wisdom.dat", c.content);
    EXPECT_EQ(planning_listing(one_dimensional), no_wisdom);
    const std::string after = testing_support::read_file("my_wisdom.dat");
    if (c.kept) {
      EXPECT_EQ(after, c.content);
      EXPECT_EQ(fft_wisdom_status(), 0);
    } else {
      EXPECT_NE(after, c.content);
      EXPECT_NE(fftw_import_wisdom_from_filename("my_wisdom.dat"), 0);
    }
  }
}

// A FIFO or a device of the wisdom file's name is not wisdom: it is neither
// read (a FIFO would keep the run waiting, a device could be read without
// end) nor replaced, and the run goes on as without wisdom.
TEST(FftWisdom, WisdomFileThatIsNotARegularFileIsLeftAlone) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
    testing_support::work_dir dir;
    if (fifo)
      ASSERT_EQ(::mkfifo("my_wisdom.dat", 0644), 0);
    else
      std::filesystem::create_symlink("/dev/zero", "my_wisdom.dat");
    EXPECT_EQ(planning_listing(one_dimensional), no_wisdom);
    EXPECT_EQ(fft_wisdom_status(), 0);
    const auto kind = std::filesystem::symlink_status("my_wisdom.dat").type();
    EXPECT_EQ(kind, fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
  }
}

// The entries of a wisdom file in the order of their text.
std::vector<std::string> wisdom_entries(const std::string& path) {
  std::istringstream in(testing_support::read_file(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Plans with the given rigor the transforms fftw-wisdom plans for the
// problem strings of scripts/make_wisdom.sh on a grid of nx by ny points:
// out of place on aligned arrays, two-dimensional sizes slowest first, the
// complex-to-real ones allowed to overwrite their input.
void plan_grid_problems(int nx, int ny, unsigned rigor) {
  const int nxh = nx / 2 + 1, nyh = ny / 2 + 1;
  fftw_array<double> r(static_cast<std::size_t>(nx * ny));
  fftw_array<complex> h(static_cast<std::size_t>(nxh * ny)), y(static_cast<std::size_t>(nx * nyh));
  auto* H = reinterpret_cast<fftw_complex*>(h.data());
  auto* Y = reinterpret_cast<fftw_complex*>(y.data());
  std::vector<fftw_plan_owner> plans;
  if (ny == 1) {
    plans.emplace_back(fftw_plan_dft_r2c_1d(nx, r.data(), H, rigor));                                // rofNX
    plans.emplace_back(fftw_plan_dft_c2r_1d(nx, H, r.data(), rigor | FFTW_DESTROY_INPUT));           // rodbNX
  } else {
    plans.emplace_back(fftw_plan_dft_r2c_2d(ny, nx, r.data(), H, rigor));                            // rofNYxNX
    plans.emplace_back(fftw_plan_dft_c2r_2d(ny, nx, H, r.data(), rigor | FFTW_DESTROY_INPUT));       // rodbNYxNX
    plans.emplace_back(fftw_plan_many_dft_r2c(1, &nx, ny, r.data(), nullptr, 1, nx, H, nullptr, 1, nxh, rigor));
    plans.emplace_back(fftw_plan_many_dft_c2r(1, &nx, ny, H, nullptr, 1, nxh, r.data(), nullptr, 1, nx,
                                              rigor | FFTW_DESTROY_INPUT));                          // NX*NY
    plans.emplace_back(fftw_plan_many_dft_r2c(1, &ny, nx, r.data(), nullptr, nx, 1, Y, nullptr, nx, 1, rigor));
    plans.emplace_back(fftw_plan_many_dft_c2r(1, &ny, nx, Y, nullptr, nx, 1, r.data(), nullptr, nx, 1,
                                              rigor | FFTW_DESTROY_INPUT));                          // NY:NX:NX*NX:1:1
  }
  for (const auto& p : plans) ASSERT_TRUE(p);
}

const fft_sizes wisdom_grids[] = {
    {.nx = 16, .ny = 1, .nx_ext = 24, .ny_ext = 1},
    {.nx = 8, .ny = 6, .nx_ext = 12, .ny_ext = 9},
};

// Wisdom of a measured planning of a run's problems serves every plan of
// the layer, which is made in estimate mode: the layer's planning adds no
// entry to the file, and its export keeps every measured entry.
TEST(FftWisdom, MeasuredWisdomServesThePlansAndStays) {
  for (const auto& g : wisdom_grids) {
    SCOPED_TRACE(testing::Message() << g.nx << " x " << g.ny << ", extended " << g.nx_ext << " x " << g.ny_ext);
    testing_support::work_dir dir;
    fftw_forget_wisdom();
    plan_grid_problems(static_cast<int>(g.nx), static_cast<int>(g.ny), FFTW_MEASURE);
    plan_grid_problems(static_cast<int>(g.nx_ext), static_cast<int>(g.ny_ext), FFTW_MEASURE);
    ASSERT_NE(fftw_export_wisdom_to_filename("my_wisdom.dat"), 0);
    fftw_forget_wisdom();
    const auto measured = wisdom_entries("my_wisdom.dat");
    EXPECT_EQ(planning_listing(g), "");
    EXPECT_NE(fft_wisdom_status(), 0);
    EXPECT_EQ(wisdom_entries("my_wisdom.dat"), measured);
  }
}

// The problem strings of scripts/make_wisdom.sh name the layer's problems:
// wisdom that fftw-wisdom makes for them serves every plan (needs
// fftw-wisdom, Debian package libfftw3-bin).
TEST(FftWisdom, WisdomToolStringsNameThePlans) {
  if (std::system("command -v fftw-wisdom > /dev/null 2>&1") != 0) GTEST_SKIP() << "fftw-wisdom is not installed";
  for (const auto& g : wisdom_grids) {
    SCOPED_TRACE(testing::Message() << g.nx << " x " << g.ny << ", extended " << g.nx_ext << " x " << g.ny_ext);
    testing_support::work_dir dir;
    const std::string command = "sh " + std::string(KEPLI_SOURCE_DIR) + "/scripts/make_wisdom.sh -m " +
                                std::to_string(g.nx) + " " + std::to_string(g.ny) + " " + std::to_string(g.nx_ext) +
                                " " + std::to_string(g.ny_ext) + " > make_wisdom.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << testing_support::read_file("make_wisdom.log");
    fftw_forget_wisdom();
    const auto made = wisdom_entries("my_wisdom.dat");
    EXPECT_EQ(planning_listing(g), "");
    EXPECT_EQ(wisdom_entries("my_wisdom.dat"), made);
  }
}

}  // namespace
