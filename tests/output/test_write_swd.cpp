// Older-layout wave-data writer: the header field by field against the byte
// table, the array order and weights of the amplitudes, fields rebuilt from
// the file, the step count on close, and write failures.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <cmath>
#include <csignal>
#include <complex>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "numerics/complex.hpp"
#include "numerics/grid.hpp"
#include "output/old_swd_file_reader.hpp"
#include "output/write_swd.hpp"
#include "state/error_stop.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace {

using swd_test::direct_half_spectrum;
constexpr double pi = std::numbers::pi;
// Nineteen characters: with the closing NUL they fill the 20 bytes of the date field.
const std::string run_date = "2026-12-31 23:59:58";

// dir_ is built before SetUp and destroyed after TearDown, so the io state is reset while the
// test's directory still exists. The tests open files by relative names, and one of them needs the
// directory to start empty.
class WriteSwd : public ::testing::Test {
 protected:
  void SetUp() override { io::reset_for_testing(); }
  void TearDown() override { io::reset_for_testing(); }

 private:
  testing_support::work_dir dir_;
};

// The simulation grid of the tests: dkx = 2 kxmax / nx, dky = 2 kymax / ny.
grid make_grid(int nx, int ny, double dkx = 0.25, double dky = 0.5, double h = -1.0) {
  // The grid takes the largest wavenumbers, so the spacing is turned round: nx = 8 and dkx = 0.25
  // give kxmax = 1. With ny = 1 the dky argument is ignored. The gravity is the single precision
  // value nearest 9.81 written as a double, so narrowing it gives exactly 9.81f.
  return grid(nx, ny, 0.5 * dkx * nx, ny > 1 ? 0.5 * dky * ny : 1.0, 1, 1, 9.8100004196167, h);
}

// Defaults a test starts from before it changes what it checks. The text has 12 characters, stored
// as 13 with its NUL, so the default header takes 88 + 13 = 101 bytes; sizes written out in later
// tests depend on that length.
struct writer_args {
  int swd_fmt = 1;
  int m = 5;
  double lscale = 1.5;
  std::string cnml = "&HOSM NX=8 /";
  int sf_nout = 3;
  std::string date = run_date;
  // A third has no exact binary form, so the header test sees the rounding to single precision.
  double dt = 1.0 / 3.0;
};

std::unique_ptr<write_swd> open_writer(const std::string& name, const grid& g, const writer_args& a = {}) {
  return std::make_unique<write_swd>(name, g, a.swd_fmt, a.m, a.lscale, a.cnml, a.sf_nout, a.date, a.dt);
}

// Length of an input array of update, nxh values for each of ny rows: 40 for 8 x 8, of which 4 * 7
// = 28 are stored.
std::size_t spectrum_values(const grid& g) { return std::size_t(g.nxh * g.ny); }

// All four arrays are the same and constant, which is enough for counts and sizes; tests of order
// and weights need tagged_spectrum.
void add_steps(write_swd& w, const grid& g, int count) {
  const std::vector<complex> x(spectrum_values(g), complex(0.5, -0.25));
  for (int k = 0; k < count; ++k) w.update(x, x, x, x);
}

