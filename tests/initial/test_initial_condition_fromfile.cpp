// The stored-field file as a sea state: a snapshot written by a wave model
// reads back as the same fields; every layout of a known free wave gives
// back that wave (eta and psi) and its variance; the placement of records by
// their coordinates; and the refusals of files that do not fit the grid or
// cannot be read.

#include "initial/initial_condition_fromfile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_fixture.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/random_numbers.hpp"
#include "testing/spectral_setup.hpp"
#include "testing/work_dir.hpp"

namespace {

using file_testing::expect_read_failure;
using file_testing::num;
using file_testing::stop_of;
using testing_support::report_of;
using testing_support::spectral_setup;

constexpr double pi = 3.141592653589793;
constexpr double g = 9.81;

const std::string xy_message =
    " The grid (x,y) in the initial-condition file does not correspond to HOSM grid for the given namelist input.";
const std::string kxky_message =
    " The grid (kx,ky) in the initial-condition file does not correspond to HOSM grid for the given namelist "
    "input.";

std::string line_of(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += num(v) + " ";
  return text + "\n";
}

// A free linear wave A cos(kx x + ky y + phase) on grid mode (mx, my),
// travelling along its wavenumber: psi = (g A / omega) sin(...).
struct free_wave {
  const grid& sim;
  std::int64_t mx, my;
  double A, phase;

