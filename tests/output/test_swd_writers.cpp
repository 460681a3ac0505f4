// Spectral wave-data writers: the header field by field against the byte
// table, the conversion of half spectra checked against exact spectra of
// known fields, the step count on close, and write failures.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <complex>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "numerics/complex.hpp"
#include "output/swd_file_reader.hpp"
#include "output/swd_write_shape_1_or_2.hpp"
#include "output/swd_write_shape_4_or_5.hpp"
#include "state/error_stop.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace {

using swd_test::read_swd;
using swd_test::direct_half_spectrum;
constexpr double pi = std::numbers::pi;
const std::string producer = "Kepli 1.0-03    ";  // "Kepli " and the 10-character version

class SwdWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    ASSERT_EQ(io::open(io::output_unit, "listing.txt", {.status = io::file_status::replace}), 0);
  }
  void TearDown() override { io::reset_for_testing(); }

  // The listing file so far (closes unit 6).
  static std::string listing() {
    io::close(io::output_unit);
    std::ifstream in("listing.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  // ctest runs every test of the folder as its own process at the same time;
  // each works in a directory of its own so their files never meet.
  testing_support::work_dir dir_;
};

// A writer of either dimension with the grid sizes of the tests.
struct writer_setup {
  int ndim = 1;
  int nx = 8, ny = 4;
  int swd_fmt = 1;
  int nsteps = 3;
  double depth = -1.0;
  double lscale = 1.5, dkx = 0.25, dky = 0.5, dt = 1.0 / 3.0;
  std::string cnml = "&HOSM NX=8 /";

  std::unique_ptr<swd_writer> open(const std::string& name) const {
    if (ndim == 1) {
      auto w = std::make_unique<swd_write_shape_1_or_2>();
      w->init(name, producer, cnml, 9.8100004196167, lscale, swd_fmt, nx, 5, dkx, dt, nsteps, depth);
      return w;
    }
    auto w = std::make_unique<swd_write_shape_4_or_5>();
    w->init(name, producer, cnml, 9.8100004196167, lscale, swd_fmt, nx, ny, 5, dkx, dky, dt, nsteps, depth);
    return w;
  }
  std::size_t spectrum_values() const { return std::size_t(nx / 2 + 1) * std::size_t(ndim == 1 ? 1 : ny); }
  std::size_t amplitude_values() const {
    return std::size_t(nx / 2 + 1) * std::size_t(ndim == 1 ? 1 : 2 * (ny / 2) + 1);
  }
};

writer_setup five_steps_announced(int ndim) {
  writer_setup s;
  s.ndim = ndim;
  s.nsteps = 5;
  return s;
}

void add_steps(swd_writer& w, const writer_setup& s, int count) {
  const std::vector<complex> x(s.spectrum_values(), complex(0.5, -0.25));
  for (int k = 0; k < count; ++k) w.add_step_spectrum(x, x, x, x);
}

// Seconds between a header date text "YYYY-MM-DD HH:MM:SS" and now.
double seconds_from_now(const std::string& date) {
  std::tm tm{};
  std::istringstream in(date);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  tm.tm_isdst = -1;
  return std::difftime(std::time(nullptr), std::mktime(&tm));
}

struct header_case {
  const char* label;
  int ndim;
  double depth;
  int shape;
  std::size_t bytes_after_text;  // header length is 70 + n + this
};

TEST_F(SwdWriters, HeaderFieldsFollowTheByteTable) {
  const header_case cases[] = {
      {"1-D infinite depth", 1, -1.0, 1, 32},
      {"1-D depth 0 is infinite", 1, 0.0, 1, 32},
      {"1-D finite depth", 1, 20.0, 2, 36},
      {"2-D infinite depth", 2, -1.0, 4, 40},
      {"2-D finite depth", 2, 20.0, 5, 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writer_setup s;
    s.ndim = c.ndim;
    s.depth = c.depth;
    s.cnml = "&HOSM NX=8, SOLVER='Linear' /" + std::string(40, ' ');
    auto w = s.open("header.swd");
    add_steps(*w, s, 3);
    w->close();

    const auto f = read_swd("header.swd");
    const auto& h = f.header;
    EXPECT_EQ(h.magic_bits, 0x421416A1u);
    EXPECT_EQ(h.version, 100);
    EXPECT_EQ(h.shape, c.shape);
    EXPECT_EQ(h.amplitude_set, 1);
    EXPECT_EQ(h.producer, std::string("Kepli 1.0-03") + '\0' + std::string(17, ' '));
    EXPECT_TRUE(std::regex_match(h.date.substr(0, 19), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << h.date;
    EXPECT_EQ(h.date[19], '\0');
    EXPECT_LT(std::abs(seconds_from_now(h.date.substr(0, 19))), 120.0);
    const std::string trimmed = "&HOSM NX=8, SOLVER='Linear' /";
    EXPECT_EQ(h.text_length, static_cast<int>(trimmed.size()) + 1);
    EXPECT_EQ(h.text, trimmed + '\0');
    EXPECT_EQ(h.g, 9.81f);
    EXPECT_EQ(h.lscale, 1.5f);
    EXPECT_EQ(h.reserved, 0);
    EXPECT_EQ(h.steps, 3);
    EXPECT_EQ(h.dt, static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(h.order, 5);
    EXPECT_EQ(h.nx_half, 4);
    EXPECT_EQ(h.dkx, 0.25f);
    if (c.ndim == 2) {
      EXPECT_EQ(h.ny_half, 2);
      EXPECT_EQ(h.dky, 0.5f);
    }
    if (c.depth > 0) {
      ASSERT_TRUE(h.depth.has_value());
      EXPECT_EQ(*h.depth, 20.0f);
    }
    const std::size_t header_bytes = 70 + trimmed.size() + 1 + c.bytes_after_text;
    EXPECT_EQ(h.size, header_bytes);
    EXPECT_EQ(f.file_size, header_bytes + 3 * 4 * s.amplitude_values() * 8);
  }
}

TEST_F(SwdWriters, InputTextIsStoredWithoutTrailingBlanksAndOneNul) {
  const struct {
    const char* label;
    std::string cnml;
    std::string stored;
  } cases[] = {
      {"empty", "", std::string(1, '\0')},
      {"all blank, full length", std::string(400000, ' '), std::string(1, '\0')},
      {"inner blanks kept", " &HOSM  TMAX = 10. /   ", std::string(" &HOSM  TMAX = 10. /") + '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writer_setup s;
    s.cnml = c.cnml;
    s.open("text.swd")->close();
    const auto h = read_swd("text.swd").header;
    EXPECT_EQ(h.text_length, static_cast<int>(c.stored.size()));
    EXPECT_EQ(h.text, c.stored);
    EXPECT_EQ(h.order, 5);  // the fields after the text sit where n says
  }
}

// A cosine mode a cos(j dkx x - phase) of the one-dimensional field.
struct mode {
  int j;
  double a, phase;
};

// The elevation, its half spectrum and the amplitudes it must give for
// modes below the Nyquist wavenumber (exact: X(j) = a/2 e^(-i phase), so
// c(j) = a e^(i phase)). Mean and Nyquist terms carry imaginary parts that
// the file must drop.
struct field_1d {
  int nx;
  double mean;
  std::vector<mode> modes;
  double nyquist = 0.0;  // b cos(pi x / dx), even nx only

  std::vector<complex> half_spectrum() const {
    std::vector<complex> x(std::size_t(nx / 2 + 1));
    x[0] = complex(mean, 0.7);
    for (const auto& m : modes) x[std::size_t(m.j)] = 0.5 * m.a * std::polar(1.0, -m.phase);
    if (nx % 2 == 0) x[std::size_t(nx / 2)] = complex(nyquist, -0.3);
    return x;
  }
  double eta(double x, double dkx) const {
    double v = mean + nyquist * std::cos(nx / 2 * dkx * x);
    for (const auto& m : modes) v += m.a * std::cos(m.j * dkx * x - m.phase);
    return v;
  }
};

TEST_F(SwdWriters, OneDimensionalAmplitudesReproduceTheField) {
  const double dkx = 0.25, lx = 2 * pi / dkx;
  const field_1d cases[] = {
      {8, 0.3, {{1, 1.2, 0.4}, {3, 0.5, -1.1}}, 0.25},  // even nx: Nyquist term not doubled
      {9, -0.2, {{1, 1.2, 0.4}, {4, 0.8, 0.9}}},          // odd nx: the last mode doubled like the others
      {2, 0.1, {}, 0.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("nx = " + std::to_string(c.nx));
    auto w = std::make_unique<swd_write_shape_1_or_2>();
    w->init("conv.swd", producer, "", 9.81, 1.0, 1, c.nx, 3, dkx, 0.5, 1);
    // The four arrays of a step in order: elevation, its rate, potential, its
    // rate; told apart by factors 1, 2, 4, 8 (exact in single precision).
    const auto x = c.half_spectrum();
    std::vector<std::vector<complex>> arrays(4, x);
    for (std::size_t a = 1; a < 4; ++a)
      for (auto& v : arrays[a]) v *= double(1 << a);
    w->add_step_spectrum(arrays[0], arrays[1], arrays[2], arrays[3]);
    w->close();

    const auto f = read_swd("conv.swd");
    ASSERT_EQ(f.steps.size(), 1u);
    const auto& amp = f.steps[0];
    ASSERT_EQ(amp[0].size(), std::size_t(c.nx / 2 + 1));
    EXPECT_EQ(amp[0][0], std::complex<float>(float(c.mean), 0.0f));
    for (const auto& m : c.modes) {
      EXPECT_NEAR(std::abs(amp[0][std::size_t(m.j)]), m.a, 1e-6);
      EXPECT_NEAR(std::arg(amp[0][std::size_t(m.j)]), m.phase, 1e-6);
    }
    if (c.nx % 2 == 0) {
      EXPECT_EQ(amp[0][std::size_t(c.nx / 2)], std::complex<float>(float(c.nyquist), 0.0f));
    }
    for (std::size_t a = 1; a < 4; ++a)
      for (std::size_t j = 0; j < amp[a].size(); ++j) EXPECT_EQ(amp[a][j], float(1 << a) * amp[0][j]) << a << " " << j;

    // eta(x) = Re sum c(j) e^(-i j dkx x) at the grid points, and between them
    // when there is no Nyquist term.
    std::vector<double> points;
    for (int i = 0; i < c.nx; ++i) points.push_back(i * lx / c.nx);
    if (c.nyquist == 0.0) points.insert(points.end(), {0.37 * lx, 0.811 * lx});
    for (double xp : points) {
      double v = 0;
      for (std::size_t j = 0; j < amp[0].size(); ++j)
        v += std::real(complex(amp[0][j]) * std::polar(1.0, -double(j) * dkx * xp));
      EXPECT_NEAR(v, c.eta(xp, dkx), 1e-5) << "x = " << xp;
    }
  }
}

TEST_F(SwdWriters, OneModeWaveKeepsItsAmplitudeAndAdvancesItsPhase) {
  // eta = a cos(k x - w t), a wave travelling in +x: X(1) = a/2 e^(-i w t),
  // so the stored c(1) = a e^(i w t): |c| = a and the phase grows by w dt a
  // step; the rate array holds the amplitude of d eta/dt, i w c.
  const double a = 0.7, omega = 1.3, dt = 0.2;
  swd_write_shape_1_or_2 w;
  w.init("phase.swd", producer, "", 9.81, 1.0, 3, 16, 3, 0.1, dt, 4);
  for (int s = 0; s < 4; ++s) {
    std::vector<complex> x(9), xt(9);
    x[1] = 0.5 * a * std::polar(1.0, -omega * s * dt);
    xt[1] = complex(0, -omega) * x[1];
    w.add_step_spectrum(x, xt);
  }
  w.close();
  const auto f = read_swd("phase.swd");
  ASSERT_EQ(f.steps.size(), 4u);
  for (int s = 0; s < 4; ++s) {
    const auto c = complex(f.steps[std::size_t(s)][0][1]);
    EXPECT_NEAR(std::abs(c), a, 1e-6);
    EXPECT_NEAR(std::abs(c - a * std::polar(1.0, omega * s * dt)), 0.0, 1e-6);
    const auto ct = complex(f.steps[std::size_t(s)][1][1]);
    EXPECT_NEAR(std::abs(ct - complex(0, omega) * c), 0.0, 1e-6);
  }
}

TEST_F(SwdWriters, TwoDimensionalRowsAndWeightsFollowTheTable) {
  // Rows (1-based, FFT order) of jy = -ny/2..ny/2 and the Nyquist halves.
  const struct {
    int nx, ny;
    std::vector<int> rows;
    std::vector<double> wy;
    std::vector<double> wx;  // jx = 0..nx/2
  } cases[] = {
      {4, 4, {3, 4, 1, 2, 3}, {0.5, 1, 1, 1, 0.5}, {1, 2, 1}},
      {4, 5, {4, 5, 1, 2, 3}, {1, 1, 1, 1, 1}, {1, 2, 1}},
      {5, 4, {3, 4, 1, 2, 3}, {0.5, 1, 1, 1, 0.5}, {1, 2, 2}},
      {5, 1, {1}, {1}, {1, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("nx = " + std::to_string(c.nx) + ", ny = " + std::to_string(c.ny));
    const int nxh = c.nx / 2 + 1;
    // Entry (i, r) of the half spectrum, tagged by its position.
    auto tag = [](int i, int r) { return complex(1 + i + 10 * r, 100 + i + 10 * r); };
    std::vector<complex> x(std::size_t(nxh * c.ny));
    for (int r = 0; r < c.ny; ++r)
      for (int i = 0; i < nxh; ++i) x[std::size_t(r * nxh + i)] = tag(i, r);
    swd_write_shape_4_or_5 w;
    w.init("rows.swd", producer, "", 9.81, 1.0, 3, c.nx, c.ny, 3, 0.1, 0.2, 1.0, 1);
    w.add_step_spectrum(x, x);
    w.close();

    const auto f = read_swd("rows.swd");
    ASSERT_EQ(f.steps.size(), 1u);
    const auto& amp = f.steps[0][0];
    ASSERT_EQ(amp.size(), std::size_t(nxh) * c.rows.size());
    std::size_t k = 0;
    for (int jx = 0; jx < nxh; ++jx)
      for (std::size_t q = 0; q < c.rows.size(); ++q, ++k) {
        const complex expected = c.wx[std::size_t(jx)] * c.wy[q] * std::conj(tag(jx, c.rows[q] - 1));
        EXPECT_EQ(amp[k], std::complex<float>(expected)) << "jx " << jx << " jy index " << q;
      }
  }
}

TEST_F(SwdWriters, TwoDimensionalAmplitudesReproduceTheField) {
  const double dkx = 0.2, dky = 0.3;
  // Modes (p, q) of cos(p dkx x + q dky y - phase), including the column
  // kx = 0, the Nyquist column of nx and the Nyquist row of ny.
  const struct { int p, q; double a, phase; } modes[] = {
      {0, 1, 0.4, 0.3}, {1, -1, 1.1, -0.7}, {2, 2, 0.35, 0.0}, {3, 1, 0.5, 1.2}, {1, 0, 0.8, 2.0}, {0, 0, 0.15, 0.0},
  };
  for (const auto& [nx, ny] : {std::pair{6, 4}, std::pair{7, 5}}) {
    SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
    const double lx = 2 * pi / dkx, ly = 2 * pi / dky;
    auto eta = [&](double x, double y) {
      double v = 0;
      for (const auto& m : modes) v += m.a * std::cos(m.p * dkx * x + m.q * dky * y - m.phase);
      return v;
    };
    std::vector<double> field(std::size_t(nx * ny));
    for (int l = 0; l < ny; ++l)
      for (int i = 0; i < nx; ++i) field[std::size_t(l * nx + i)] = eta(i * lx / nx, l * ly / ny);
    const auto x = direct_half_spectrum(field, nx, ny);

    swd_write_shape_4_or_5 w;
    w.init("field2d.swd", producer, "", 9.81, 1.0, 3, nx, ny, 3, dkx, dky, 1.0, 1);
    w.add_step_spectrum(x, x);
    w.close();

    const auto f = read_swd("field2d.swd");
    ASSERT_EQ(f.steps.size(), 1u);
    const auto& amp = f.steps[0][0];
    const int nxh2 = nx / 2, nyh2 = ny / 2;
    for (int l = 0; l < ny; ++l)
      for (int i = 0; i < nx; ++i) {
        const double xp = i * lx / nx, yp = l * ly / ny;
        double v = 0;
        std::size_t k = 0;
        for (int jx = 0; jx <= nxh2; ++jx)
          for (int jy = -nyh2; jy <= nyh2; ++jy, ++k)
            v += std::real(complex(amp[k]) * std::polar(1.0, -(jx * dkx * xp + jy * dky * yp)));
        EXPECT_NEAR(v, field[std::size_t(l * nx + i)], 1e-5) << "node " << i << ", " << l;
      }
  }
}

TEST_F(SwdWriters, AmplitudeSetThreeWritesTwoArraysAStep) {
  for (int ndim : {1, 2}) {
    SCOPED_TRACE("ndim " + std::to_string(ndim));
    writer_setup s;
    s.ndim = ndim;
    s.swd_fmt = 3;
    s.nsteps = 2;
    auto w = s.open("fmt3.swd");
    const std::vector<complex> x(s.spectrum_values(), complex(1, 2));
    w->add_step_spectrum(x, x);
    w->add_step_spectrum(x, x);
    w->close();
    const auto f = read_swd("fmt3.swd");
    EXPECT_EQ(f.header.amplitude_set, 3);
    EXPECT_EQ(f.file_size, f.header.size + 2 * 2 * s.amplitude_values() * 8);
  }
}

TEST_F(SwdWriters, StoredAmplitudesAreWrittenUnconverted) {
  // Two-dimensional amplitude arrays hold jy fastest, as in the file.
  writer_setup s;
  s.ndim = 2;
  s.nx = 4;
  s.ny = 4;
  s.nsteps = 1;
  auto w = s.open("amps.swd");
  std::vector<complex> a(s.amplitude_values());
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = complex(double(k), -0.5 * double(k));
  w->add_step_amplitudes(a, a, a, a);
  w->close();
  const auto f = read_swd("amps.swd");
  ASSERT_EQ(f.steps.size(), 1u);
  for (std::size_t arr = 0; arr < 4; ++arr)
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(f.steps[0][arr][k], std::complex<float>(a[k]));
}

TEST_F(SwdWriters, CloseTellsAndRecordsTheStepsWritten) {
  const struct {
    const char* label;
    int ndim, declared, written;
  } cases[] = {
      {"as announced", 1, 3, 3},
      {"run cut short", 1, 5, 2},
      {"nothing written", 2, 4, 0},
      {"one more than announced", 2, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    io::reset_for_testing();
    ASSERT_EQ(io::open(io::output_unit, "listing.txt", {.status = io::file_status::replace}), 0);
    writer_setup s;
    s.ndim = c.ndim;
    s.nsteps = c.declared;
    auto w = s.open("count.swd");
    add_steps(*w, s, c.written);
    w->close();
    w->close();  // a second close does nothing

    const std::string type = c.ndim == 1 ? "swd_write_shape_1_or_2" : "swd_write_shape_4_or_5";
    const std::string warning = " WARNING: from " + type + " :: close\n" +
                                " Specified number of time steps = " + std::to_string(c.declared) + "\n" +
                                " Number of provided time steps = " + std::to_string(c.written) + "\n";
    EXPECT_EQ(listing(), c.declared == c.written ? "" : warning);
    const auto f = read_swd("count.swd");
    EXPECT_EQ(f.header.steps, c.written);
    EXPECT_EQ(f.file_size, f.header.size + std::size_t(c.written) * 4 * s.amplitude_values() * 8);
  }
}

// Readers may open the file at any moment of a run, and a killed run never
// closes it: the header counts the whole steps after every step.
TEST_F(SwdWriters, HeaderCountsTheStepsAfterEveryStep) {
  for (int ndim : {1, 2}) {
    SCOPED_TRACE(ndim);
    const writer_setup s = five_steps_announced(ndim);
    auto w = s.open("growing.swd");
    EXPECT_EQ(read_swd("growing.swd").header.steps, 0);
    for (int k = 1; k <= 3; ++k) {
      add_steps(*w, s, 1);
      const auto f = read_swd("growing.swd");
      EXPECT_EQ(f.header.steps, k);
      EXPECT_EQ(f.file_size, f.header.size + std::size_t(k) * 4 * s.amplitude_values() * 8);
    }
    w->close();
  }
}

// Destroyed open (its run unwinding, say), a writer closes the file it
// holds without the warning of its close: the header counts the steps.
TEST_F(SwdWriters, WriterDestroyedOpenClosesItsFileSilently) {
  writer_setup s;
  s.nsteps = 5;
  {
    auto w = s.open("scoped.swd");
    add_steps(*w, s, 1);
  }
  const auto f = read_swd("scoped.swd");
  EXPECT_EQ(f.header.steps, 1);
  EXPECT_EQ(f.file_size, f.header.size + 4 * s.amplitude_values() * 8);
  EXPECT_EQ(listing(), "");
}

TEST_F(SwdWriters, SecondRunReplacesTheFile) {
  writer_setup s;
  s.nsteps = 4;
  auto w = s.open("again.swd");
  add_steps(*w, s, 4);
  w->close();
  s.nsteps = 1;
  w = s.open("again.swd");
  add_steps(*w, s, 1);
  w->close();
  const auto f = read_swd("again.swd");
  EXPECT_EQ(f.header.steps, 1);
  EXPECT_EQ(f.file_size, f.header.size + 4 * s.amplitude_values() * 8);
}

TEST_F(SwdWriters, StepsOfTheWrongShapeAreRefused) {
  writer_setup s;
  const std::vector<complex> x(s.spectrum_values()), short_x(s.spectrum_values() - 1);
  swd_write_shape_1_or_2 closed;
  EXPECT_THROW(closed.add_step_spectrum(x, x, x, x), std::logic_error);
  auto w = s.open("shape.swd");
  EXPECT_THROW(w->add_step_spectrum(x, short_x, x, x), std::invalid_argument);
  EXPECT_THROW(w->add_step_spectrum(x, x), std::invalid_argument);  // amplitude set 1 needs the potential
  EXPECT_EQ(w->steps_written, 0);
}

using SwdWritersDeathTest = SwdWriters;

TEST_F(SwdWritersDeathTest, FileThatCannotBeOpenedIsNamedAndEndsTheRun) {
  writer_setup s;
  EXPECT_EXIT(testing_support::ending_as_the_program([&] { s.open("no_such_directory/out.swd"); }),
              ::testing::ExitedWithCode(2), "no_such_directory/out.swd");
}

TEST_F(SwdWritersDeathTest, FailedWriteIsNamedAndEndsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  writer_setup s;
  EXPECT_EXIT(
      {
        auto w = s.open("/dev/full");
        add_steps(*w, s, 3);
        w->close();
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "/dev/full");
}

// The third step meets the file-size limit half-way: the file is cut back
// to the two whole steps its header counts.
TEST_F(SwdWritersDeathTest, FailedWriteCutsTheFileBackToItsLastWholeStep) {
  for (int ndim : {1, 2}) {
    SCOPED_TRACE(ndim);
    const writer_setup s = five_steps_announced(ndim);
    const std::size_t step_bytes = 4 * s.amplitude_values() * 8;
    const std::size_t header_bytes = 70 + 13 + (ndim == 1 ? 32 : 40);
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_IGN);
          rlimit limit{};
          limit.rlim_cur = header_bytes + 2 * step_bytes + step_bytes / 2;
          limit.rlim_max = RLIM_INFINITY;
          ::setrlimit(RLIMIT_FSIZE, &limit);
          auto w = s.open("limited.swd");
          add_steps(*w, s, 5);
          std::exit(0);
        },
        ::testing::ExitedWithCode(2), "cannot write limited.swd: File too large");
    const auto f = read_swd("limited.swd");
    EXPECT_EQ(f.header.size, header_bytes);
    EXPECT_EQ(f.header.steps, 2);
    EXPECT_EQ(f.file_size, header_bytes + 2 * step_bytes);
  }
}

// A run that ends at once leaves the file with the steps its header counts.
TEST_F(SwdWritersDeathTest, ErrorStopClosesTheFileWithItsStepCount) {
  writer_setup s;
  s.nsteps = 5;
  EXPECT_EXIT(
      {
        auto w = s.open("stopped.swd");
        add_steps(*w, s, 2);
        error_stop();
      },
      ::testing::ExitedWithCode(1), "");
  const auto f = read_swd("stopped.swd");
  EXPECT_EQ(f.header.steps, 2);
  EXPECT_EQ(f.steps.size(), 2u);
  EXPECT_EQ(f.file_size, f.header.size + 2 * 4 * s.amplitude_values() * 8);
}

TEST_F(SwdWriters, HeaderValueThatSinglePrecisionCannotHoldLeavesNoFile) {
  const struct {
    const char* label;
    int ndim;
    double writer_setup::*field;
    double value;
    const char* name;
  } cases[] = {
      {"length scale beyond the float range", 1, &writer_setup::lscale, 1e300, "lscale"},
      {"infinite time step", 2, &writer_setup::dt, std::numeric_limits<double>::infinity(), "dt"},
      {"wavenumber spacing that rounds to zero", 1, &writer_setup::dkx, 1e-300, "dkx"},
      {"NaN wavenumber spacing in y", 2, &writer_setup::dky, std::numeric_limits<double>::quiet_NaN(), "dky"},
      {"depth beyond the float range", 1, &writer_setup::depth, 1e40, "depth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writer_setup s;
    s.ndim = c.ndim;
    s.*c.field = c.value;
    const auto report = testing_support::report_of([&] { s.open("refused.swd"); });
    EXPECT_FALSE(std::filesystem::exists("refused.swd"));
    EXPECT_EQ(report.status, 1);
    ASSERT_EQ(report.lines.size(), 2u);
    EXPECT_EQ(report.lines[0].to, message_line::destination::listing);
    EXPECT_NE(report.lines[0].text.find("cannot hold " + std::string(c.name) + " ="), std::string::npos)
        << report.lines[0].text;
  }
  EXPECT_EQ(listing(), "");  // the message waits for the end of the run
}

TEST_F(SwdWriters, StepThatIsNotFiniteIsLeftOutAndEndsTheRun) {
  const struct {
    const char* label;
    int ndim;
    std::size_t array;  // eta, eta_t, phi, phi_t
    complex value;
  } cases[] = {
      {"NaN in the elevation", 1, 0, complex(std::numeric_limits<double>::quiet_NaN(), 0.0)},
      {"potential beyond the float range", 2, 3, complex(0.0, 1e39)},
      {"infinite elevation derivative", 2, 1, complex(std::numeric_limits<double>::infinity(), 0.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writer_setup s;
    s.ndim = c.ndim;
    s.nsteps = 5;
    auto w = s.open("diverged.swd");
    add_steps(*w, s, 2);
    std::vector<std::vector<complex>> x(4, std::vector<complex>(s.spectrum_values(), complex(0.5, -0.25)));
    x[c.array][1] = c.value;
    const auto report = testing_support::report_of([&] { w->add_step_spectrum(x[0], x[1], x[2], x[3]); });
    EXPECT_EQ(report.status, 1);
    ASSERT_EQ(report.lines.size(), 2u);
    EXPECT_NE(report.lines[0].text.find("time step 3 of diverged.swd holds values that are not finite"),
              std::string::npos)
        << report.lines[0].text;
    EXPECT_EQ(w->steps_written, 2);
    const auto f = read_swd("diverged.swd");
    EXPECT_EQ(f.header.steps, 2);
    EXPECT_EQ(f.file_size, f.header.size + 2 * 4 * s.amplitude_values() * 8);
  }
}

}  // namespace