TEST_F(WriteSwd, HeaderFieldsFollowTheByteTable) {
  const struct {
    const char* label;
    int nx, ny;
    double h;
    int swd_fmt;
    int nkx, nky;
    float dky;
    // nkx + 1 in one dimension, (nkx + 1)(2 nky + 1) in two. As nkx = nxh - 2, nx = 8 and nx = 9
    // both have nxh = 5 and give nkx = 3, four columns.
    std::size_t values;  // per array
  } cases[] = {
      {"1-D, infinite depth stored as given", 8, 1, -1.0, 1, 3, 0, 1.0f, 4},
      {"1-D, finite depth", 8, 1, 20.0, 1, 3, 0, 1.0f, 4},
      {"1-D, amplitude set 3 still four arrays", 8, 1, 0.0, 3, 3, 0, 1.0f, 4},
      {"1-D, two points store only the zero mean", 2, 1, -1.0, 1, 0, 0, 1.0f, 1},
      {"2-D, even sizes", 8, 8, -1.0, 1, 3, 3, 0.5f, 4 * 7},
      {"2-D, odd sizes", 9, 5, 15.0, 2, 3, 1, 0.5f, 4 * 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const grid g = make_grid(c.nx, c.ny, 0.25, 0.5, c.h);
    writer_args a;
    a.swd_fmt = c.swd_fmt;
    a.cnml = "&HOSM NX=8, SOLVER='Linear' /" + std::string(40, ' ');
    auto w = open_writer("header_old.swd", g, a);
    add_steps(*w, g, 3);
    w->close();

    const auto f = old_swd_test::read("header_old.swd", g.ndim);
    const auto& h = f.h;
    // The tag takes 20 bytes: 10 characters, a NUL and 9 blanks.
    EXPECT_EQ(h.tag, std::string("HOSM 3.2.6") + '\0' + std::string(9, ' '));
    EXPECT_EQ(h.date, run_date + '\0');
    EXPECT_EQ(h.amplitude_set, c.swd_fmt);
    const std::string trimmed = "&HOSM NX=8, SOLVER='Linear' /";
    // The stored length counts the NUL: 29 characters give 30. The 40 blanks added to the input
    // must not be counted.
    EXPECT_EQ(h.text_length, static_cast<int>(trimmed.size()) + 1);
    EXPECT_EQ(h.text, trimmed + '\0');
    EXPECT_EQ(h.g, 9.81f);
    EXPECT_EQ(h.lscale, 1.5f);
    EXPECT_EQ(h.nkx, c.nkx);
    EXPECT_EQ(h.nky, c.nky);
    EXPECT_EQ(h.order, 5);
    EXPECT_EQ(h.depth, static_cast<float>(c.h));
    EXPECT_EQ(h.dkx, 0.25f);
    EXPECT_EQ(h.dky, c.dky);
    EXPECT_EQ(h.dt, static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(h.steps, 3);
    EXPECT_EQ(h.size, 88 + trimmed.size() + 1);
    // Three steps of four arrays, 8 bytes for each single precision complex value. The first case
    // has 118 + 3 * 4 * 4 * 8 = 502 bytes.
    EXPECT_EQ(f.file_size, h.size + 3 * 4 * c.values * 8);
    EXPECT_EQ(f.trailing_bytes, 0u);
  }
}

TEST_F(WriteSwd, TextFieldsAreTrimmedAndNulTerminated) {
  const struct {
    const char* label;
    std::string cnml, date;
    // A blank text leaves only its NUL, so its length is 1. The date keeps its fixed 20 bytes: a
    // blank one is a NUL followed by 19 blanks.
    std::string stored_text, stored_date;
  } cases[] = {
      {"blank input text and date", std::string(400000, ' '), std::string(19, ' '), std::string(1, '\0'),
       '\0' + std::string(19, ' ')},
      {"inner blanks kept", " &HOSM  TMAX = 10. /   ", run_date, std::string(" &HOSM  TMAX = 10. /") + '\0',
       run_date + '\0'},
      {"1000 characters", std::string(1000, 'x'), run_date, std::string(1000, 'x') + '\0', run_date + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const grid g = make_grid(8, 1);
    writer_args a;
    a.cnml = c.cnml;
    a.date = c.date;
    // Closed without a step, so the file is the header alone and its size shows the length of the
    // text directly.
    open_writer("text_old.swd", g, a)->close();
    const auto f = old_swd_test::read("text_old.swd", 1);
    EXPECT_EQ(f.h.text, c.stored_text);
    EXPECT_EQ(f.h.date, c.stored_date);
    EXPECT_EQ(f.h.order, 5);  // the fields after the text sit where n says
    EXPECT_EQ(f.h.nkx, 3);
    EXPECT_EQ(f.file_size, 88 + c.stored_text.size());
  }
}

// Entry (i, r) of a half spectrum, tagged by its position; exact in single precision.
complex tag(std::size_t i, std::size_t r) { return complex(1.0 + double(i) + 16.0 * double(r), -100.0 - double(i) - 16.0 * double(r)); }

// Rows of nxh values, one row after another in FFT order. A power of two as factor marks the array
// and keeps the values exact.
std::vector<complex> tagged_spectrum(const grid& g, double factor) {
  std::vector<complex> x(spectrum_values(g));
  for (std::size_t r = 0; r < std::size_t(g.ny); ++r)
    for (std::size_t i = 0; i < std::size_t(g.nxh); ++i) x[r * std::size_t(g.nxh) + i] = factor * tag(i, r);
  return x;
}

TEST_F(WriteSwd, OneDimensionalArraysDropTheMeanAndTheLastColumn) {
  // c(0) = 0, c(j) = 2 conj X(j) for j = 1..nkx; X(nxh - 1) is not stored.
  const struct {
    int nx;
    // nx = 9 stores no more than nx = 8, because the last column goes even where it is not a
    // Nyquist mode. With nx = 3 only the zero mean is left and the loop over j does not run.
    std::size_t values;
  } cases[] = {{8, 4}, {9, 4}, {3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("nx = " + std::to_string(c.nx));
    const grid g = make_grid(c.nx, 1);
    auto w = open_writer("one_old.swd", g);
    // The four arrays told apart by factors 1, 2, 4, 8 (exact in single precision).
    w->update(tagged_spectrum(g, 1), tagged_spectrum(g, 2), tagged_spectrum(g, 4), tagged_spectrum(g, 8));
    w->close();

    const auto f = old_swd_test::read("one_old.swd", 1);
    ASSERT_EQ(f.steps.size(), 1u);
    for (std::size_t a = 0; a < 4; ++a) {
      const auto& arr = f.steps[0][a];
      ASSERT_EQ(arr.size(), c.values);
      // The input here is tag(0, 0) = (1, -100) times the factor, so a zero shows that the writer
      // clears the mean. The next value of array 0 is 2 conj(2, -101) = (4, 202).
      EXPECT_EQ(arr[0], std::complex<float>(0, 0));
      for (std::size_t j = 1; j < arr.size(); ++j)
        EXPECT_EQ(arr[j], std::complex<float>(2.0 * double(1 << a) * std::conj(tag(j, 0)))) << a << " " << j;
    }
  }
}

TEST_F(WriteSwd, TwoDimensionalRowsAndWeightsFollowTheTable) {
  // Rows (0-based, FFT order) of jy = -nky..nky; the kx = 0 column has
  // weight 1, the others 2; the last column is never stored.
  const struct {
    int nx, ny;
    std::size_t columns;
    // Row of jy is jy for jy >= 0 and ny + jy below zero: with ny = 8, jy = -3 is row 5. For ny =
    // 5 the rows 2 and 3 (jy = 2 and -2) are left out as well, although neither is a Nyquist row.
    std::vector<std::size_t> rows;
  } cases[] = {
      {8, 8, 4, {5, 6, 7, 0, 1, 2, 3}},  // the Nyquist row 4 left out
      {8, 5, 4, {4, 0, 1}},              // nky = 1: jy = -1, 0, 1
      {5, 4, 2, {3, 0, 1}},
      {4, 2, 2, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
    const grid g = make_grid(c.nx, c.ny);
    auto w = open_writer("rows_old.swd", g);
    w->update(tagged_spectrum(g, 1), tagged_spectrum(g, 2), tagged_spectrum(g, 4), tagged_spectrum(g, 8));
    w->close();

    const auto f = old_swd_test::read("rows_old.swd", 2);
    ASSERT_EQ(f.steps.size(), 1u);
    EXPECT_EQ(f.trailing_bytes, 0u);
    for (std::size_t a = 0; a < 4; ++a) {
      const auto& arr = f.steps[0][a];
      ASSERT_EQ(arr.size(), c.columns * c.rows.size());
      std::size_t k = 0;
      // In the file kx is the slow index and jy the fast one, the reverse of the input, where kx
      // runs fastest.
      for (std::size_t i = 0; i < c.columns; ++i)
        for (std::size_t r : c.rows) {
          // The half spectrum leaves out negative kx, so a column with kx > 0 stands for two modes
          // and counts twice. The kx = 0 column already holds both jy and -jy. In the 8 x 8 case
          // array 0 starts with conj tag(0, 5) = (81, 180).
          const double w8 = (i == 0 ? 1.0 : 2.0) * double(1 << a);
          EXPECT_EQ(arr[k++], std::complex<float>(w8 * std::conj(tag(i, r)))) << "array " << a << " column " << i;
        }
    }
  }
}

TEST_F(WriteSwd, AmplitudesRebuildFieldsWithoutNyquistModes) {
  // A field of modes a cos(p dkx x + q dky y - phase) inside |p| <= nkx,
  // |q| <= nky is rebuilt everywhere as Re sum c e^(-i (jx dkx x + jy dky y));
  // in one dimension without its mean, in two with it.
  const double dkx = 0.2, dky = 0.3;
  const struct {
    int nx, ny;
    // The modes must stay inside nkx and nky of their grid, for 7 x 5 that is 2 and 1, or the file
    // could not hold them. Negative q checks the sign of jy, and p = 0 checks the weight of the
    // first column.
    std::vector<std::array<double, 4>> modes;  // p, q, a, phase
  } cases[] = {
      {8, 1, {{0, 0, 0.15, 0}, {1, 0, 1.1, -0.7}, {3, 0, 0.4, 1.2}}},
      {8, 8, {{0, 0, 0.15, 0}, {0, 2, 0.4, 0.3}, {1, -3, 1.1, -0.7}, {3, 1, 0.5, 1.2}, {2, 0, 0.8, 2.0}}},
      {7, 5, {{0, 1, 0.4, 0.3}, {2, -1, 0.6, -0.2}, {0, 0, -0.3, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
    const grid g = make_grid(c.nx, c.ny, dkx, dky);
    const double lx = 2 * pi / dkx, ly = 2 * pi / dky;
    // The mean is the mode with p = q = 0; leaving it out gives the field that a one-dimensional
    // file can rebuild.
    auto eta = [&](double x, double y, bool with_mean) {
      double v = 0;
      for (const auto& m : c.modes)
        if (with_mean || m[0] != 0 || m[1] != 0) v += m[2] * std::cos(m[0] * dkx * x + m[1] * dky * y - m[3]);
      return v;
    };
    std::vector<double> field(std::size_t(c.nx * c.ny));
    for (int l = 0; l < c.ny; ++l)
      for (int i = 0; i < c.nx; ++i) field[std::size_t(l * c.nx + i)] = eta(i * lx / c.nx, l * ly / c.ny, true);
    // A mode with p > 0 has X = (a / 2) e^(-i phase), so the stored c = 2 conj X = a e^(i phase),
    // and Re c e^(-i k x) is a cos(k x - phase) again.
    const auto x = direct_half_spectrum(field, c.nx, c.ny);

    auto w = open_writer("field_old.swd", g);
    w->update(x, x, x, x);
    w->close();
    const auto f = old_swd_test::read("field_old.swd", g.ndim);
    ASSERT_EQ(f.steps.size(), 1u);
    // All four arrays were given the same spectrum; the third one is used.
    const auto& amp = f.steps[0][2];
    const int nkx = f.h.nkx, nky = f.h.nky;
    // Points between the grid points are included, where a mode stored under the wrong wavenumber
    // could not hide as an alias.
    for (double xp : {0.0, 0.37 * lx, 0.811 * lx, 0.5 * lx})
      for (double yp : {0.0, 0.23 * ly, 0.64 * ly}) {
        double v = 0;
        std::size_t k = 0;
        for (int jx = 0; jx <= nkx; ++jx)
          for (int jy = -nky; jy <= nky; ++jy, ++k)
            v += std::real(complex(amp[k]) * std::polar(1.0, -(jx * dkx * xp + jy * dky * yp)));
        // In one dimension nky = 0, so the sum does not depend on yp and is compared with the
        // field at y = 0. The tolerance leaves room for the single precision of the amplitudes.
        const double y_used = g.ndim == 1 ? 0.0 : yp;
        EXPECT_NEAR(v, eta(xp, y_used, g.ndim == 2), 2e-6) << "at " << xp << ", " << yp;
      }
  }
}

TEST_F(WriteSwd, StepsKeepTheirTimeOrder) {
  // A travelling wave a cos(k x - w t): the stored c(1) = a e^(i w t) turns
  // by w dt a step and keeps its modulus; the rate array holds i w c.
  const double a = 0.7, omega = 1.3, dt = 0.2;
  const grid g = make_grid(16, 1, 0.1);
  writer_args args;
  args.sf_nout = 4;
  args.dt = dt;
  auto w = open_writer("phase_old.swd", g, args);
  for (int s = 0; s < 4; ++s) {
    // Nine values, the nxh of nx = 16; only j = 1 is set.
    std::vector<complex> x(9), xt(9);
    x[1] = 0.5 * a * std::polar(1.0, -omega * s * dt);
    // The rate has -i w here and +i w in the file, because the writer conjugates: 2 conj(-i w X) =
    // i w c.
    xt[1] = complex(0, -omega) * x[1];
    w->update(x, xt, x, xt);
  }
  w->close();
  const auto f = old_swd_test::read("phase_old.swd", 1);
  ASSERT_EQ(f.steps.size(), 4u);
  for (std::size_t s = 0; s < 4; ++s) {
    const auto c = complex(f.steps[s][2][1]);
    // The phase grows by 1.3 * 0.2 = 0.26 from one step to the next, so steps stored in another
    // order would fail.
    EXPECT_NEAR(std::abs(c - a * std::polar(1.0, omega * double(s) * dt)), 0.0, 1e-6);
    const auto ct = complex(f.steps[s][3][1]);
    EXPECT_NEAR(std::abs(ct - complex(0, omega) * c), 0.0, 1e-6);
  }
}

TEST_F(WriteSwd, CloseRecordsTheStepsTheFileHolds) {
  const struct {
    const char* label;
    // The announced number is neither a limit nor the recorded count: with 5 announced and 2
    // written the header must say 2.
    int ndim, declared, written;
  } cases[] = {
      {"as announced", 1, 3, 3},
      {"run cut short", 2, 5, 2},
      {"one more than announced", 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The listing is open on the output unit so that a message from the writer would land in it
    // and be seen below.
    ASSERT_EQ(io::open(io::output_unit, "listing.txt", {.status = io::file_status::replace}), 0);
    const grid g = c.ndim == 1 ? make_grid(8, 1) : make_grid(8, 4);
    writer_args a;
    a.sf_nout = c.declared;
    auto w = open_writer("count_old.swd", g, a);
    add_steps(*w, g, c.written);
    w->close();
    w->close();  // a second close does nothing
    io::close(io::output_unit);
    EXPECT_EQ(testing_support::read_file("listing.txt"), "");  // nothing is printed
    const auto f = old_swd_test::read("count_old.swd", c.ndim);
    EXPECT_EQ(f.h.steps, c.written);
    EXPECT_EQ(f.steps.size(), std::size_t(c.written));
    EXPECT_EQ(f.trailing_bytes, 0u);
  }
}

TEST_F(WriteSwd, HeaderCountsTheStepsAfterEveryStep) {
  const grid g = make_grid(8, 4);
  writer_args a;
  a.sf_nout = 5;
  auto w = open_writer("growing_old.swd", g, a);
  // The writer is still open at each read in this test, so the header and whole steps must have
  // reached the file when the constructor or update returns. The header starts at 0, not at the 5
  // announced.
  EXPECT_EQ(old_swd_test::read("growing_old.swd", 2).h.steps, 0);
  for (int k = 1; k <= 3; ++k) {
    add_steps(*w, g, 1);
    const auto f = old_swd_test::read("growing_old.swd", 2);
    EXPECT_EQ(f.h.steps, k);
    EXPECT_EQ(f.steps.size(), std::size_t(k));
    EXPECT_EQ(f.trailing_bytes, 0u);
  }
}

TEST_F(WriteSwd, WriterDestroyedOpenClosesItsFile) {
  const grid g = make_grid(8, 1);
  {
    writer_args a;
    a.sf_nout = 5;
    // The writer goes out of scope without close(), after one of five announced steps.
    auto w = open_writer("scoped_old.swd", g, a);
    add_steps(*w, g, 1);
  }
  const auto f = old_swd_test::read("scoped_old.swd", 1);
  EXPECT_EQ(f.h.steps, 1);
  EXPECT_EQ(f.steps.size(), 1u);
}

TEST_F(WriteSwd, SecondRunReplacesTheFile) {
  const grid g = make_grid(8, 1);
  auto w = open_writer("again_old.swd", g);
  add_steps(*w, g, 3);
  w->close();
  writer_args a;
  a.sf_nout = 1;
  // The new writer opens the file before the assignment destroys the old one. The old writer is
  // already closed, and its destructor must leave the new file alone.
  w = open_writer("again_old.swd", g, a);
  add_steps(*w, g, 1);
  w->close();
  const auto f = old_swd_test::read("again_old.swd", 1);
  EXPECT_EQ(f.h.steps, 1);
  // 101 + 128 = 229 bytes; steps left over from the first run would make it 485.
  EXPECT_EQ(f.file_size, f.h.size + 4 * 4 * 8);
}

TEST_F(WriteSwd, BlankNameOpensNoFileAndMisuseIsRefused) {
  const grid g = make_grid(8, 1);
  // A blank name gives a writer without a file that still has its grid sizes. It can be closed,
  // but update throws.
  write_swd none("   ", g, 1, 3, 1.0, "", 3, run_date, 1.0);
  EXPECT_FALSE(none.is_open());
  EXPECT_EQ(none.nx, 8);
  EXPECT_EQ(none.nxh, 5);
  EXPECT_EQ(none.nyh, 1);
  EXPECT_EQ(none.ndim, 1);
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
  const std::vector<complex> x(spectrum_values(g)), short_x(spectrum_values(g) - 1);
  EXPECT_THROW(none.update(x, x, x, x), std::logic_error);
  none.close();

  auto w = open_writer("misuse_old.swd", g);
  // One array of 4 values instead of 5 refuses the whole step, whichever position it has, and the
  // lengths must be checked before anything is written: the final size is the 101 bytes of the
  // header.
  EXPECT_THROW(w->update(x, x, short_x, x), std::invalid_argument);
  EXPECT_EQ(w->steps_written(), 0);
  w->close();
  EXPECT_THROW(w->update(x, x, x, x), std::logic_error);  // nothing is written after close
  EXPECT_EQ(old_swd_test::read("misuse_old.swd", 1).file_size, 88u + 13u);
}

using WriteSwdDeathTest = WriteSwd;

TEST_F(WriteSwdDeathTest, FileThatCannotBeOpenedIsNamedAndEndsTheRun) {
  const grid g = make_grid(8, 1);
  // The status 2 is that of an I/O failure; an error stop ends with 1. The pattern is looked for
  // in the child's standard error.
  EXPECT_EXIT(testing_support::ending_as_the_program([&] { open_writer("no_such_directory/out_old.swd", g); }),
              ::testing::ExitedWithCode(2), "no_such_directory/out_old.swd");
}

// A header value single precision cannot hold would leave an infinity in the
// file: the run stops before the file exists.
TEST_F(WriteSwd, HeaderValueBeyondSinglePrecisionStopsBeforeTheFile) {
  const grid g = make_grid(8, 1);
  writer_args a;
  // Single precision ends near 3.4e38.
  a.lscale = 1e300;
  const auto report = testing_support::report_of([&] { open_writer("huge_old.swd", g, a); });
  EXPECT_EQ(report.status, 1);
  ASSERT_EQ(report.lines.size(), 2u);
  const std::string message = " Error in write_swd::init: the header of huge_old.swd cannot hold lscale = ";
  // Compares only the start of the line, so the way the value is printed stays open.
  EXPECT_EQ(report.lines[0].text.rfind(message, 0), 0u) << report.lines[0].text;
  EXPECT_FALSE(std::filesystem::exists("huge_old.swd"));
}

TEST_F(WriteSwdDeathTest, FailedWriteIsNamedAndEndsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const grid g = make_grid(8, 1);
  // /dev/full can be opened, but writing to it fails for lack of space. The block covers opening,
  // steps and close, so the failure may show in any of them; reaching exit(0) fails the test.
  EXPECT_EXIT(
      {
        auto w = open_writer("/dev/full", g);
        add_steps(*w, g, 3);
        w->close();
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "/dev/full");
}

// A step is four separate arrays: a limit in the third step's second array
// still leaves the two whole steps the header counts.
TEST_F(WriteSwdDeathTest, FailedWriteCutsTheFileBackToItsLastWholeStep) {
  const grid g = make_grid(8, 1);
  const std::size_t header_bytes = 88 + 13, step_bytes = 4 * 4 * 8;
  // The limit is 101 + 2 * 128 + 40 = 397 bytes: the third step gets its first array of 32 bytes
  // and 8 bytes of the second. SIGXFSZ must be ignored, or the signal would kill the child before
  // the write could return its error. The limit is set in the child and does not touch the test
  // process.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = header_bytes + 2 * step_bytes + 40;
        limit.rlim_max = RLIM_INFINITY;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        writer_args a;
        a.sf_nout = 5;
        auto w = open_writer("limited_old.swd", g, a);
        add_steps(*w, g, 5);
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "cannot write limited_old.swd: File too large");
  const auto f = old_swd_test::read("limited_old.swd", 1);
  EXPECT_EQ(f.h.steps, 2);
  EXPECT_EQ(f.steps.size(), 2u);
  EXPECT_EQ(f.trailing_bytes, 0u);
}

// A run that ends at once leaves the file with the steps its header counts.
TEST_F(WriteSwdDeathTest, ErrorStopClosesTheFileWithItsStepCount) {
  const grid g = make_grid(8, 4);
  // error_stop ends the process inside the block, so the destructor of w does not run and the file
  // must be complete without it.
  EXPECT_EXIT(
      {
        writer_args a;
        a.sf_nout = 5;
        auto w = open_writer("stopped_old.swd", g, a);
        add_steps(*w, g, 2);
        error_stop();
      },
      ::testing::ExitedWithCode(1), "");
  const auto f = old_swd_test::read("stopped_old.swd", 2);
  EXPECT_EQ(f.h.steps, 2);
  EXPECT_EQ(f.steps.size(), 2u);
  EXPECT_EQ(f.trailing_bytes, 0u);
}

}  // namespace