  double kx() const { return static_cast<double>(mx) * sim.dkx; }
  double ky() const { return sim.ndim == 2 ? static_cast<double>(my) * sim.dky : 0.0; }
  double omega() const {
    const double k = std::hypot(kx(), ky());
    return std::sqrt(g * k * (sim.h > 0 ? std::tanh(k * sim.h) : 1.0));
  }
  double eta(double x, double y) const { return A * std::cos(kx() * x + ky() * y + phase); }
  double psi(double x, double y) const { return g * A / omega() * std::sin(kx() * x + ky() * y + phase); }
  // Half-spectrum coefficients of eta and psi at the bin of +k.
  complex etah() const { return std::polar(A / 2, phase); }
  complex psih() const { return complex(0.0, -1.0) * std::polar(g * A / (2 * omega()), phase); }
};

// Signed wavenumber index of FFT position p (0-based) of n; the even
// Nyquist position is written with the given sign.
std::int64_t signed_index(std::int64_t p, std::int64_t n, bool nyquist_negative) {
  if (n % 2 == 0 && p == n / 2) return nyquist_negative ? -p : p;
  return p < (n + 1) / 2 ? p : p - n;
}

// Comment lines as files carry them: "!" first, after blanks too, and a
// blank line.
const std::string comments = "! stored wave\n   ! indented comment\n\n!\n";

// File text of each layout for the wave, records in reverse order.
std::string layout_file(int layout, const free_wave& w, double t0 = 0.0) {
  const grid& s = w.sim;
  std::vector<std::string> records;
  const auto x_of = [&](std::int64_t i) { return static_cast<double>(i) * s.dx; };
  const auto y_of = [&](std::int64_t j) { return s.ndim == 2 ? static_cast<double>(j) * s.dy : 0.0; };
  switch (layout) {
    case 0:
    case 1:
      for (std::int64_t j = 0; j < s.ny; ++j)
        for (std::int64_t i = 0; i < s.nxh; ++i) {
          const double kx = static_cast<double>(signed_index(i, s.nx, true)) * s.dkx;
          const double ky = s.ndim == 2 ? static_cast<double>(signed_index(j, s.ny, false)) * s.dky : 0.0;
          const bool here = i == w.mx && j == (w.my >= 0 ? w.my : s.ny + w.my);
          const complex e = here ? w.etah() : 0.0;
          const complex p = here ? w.psih() : 0.0;
          // A record may run over two lines; the rest of its last line is
          // ignored.
          std::string r = num(kx) + " " + num(ky) + "\n" + num(e.real()) + ", " + num(e.imag());
          if (layout == 0) r.append(" ").append(num(p.real())).append(" ").append(num(p.imag()));
          records.push_back(r + " trailing text\n");
        }
      break;
    case 10:
    case 11:
      for (std::int64_t j = 0; j < s.ny; ++j)
        for (std::int64_t i = 0; i < s.nx; ++i) {
          std::vector<double> r{x_of(i), y_of(j), w.eta(x_of(i), y_of(j))};
          if (layout == 10) r.push_back(w.psi(x_of(i), y_of(j)));
          records.push_back(line_of(r));
        }
      break;
    case 20:
      for (std::int64_t j = 0; j < s.ny; ++j)
        for (std::int64_t i = 0; i < s.nx; ++i) {
          const bool here = i == w.mx && j == (w.my >= 0 ? w.my : s.ny + w.my);
          const double kx = static_cast<double>(signed_index(i, s.nx, true)) * s.dkx;
          const double ky = s.ndim == 2 ? static_cast<double>(signed_index(j, s.ny, false)) * s.dky : 0.0;
          records.push_back(line_of({kx, ky, here ? w.A * w.A / 2 : 0.0}));
        }
      break;
    case 31: {
      // Two components: the wave, given at t0 so that it stands at phase
      // `phase` then, and one of amplitude zero elsewhere.
      std::string text = comments + "2\n" + num(t0) + "\n";
      std::vector<double> x, y;
      for (std::int64_t i = 0; i < s.nx; ++i) x.push_back(x_of(i));
      for (std::int64_t j = 0; j < s.ny; ++j) y.push_back(y_of(j));
      const complex c = std::polar(w.A, w.phase + w.omega() * t0);
      text += line_of(x);
      if (s.ndim == 2) text += line_of(y);
      text += line_of({c.real(), 0.0}) + line_of({c.imag(), 0.0}) + line_of({w.omega(), 1.0}) +
              line_of({w.kx(), 2 * s.dkx});
      if (s.ndim == 2) text += line_of({w.ky(), 0.0});
      return text;
    }
  }
  std::reverse(records.begin(), records.end());
  std::string text = comments;
  for (const auto& r : records) text += r;
  return text;
}

class fromfile_test : public file_testing::file_test {};

// Amplitudes of a few free waves off k = 0 and the Nyquist bins.
std::vector<complex> some_amplitudes(const spectral_setup& s) {
  std::vector<complex> a(s.full());
  a[s.full_bin(1, 0)] = {0.3, -0.1};
  a[s.full_bin(-2, 0)] = {0.05, 0.2};
  a[s.full_bin(3, 0)] = {-0.1, 0.0};
  if (s.sim.ndim == 2) {
    a[s.full_bin(0, 1)] = {0.1, 0.1};
    a[s.full_bin(2, -1)] = {-0.2, 0.04};
    a[s.full_bin(-1, 2)] = {0.0, 0.15};
  }
  return a;
}

// A snapshot of a linear model (layout 10 with its comment header) reads
// back as exactly the model's fields, and its amplitudes are the model's
// amplitudes at the snapshot time: a restart continues the same sea.
TEST_F(fromfile_test, snapshot_of_a_model_reads_back_as_its_fields) {
  struct grid_case {
    std::int64_t nx, ny;
  };
  for (const auto [nx, ny] : {grid_case{16, 1}, grid_case{16, 8}, grid_case{9, 5}}) {
    SCOPED_TRACE(testing::Message() << nx << " x " << ny);
    const spectral_setup s(nx, ny, 200.0, 120.0, 15.0);
    const std::vector<complex> a = some_amplitudes(s);
    wave_model_linear model(s.sim, s.ext, a, s.layer);
    const double t = 3.7;
    model.step(t);
    model.write_snapshot("snapshot", s.sim, 3);

    const initial_condition_fromfile ic(s.sim, s.fft(), "snapshot.dat", 10, true);
    std::vector<double> eta, psi;
    ic.get_fields(eta, psi);
    EXPECT_EQ(eta, model.get_eta());
    EXPECT_EQ(psi, model.get_psi());

    const std::vector<complex> b = ic.get_amplitudes();
    const std::vector<double> omega = s.sim.get_omega_full();
    for (std::size_t q = 0; q < s.full(); ++q) {
      const complex expected = a[q] * std::polar(1.0, -omega[q] * t);
      EXPECT_NEAR(std::abs(b[q] - expected), 0.0, 1e-12) << q;
    }
    wave_model_linear restarted(s.sim, s.ext, b, s.layer);
    restarted.step(1.3);
    model.step(t + 1.3);
    const std::vector<double> later = model.get_eta();
    const std::vector<double> restarted_eta = restarted.get_eta();
    for (std::size_t q = 0; q < s.full(); ++q) EXPECT_NEAR(restarted_eta[q], later[q], 1e-12);
  }
}

// Every layout of a free wave at finite depth gives back the wave: eta and
// psi on the grid (psi from the file for layouts 0 and 10; from eta as a
// free wave along +k for the others), the variance A^2/2 in its one bin and
// its angular frequency as the peak. Layout 20 has no phase of its own and
// takes the random phase of the bin. Records come in reverse order, behind
// comment lines; wavenumber records carry the even Nyquist wavenumber with
// its negative sign and the negative ky rows, and blank lines and text
// follow them.
TEST_F(fromfile_test, every_layout_gives_back_a_known_wave) {
  struct grid_case {
    std::int64_t nx, ny, mx, my;
  };
  for (const auto [nx, ny, mx, my] : {grid_case{16, 1, 3, 0}, grid_case{16, 8, 3, -2}, grid_case{15, 7, 2, 3}}) {
    const spectral_setup s(nx, ny, 160.0, 90.0, 20.0);
    for (const int layout : {0, 1, 10, 11, 20, 31}) {
      SCOPED_TRACE(testing::Message() << nx << " x " << ny << ", layout " << layout);
      random_init(11);
      const initial_condition_fromfile ic(s.sim, s.fft(), "wave.dat", layout, false);
      const std::size_t bin = s.full_bin(mx, my);
      const double phase = layout == 20 ? ic.rand_phase[bin] : 0.4;
      const free_wave w{s.sim, mx, my, 0.7, phase};
      // Blank lines and lines of text may follow the last record.
      testing_support::write_file("wave.dat",
                                  layout_file(layout, w, 2.5) + "\n   \nend of the stored sea 1 2\n! done\n");

      std::vector<double> eta, psi;
      ic.get_fields(eta, psi);
      const std::vector<double> x = s.sim.get_x(), y = s.sim.get_y();
      const double psi_scale = g * w.A / w.omega();
      for (std::size_t q = 0; q < s.full(); ++q) {
        ASSERT_NEAR(eta[q], w.eta(x[q], y[q]), 1e-12 * w.A) << q;
        ASSERT_NEAR(psi[q], w.psi(x[q], y[q]), 1e-12 * psi_scale) << q;
      }
      const std::vector<double> S = ic.get_spectrum();
      for (std::size_t q = 0; q < s.full(); ++q) {
        ASSERT_NEAR(S[q], q == bin ? w.A * w.A / 2 : 0.0, 1e-13) << q;
      }
      EXPECT_NEAR(ic.peak_omega(), w.omega(), 1e-12 * w.omega());
    }
  }
}

// A variance spectrum with random factors: each amplitude is scaled by its
// bin's Rayleigh factor; the record at kx = -dkx lands in the last column.
TEST_F(fromfile_test, variance_spectrum_takes_random_factors_and_names_bins_by_wavenumber) {
  const spectral_setup s(8, 1, 100.0, 0.0, -1.0);
  std::string text = line_of({-s.sim.dkx, 0.0, 0.5});
  for (const std::int64_t m : {0, 1, 2, 3, -4, -3, -2}) text += line_of({static_cast<double>(m) * s.sim.dkx, 0.0, 0.0});
  testing_support::write_file("one_bin.dat", text);
  random_init(2);
  const initial_condition_fromfile ic(s.sim, s.fft(), "one_bin.dat", 20);
  EXPECT_TRUE(ic.rand_amp);
  const std::vector<double> S = ic.get_spectrum();
  const std::vector<double> w = s.sim.get_sqrt_2g_omega_full();
  const std::vector<complex> a = ic.get_amplitudes();
  for (std::size_t q = 0; q < 8; ++q) {
    EXPECT_EQ(S[q], q == 7 ? 0.5 : 0.0) << q;
    const double modulus = q == 7 ? std::sqrt(2 * 0.5) * w[7] * ic.rand_factor[7] : 0.0;
    EXPECT_NEAR(std::abs(a[q]), modulus, 1e-15) << q;
  }
}

// A component list is evaluated at the file's own abscissae, which are not
// compared with the grid: the same waves listed for a grid and for one of
// twice the points give the wave on each; abscissae shifted by half a
// spacing give the wave sampled there.
TEST_F(fromfile_test, component_list_is_evaluated_at_its_own_abscissae) {
  for (const std::int64_t nx : {16, 32}) {
    SCOPED_TRACE(nx);
    const spectral_setup s(nx, 1, 160.0, 0.0, -1.0);
    const free_wave w{s.sim, 3, 0, 0.5, -1.1};
    testing_support::write_file("components.dat", layout_file(31, w, -4.0));
    std::vector<double> eta, psi;
    initial_condition_fromfile(s.sim, s.fft(), "components.dat", 31).get_fields(eta, psi);
    for (std::int64_t i = 0; i < nx; ++i) {
      const double x = static_cast<double>(i) * s.sim.dx;
      EXPECT_NEAR(eta[i], w.eta(x, 0), 1e-12);
      EXPECT_NEAR(psi[i], w.psi(x, 0), 1e-12 * g / w.omega());
    }
  }
  const spectral_setup s(8, 1, 80.0, 0.0, -1.0);
  std::vector<double> shifted;
  for (int i = 0; i < 8; ++i) shifted.push_back((i + 0.5) * s.sim.dx);
  const double k = 2 * s.sim.dkx;
  testing_support::write_file("shifted.dat", "1\n0\n" + line_of(shifted) + "1\n0\n" + num(std::sqrt(g * k)) +
                                                 "\n" + num(k) + "\n");
  const std::vector<complex> a = initial_condition_fromfile(s.sim, s.fft(), "shifted.dat", 31).get_amplitudes();
  std::vector<double> eta, psi;
  initial_condition_fromfile(s.sim, s.fft(), "shifted.dat", 31).get_fields(eta, psi);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(eta[i], std::cos(k * shifted[i]), 1e-13);
  // No components: a sea at rest.
  testing_support::write_file("empty.dat", "0\n0\n" + line_of(shifted) + "\n\n\n\n");
  initial_condition_fromfile(s.sim, s.fft(), "empty.dat", 31).get_fields(eta, psi);
  EXPECT_EQ(eta, std::vector<double>(8, 0.0));
}

// Coordinates place records: the nearest position within 1e-5, negative
// wavenumbers wrapped into FFT order (the half plane takes only the even
// Nyquist wavenumber among negative kx).
TEST_F(fromfile_test, checks_place_coordinates_on_the_grid) {
  const spectral_setup s(8, 6, 80.0, 60.0, -1.0);
  const initial_condition_fromfile ic(s.sim, s.fft(), "unused.dat", 10);
  const double dx = s.sim.dx, dy = s.sim.dy, dkx = s.sim.dkx, dky = s.sim.dky;
  struct place_case {
    double a, b;
    std::int64_t i, j;
  };
  for (const auto& c : {place_case{0, 0, 1, 1}, place_case{3 * dx + 9e-6, 5 * dy - 9e-6, 4, 6},
                        place_case{7 * dx, 0, 8, 1}}) {
    std::int64_t i = 0, j = 0;
    ic.check_xy_grid(c.a, c.b, i, j);
    EXPECT_EQ(i, c.i);
    EXPECT_EQ(j, c.j);
  }
  for (const auto& c : {place_case{0, 0, 1, 1}, place_case{4 * dkx, 3 * dky, 5, 4}, place_case{-4 * dkx, -3 * dky, 5, 4},
                        place_case{2 * dkx, -dky, 3, 6}, place_case{dkx - 9e-6, -2 * dky, 2, 5}}) {
    std::int64_t i = 0, j = 0;
    ic.check_kxky_grid(c.a, c.b, i, j);
    EXPECT_EQ(i, c.i);
    EXPECT_EQ(j, c.j);
  }
  std::int64_t i = 0, j = 0;
  ic.check_kxky_grid(-dkx, 0, i, j, true);
  EXPECT_EQ(i, 8);
  ic.check_kxky_grid(-3 * dkx, dky, i, j, true);
  EXPECT_EQ(i, 6);
  EXPECT_EQ(j, 2);
}

// Files that do not fit the grid stop the run with the grid message and the
// file's name; files that cannot be read end it with an I/O error report
// naming the file.
TEST_F(fromfile_test, bad_files_stop_with_a_message_naming_the_file) {
  const spectral_setup s(8, 1, 100.0, 0.0, -1.0);
  const double dx = s.sim.dx, dkx = s.sim.dkx;
  const std::string file = " File: bad.dat";
  const auto vs = [](double a, double b) { return io::free_line(a, " VS ", b); };
  // A layout-10 file of the 1-D grid with record r replaced.
  const auto grid_file = [&](int replaced, const std::string& record) {
    std::string text = comments;
    for (int i = 0; i < 8; ++i) text += i == replaced ? record : line_of({i * dx, 0.0, 0.1, 0.2});
    return text;
  };
  // A layout-20 file with record r replaced.
  const auto spectrum_file = [&](int replaced, const std::string& record) {
    std::string text;
    for (int i = 0; i < 8; ++i)
      text += i == replaced ? record : line_of({static_cast<double>(signed_index(i, 8, false)) * dkx, 0.0, 0.1});
    return text;
  };
  // A layout-0 file with record r replaced.
  const auto half_file = [&](int replaced, const std::string& record) {
    std::string text;
    for (int i = 0; i < 5; ++i) text += i == replaced ? record : line_of({i * dkx, 0.0, 0.1, 0.0, 0.0, 0.0});
    return text;
  };
  struct bad_case {
    const char* name;
    int layout;
    std::string content;
    std::vector<std::string> listing;
    std::vector<std::string> console = {};
  };
  const std::vector<bad_case> cases = {
      {"unknown layout", 7, grid_file(-1, ""), {" Unknown init_fmt."}},
      {"x halfway between two points", 10, grid_file(2, line_of({2.5 * dx, 0.0, 0.1, 0.2})),
       {" Inconsistent grid and inputfile:", vs(2.5 * dx, 3 * dx), vs(0, 0), xy_message, file}},
      {"y of a second row in one dimension", 11, grid_file(2, line_of({2 * dx, 1.0, 0.1})), {xy_message, file}},
      {"x before the first point", 10, grid_file(0, line_of({-dx, 0.0, 0.1, 0.2})), {xy_message, file}},
      {"x one domain length on", 10, grid_file(0, line_of({8 * dx, 0.0, 0.1, 0.2})), {xy_message, file}},
      {"a grid point named twice", 10, grid_file(3, line_of({dx, 0.0, 0.1, 0.2})),
       {io::free_line("Grid point named twice in the initial-condition file: x = ", dx, ", y = ", 0.0), xy_message, file}},
      {"a file of a finer grid", 10, [&] {
         std::string text;
         for (int i = 0; i < 16; ++i) text += line_of({i * dx / 2, 0.0, 0.1, 0.2});
         return text;
       }(),
       {" Inconsistent grid and inputfile:", vs(dx / 2, dx), vs(0, 0), xy_message, file}},
      {"negative kx in a half spectrum", 0, half_file(1, line_of({-dkx, 0.0, 0.1, 0.0, 0.0, 0.0})),
       {kxky_message, file}},
      {"kx beyond the half spectrum", 1, half_file(1, line_of({5 * dkx, 0.0, 0.1, 0.0})), {kxky_message, file}},
      {"ky of -1 in one dimension", 1, half_file(1, line_of({dkx, -1.0, 0.1, 0.0})), {kxky_message, file}},
      {"kx a whole plane below zero", 20, spectrum_file(0, line_of({-8 * dkx, 0.0, 0.1})), {kxky_message, file}},
      {"kx off the wavenumber grid", 0, half_file(1, line_of({dkx + 1e-4, 0.0, 0.1, 0.0, 0.0, 0.0})),
       {kxky_message, file},
       {" Inconsistent grid and inputfile:", vs(dkx + 1e-4, dkx), vs(0.0, 0.0)}},
      {"a wavenumber named twice", 20, spectrum_file(5, line_of({dkx, 0.0, 0.1})),
       {io::free_line("Wavenumber named twice in the initial-condition file: kx = ", dkx, ", ky = ", 0.0),
        kxky_message, file}},
      // Records beyond those the grid has positions for, as in a snapshot
      // of a domain twice as long: its first half alone would fit.
      {"a file of a longer grid", 10, [&] {
         std::string text = comments;
         for (int i = 0; i < 16; ++i) text += line_of({i * dx, 0.0, 0.1, 0.2});
         return text;
       }(),
       {" The initial-condition file holds more records than the 8 expected.", xy_message, file}},
      {"a record after the half spectrum", 0, half_file(-1, "") + "\n" + line_of({dkx, 0.0, 0, 0, 0, 0}),
       {" The initial-condition file holds more records than the 5 expected.", kxky_message, file}},
      {"a record after text after the spectrum", 20, spectrum_file(-1, "") + "end\n" + line_of({0.0, 0.0, 0.1}),
       {" The initial-condition file holds more records than the 8 expected.", kxky_message, file}},
      {"a list after the last list of components", 31,
       "1\n0\n" + line_of(std::vector<double>(8, 0.0)) + "1\n0\n1\n0.1\n0.2\n",
       {" The initial-condition file holds more records than the 7 expected.", file}},
      {"a negative variance", 20, spectrum_file(2, line_of({2 * dkx, 0.0, -0.1})),
       {io::free_line("Negative variance in the initial-condition file at kx = ", 2 * dkx, ", ky = ", 0.0),
        file}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_file("bad.dat", c.content);
    const initial_condition_fromfile ic(s.sim, s.fft(), "bad.dat", c.layout);
    EXPECT_EQ(report_of([&] { ic.get_amplitudes(); }), stop_of(c.listing, c.console));
    if (c.layout == 7) {
      EXPECT_EQ(report_of([&] { ic.get_spectrum(); }), stop_of(c.listing));
      EXPECT_EQ(report_of([&] {
                  std::vector<double> eta, psi;
                  ic.get_fields(eta, psi);
                }),
                stop_of(c.listing));
    }
  }

  struct io_case {
    const char* name;
    int layout;
    std::string content;
  };
  const std::vector<io_case> io_cases = {
      {"a comment between records", 10, grid_file(3, "! late comment\n")},
      {"a file of a coarser grid", 10, [&] {
         std::string text;
         for (int i = 0; i < 4; ++i) text += line_of({2 * i * dx, 0.0, 0.1, 0.2});
         return text;
       }()},
      {"a value that is not a number", 11, grid_file(4, "50.0 0.0 nan\n")},
      {"a word for a number", 0, half_file(2, "0.1 0.0 one 0 0 0\n")},
      {"comments only", 10, comments},
      {"an empty file", 20, ""},
      {"a negative number of components", 31, "-1\n0\n" + line_of(std::vector<double>(8, 0.0))},
      {"a huge number of components and a short file", 31,
       "2000000000000\n0\n" + line_of(std::vector<double>(8, 0.0)) + "1 2 3\n"},
      {"too few abscissae", 31, "1\n0\n1 2 3\n"},
  };
  for (const auto& c : io_cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_file("unreadable.dat", c.content);
    const initial_condition_fromfile ic(s.sim, s.fft(), "unreadable.dat", c.layout);
    expect_read_failure([&] { ic.get_amplitudes(); }, "unreadable.dat");
  }
  // The I/O layer ends the run itself when it cannot open the file.
  const initial_condition_fromfile missing(s.sim, s.fft(), "no_such_file.dat", 10);
  listing_of_stop([&] { missing.get_spectrum(); }, 2, "no_such_file\\.dat");
  // A folder of that name is no file either.
  std::filesystem::create_directory("folder.dat");
  const initial_condition_fromfile folder(s.sim, s.fft(), "folder.dat", 10);
  const std::vector<std::string> lines = listing_of_stop([&] { folder.get_spectrum(); }, 2, "folder\\.dat");
  EXPECT_EQ(lines, std::vector<std::string>{" I/O error: cannot open folder.dat: Is a directory"});
}

}  // namespace
