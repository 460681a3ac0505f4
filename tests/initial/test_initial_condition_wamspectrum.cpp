// The frequency-direction spectrum file as a sea state: the significant wave
// height of a JONSWAP sea written as S(f, theta) in deep and finite depth,
// the direction conventions and sorting, the dispersion solver, and the
// refusals of bad files.

#include "initial/initial_condition_wamspectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "file_fixture.hpp"
#include "initial/jonswap_spectrum.hpp"
#include "numerics/random_numbers.hpp"
#include "testing/spectral_setup.hpp"
#include "testing/work_dir.hpp"

namespace {

using file_testing::expect_read_failure;
using file_testing::num;
using testing_support::spectral_setup;

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 2 * pi;
constexpr double g = 9.81;

// Text of a spectrum file with the densities S(i, theta_j) of frequency i.
std::string spectrum_file(const std::vector<double>& freqs, const std::vector<double>& dirs,
                          const std::function<double(std::size_t, double)>& S) {
  std::string text = "n_freq\n" + std::to_string(freqs.size()) + "\nn_dir\n" + std::to_string(dirs.size()) +
                     "\nfreqs\n";
  for (double f : freqs) text += num(f) + " ";
  text += "\ndirs\n";
  for (double d : dirs) text += num(d) + " ";
  text += "\nspectrum\n";
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    for (double d : dirs) text += num(S(i, d)) + " ";
    text += "\n";
  }
  return text;
}

double frequency_of(double k, double h) {
  const double t = h > 0 ? std::tanh(k * h) : 1.0;
  return std::sqrt(g * k * t) / two_pi;
}

double sum_of(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

double mean_square(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return s / static_cast<double>(v.size());
}

class wamspectrum_test : public file_testing::file_test {};

// A JONSWAP sea (kp, hs, gamma 3.3) with cos^2 spreading around 30 degrees,
// written as a density per Hz and radian: S(f, theta) = F(k) dk/df D(theta),
// with dk/df from the dispersion relation by central differences (not from
// the group velocity) and F cut off at 10 kp, the band over which alpha
// gives hs. The 256 x 256 grid holds 12 bins per kp and reaches 10.7 kp
// along its axes, so it holds the whole band; the file's frequencies reach
// beyond the corner of the plane. The sum of the variances of the bins is
// then hs^2/16 up to the bilinear interpolation of the table (steps of
// 0.03 kp and 2 degrees), well below 0.1 %, in both depths: a wrong ratio of
// group to phase velocity (0.78 instead of 0.5 at the peak for kp h = 1)
// would show in the finite depth. With fixed
// amplitudes the variance of the elevation equals that sum, since no bin
// and its mirror both lie within 90 degrees of the peak direction.
TEST_F(wamspectrum_test, jonswap_file_gives_its_significant_wave_height) {
  const double kp = 0.0404;
  const double hs = 5.5;
  const double gamma = 3.3;
  for (const double h : {-1.0, 1.0 / kp}) {
    SCOPED_TRACE(testing::Message() << "depth " << h);
    const double alpha = jonswap_alpha(hs, kp, gamma, h, false);
    std::vector<double> ks, freqs;
    for (double k = 0.2 * kp; k < 15.3 * kp; k += 0.03 * kp) {
      ks.push_back(k);
      freqs.push_back(frequency_of(k, h));
    }
    std::vector<double> dirs;
    for (int d = 0; d < 360; d += 2) dirs.push_back(d);
    const auto density = [&](std::size_t i, double theta) {
      const double k = ks[i];
      if (k > 10 * kp) return 0.0;
      const double dk = 1e-6 * k;
      const double dk_df = 2 * dk / (frequency_of(k + dk, h) - frequency_of(k - dk, h));
      const double d = std::remainder(theta - 30.0, 360.0) * pi / 180.0;
      const double spreading = std::abs(d) < pi / 2 ? (2 / pi) * std::cos(d) * std::cos(d) : 0.0;
      return jonswap_spectrum_k(k, kp, alpha, gamma, h, false) * dk_df * spreading;
    };
    testing_support::write_file("jonswap.dat", spectrum_file(freqs, dirs, density));

    const double l = 12 * two_pi / kp;
    const spectral_setup s(256, 256, l, l, h);
    random_init(5);
    const initial_condition_wamspectrum ic(s.sim, s.fft(), "jonswap.dat   ", false);
    EXPECT_EQ(ic.initfile, "jonswap.dat");
    const std::vector<double> S = ic.get_spectrum();
    const double m0 = sum_of(S);
    EXPECT_NEAR(m0, hs * hs / 16, 1e-3 * hs * hs / 16);
    std::vector<double> eta, psi;
    ic.get_fields(eta, psi);
    EXPECT_NEAR(mean_square(eta), m0, 1e-10 * m0);
    EXPECT_NEAR(4 * std::sqrt(mean_square(eta)), hs, 5e-4 * hs);
    // The largest bin lies near the peak, in the peak direction.
    const double omega_p = std::sqrt(g * kp * (h > 0 ? std::tanh(kp * h) : 1.0));
    EXPECT_NEAR(ic.peak_omega(), omega_p, 0.05 * omega_p);
    // Nothing runs against the peak direction.
    for (std::size_t j = 0; j < 256; ++j)
      for (std::size_t i = 0; i < 256; ++i) {
        const double d = std::atan2(ic.ky[j], ic.kx[i]) - 30 * pi / 180;
        if (std::cos(d) < 0) {
          ASSERT_EQ(S[i + 256 * j], 0.0);
        }
      }

    // The same file on a long-crested grid of the same spacing: the bins
    // with kx > 0 hold the whole variance, so hs is kept.
    const spectral_setup s1(256, 1, l, 0.0, h);
    random_init(5);
    const initial_condition_wamspectrum ic1(s1.sim, s1.fft(), "jonswap.dat", false);
    const std::vector<double> S1 = ic1.get_spectrum();
    EXPECT_NEAR(sum_of(S1), hs * hs / 16, 1e-3 * hs * hs / 16);
    for (std::size_t i = 0; i < 256; ++i) {
      if (ic1.kx[i] <= 0) {
        EXPECT_EQ(S1[i], 0.0) << "kx " << ic1.kx[i];
      }
    }
    ic1.get_fields(eta, psi);
    EXPECT_NEAR(4 * std::sqrt(mean_square(eta)), hs, 5e-4 * hs);
    EXPECT_NEAR(ic1.peak_omega(), omega_p, 0.05 * omega_p);
  }
}

// A one-dimensional run is long-crested: each wavenumber of the positive
// half takes the density integrated over all directions (the linear
// interpolant between the file's columns, around the whole turn) times k,
// the bins with kx <= 0 (the Nyquist bin among them) hold nothing, and bins
// below the first frequency's wavenumber fall linearly to zero at k = 0.
// Deep water: the Jacobian per unit kx is f / (2 k), and the variance of a
// bin is that density times dkx (dky is 1).
TEST_F(wamspectrum_test, one_dimensional_run_takes_the_direction_integral) {
  const spectral_setup s(16, 1, 100.0, 0.0, -1.0);
  const double kmax = std::abs(s.sim.get_kx_vector_full()[8]);
  // Two frequencies: one at the wavenumber of bin 2, one beyond the grid.
  const double k1 = 2 * s.sim.dkx;
  const double k2 = 1.5 * kmax;
  const std::vector<double> freqs{frequency_of(k1, -1), frequency_of(k2, -1)};
  struct direction_case {
    const char* name;
    std::vector<double> dirs;
    std::function<double(std::size_t, double)> S;
    double integral;  // of S over the turn, per unit S of frequency 1
  };
  const std::vector<direction_case> cases = {
      // Linear between 1 at 0 degrees and 3 at 180 degrees, and back: 4 pi.
      {"two opposite directions", {0.0, 180.0}, [](std::size_t, double theta) { return theta == 0.0 ? 1.0 : 3.0; },
       4 * pi},
      // Unevenly spaced, and across 360 degrees from 300 to 10: the
      // trapezoids of 2 and 5 over 20 degrees, 5 and 1 over 270 degrees, 1
      // and 2 over 70 degrees.
      {"uneven directions across the turn", {10.0, 30.0, 300.0},
       [](std::size_t i, double theta) { return (i + 1) * (theta == 10.0 ? 2.0 : theta == 30.0 ? 5.0 : 1.0); },
       (3.5 * 20 + 3.0 * 270 + 1.5 * 70) * pi / 180},
      // One direction only: the same density all around.
      {"one direction", {123.0}, [](std::size_t i, double) { return 2.0 * (i + 1); }, 4 * pi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_file("one_d.dat", spectrum_file(freqs, c.dirs, c.S));
    const initial_condition_wamspectrum ic(s.sim, s.fft(), "one_d.dat");
    const std::vector<double> S = ic.get_spectrum();
    // The density of frequency 2 is twice that of frequency 1 in the last
    // two cases, equal in the first.
    const double ratio = c.dirs.size() == 2 ? 1.0 : 2.0;
    const auto converted = [&](double k) {
      const double w1 = c.integral * freqs[0] / (2 * k1);
      const double w2 = ratio * c.integral * freqs[1] / (2 * k2);
      const double v = k <= k1 ? (k / k1) * w1 : w1 + (k - k1) / (k2 - k1) * (w2 - w1);
      return v * s.sim.dkx;
    };
    for (std::size_t i = 0; i < 16; ++i) {
      const double kx = ic.kx[i];
      SCOPED_TRACE(testing::Message() << "kx " << kx);
      if (kx <= 0)
        EXPECT_EQ(S[i], 0.0);
      else
        EXPECT_NEAR(S[i], converted(kx), 1e-12 * S[i]);
    }
  }
}

// Directions are periodic: a bin between the last and the first file
// direction takes a value interpolated across 360 degrees; one direction
// alone gives an isotropic sea; unsorted directions are sorted with their
// columns (and a note is written each call), giving the sorted file's
// result.
TEST_F(wamspectrum_test, directions_wrap_sort_and_single_direction) {
  const spectral_setup s(8, 8, 100.0, 100.0, -1.0);
  clear_listing();
  const double kcorner = std::hypot(s.sim.kxmax, s.sim.kymax);
  const std::vector<double> freqs{frequency_of(0.5 * s.sim.dkx, -1), frequency_of(1.01 * kcorner, -1)};
  const auto by_direction = [](std::size_t, double theta) { return 1.0 + theta / 100.0; };

  // Directions 90 and 270 only: the bin along +x (direction 0) lies halfway
  // between 270 - 360 and 90, so it takes the mean of the two columns.
  testing_support::write_file("wrap.dat", spectrum_file(freqs, {90.0, 270.0}, by_direction));
  const initial_condition_wamspectrum wrap(s.sim, s.fft(), "wrap.dat");
  const std::vector<double> Sw = wrap.get_spectrum();
  const std::size_t east = s.full_bin(1, 0), north = s.full_bin(0, 1), west = s.full_bin(-1, 0),
                    south = s.full_bin(0, -1);
  EXPECT_NEAR(Sw[east], Sw[west], 1e-15 * Sw[east]);
  EXPECT_NEAR(Sw[north] * 3.7 / 1.9, Sw[south], 1e-12 * Sw[south]);
  EXPECT_NEAR(Sw[east], 0.5 * (Sw[north] + Sw[south]), 1e-12 * Sw[east]);

  testing_support::write_file("single.dat", spectrum_file(freqs, {42.0}, by_direction));
  const std::vector<double> Si = initial_condition_wamspectrum(s.sim, s.fft(), "single.dat").get_spectrum();
  EXPECT_GT(Si[east], 0.0);
  for (const std::size_t q : {north, west, south}) EXPECT_NEAR(Si[q], Si[east], 1e-15 * Si[east]);

  const std::vector<double> dirs{0.0, 60.0, 120.0, 180.0, 240.0, 300.0};
  testing_support::write_file("sorted.dat", spectrum_file(freqs, dirs, by_direction));
  testing_support::write_file("unsorted.dat", spectrum_file(freqs, {300.0, 0.0, 240.0, 60.0, 120.0, 180.0},
                                                            by_direction));
  const std::vector<double> sorted = initial_condition_wamspectrum(s.sim, s.fft(), "sorted.dat").get_spectrum();
  EXPECT_TRUE(listing().empty());
  const initial_condition_wamspectrum unsorted(s.sim, s.fft(), "unsorted.dat");
  EXPECT_EQ(unsorted.get_spectrum(), sorted);
  EXPECT_EQ(unsorted.get_spectrum(), sorted);
  EXPECT_EQ(listing(), std::vector<std::string>(2, " Directions in input are not sorted."));
}

TEST_F(wamspectrum_test, omega_to_k_solves_the_dispersion_relation) {
  struct dispersion_case {
    double omega, h;
  };
  for (const auto [omega, h] : {dispersion_case{0.6, -1.0}, dispersion_case{0.6, 0.0}, dispersion_case{0.6, 1000.0},
                                dispersion_case{two_pi / 20, 50.0}, dispersion_case{two_pi / 10, 1.0},
                                dispersion_case{3.0, 0.05}}) {
    SCOPED_TRACE(testing::Message() << "omega " << omega << " h " << h);
    testing::internal::CaptureStdout();
    const double k = initial_condition_wamspectrum::omega_to_k(omega, g, h);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    if (h <= 0) {
      EXPECT_EQ(k, omega * omega / g);
    } else {
      EXPECT_NEAR(g * k * std::tanh(k * h), omega * omega, 1e-13 * omega * omega);
    }
  }
  EXPECT_EQ(initial_condition_wamspectrum::omega_to_k(0.0, g, 10.0), 0.0);
  // In a film of 1e-10 m the wavenumber is about 3e4, where neighbouring
  // doubles lie further apart than the tolerance, so the iteration runs its
  // 100 passes: a warning on the console, and the last iterate.
  testing::internal::CaptureStdout();
  const double k = initial_condition_wamspectrum::omega_to_k(1.0, g, 1e-10);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.rfind(" Suspicious convergence in omega_to_k. Error at completion: ", 0), 0u) << console;
  EXPECT_NEAR(g * k * std::tanh(k * 1e-10), 1.0, 1e-12);
}

// Every bad file ends the run with a message and the file's name, never
// with a crash or a silently wrong sea.
TEST_F(wamspectrum_test, bad_files_stop_with_a_message_naming_the_file) {
  const spectral_setup s(8, 8, 100.0, 100.0, -1.0);
  const double kcorner = std::hypot(s.sim.kxmax, s.sim.kymax);
  const double f_lo = frequency_of(0.5 * s.sim.dkx, -1);
  const double f_hi = frequency_of(1.01 * kcorner, -1);
  const std::string f2 = num(f_lo) + " " + num(f_hi);
  const std::string head = "n_freq\n2\nn_dir\n2\nfreqs\n";
  const std::string format = " Inputfile with frequency/directional spectrum has invalid format.";
  const std::string file = " File: bad.dat";
  struct bad_case {
    const char* name;
    std::string content;
    std::vector<std::string> listing;
  };
  const std::vector<bad_case> cases = {
      {"keyword in capitals", "N_FREQ\n2\nn_dir\n2\nfreqs\n" + f2 + "\ndirs\n0 90\nspectrum\n1 1\n1 1\n",
       {format, file}},
      {"no directions", "n_freq\n2\nn_dir\n0\nfreqs\n" + f2 + "\ndirs\nspectrum\n\n\n", {format, file}},
      {"grid beyond the highest frequency",
       head + num(f_lo) + " " + num(frequency_of(0.9 * kcorner, -1)) + "\ndirs\n0 90\nspectrum\n1 1\n1 1\n",
       {" range = [ 0.0 ", " Interpolation value is outside valid range of x_in. Extrapolation not supported.", file}},
      {"frequencies not increasing", head + num(f_hi) + " " + num(f_lo) + "\ndirs\n0 90\nspectrum\n1 1\n1 1\n",
       {" Input to interpolation routine x_in is not sorted (should be strictly increasing).", file}},
      {"a frequency of zero", head + "0 " + num(f_hi) + "\ndirs\n0 90\nspectrum\n1 1\n1 1\n",
       {" Input to interpolation routine x_in is not sorted (should be strictly increasing).", file}},
      {"repeated direction", head + f2 + "\ndirs\n90 90\nspectrum\n1 1\n1 1\n",
       {" Input to interpolation routine y_in is not sorted (should be strictly increasing).", file}},
      {"directions spanning a full turn", head + f2 + "\ndirs\n0 360\nspectrum\n1 1\n1 1\n",
       {" Input to interpolation routine y_in is not sorted (should be strictly increasing).", file}},
      {"negative frequency", head + "-0.01 " + num(f_hi) + "\ndirs\n0 90\nspectrum\n1 1\n1 1\n",
       {" Frequencies of the frequency/directional spectrum must be positive.", file}},
      {"negative density", head + f2 + "\ndirs\n0 90\nspectrum\n1 1\n1 -1\n",
       {" Densities of the frequency/directional spectrum must not be negative.", file}},
      {"density out of range", head + "1e-100 " + num(f_hi) + "\ndirs\n0 90\nspectrum\n1 1\n1 1\n",
       {" The frequency/directional spectrum has a value out of range for its conversion to wavenumbers.", file}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_file("bad.dat", c.content);
    const initial_condition_wamspectrum ic(s.sim, s.fft(), "bad.dat");
    const testing_support::error_report r = testing_support::report_of([&] { ic.get_spectrum(); });
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), c.listing.size());
    for (std::size_t k = 0; k < r.lines.size(); ++k) {
      EXPECT_EQ(r.lines[k].to, message_line::destination::listing);
      // The range line of the interpolation is compared by its start.
      if (c.listing[k].starts_with(" range"))
        EXPECT_EQ(r.lines[k].text.rfind(c.listing[k], 0), 0u) << r.lines[k].text;
      else
        EXPECT_EQ(r.lines[k].text, c.listing[k]);
    }
  }

  // Unreadable files: an I/O error report naming the file (status 2).
  struct io_case {
    const char* name;
    std::string content;
  };
  const std::vector<io_case> io_cases = {
      {"keyword and number on one line", "n_freq 2\nn_dir\n2\nfreqs\n" + f2 + "\ndirs\n0 90\nspectrum\n1 1\n1 1\n"},
      {"a word for a number", head + f2 + "\ndirs\n0 north\nspectrum\n1 1\n1 1\n"},
      {"a density that is not a number", head + f2 + "\ndirs\n0 90\nspectrum\n1 nan\n1 1\n"},
      {"a row missing", head + f2 + "\ndirs\n0 90\nspectrum\n1 1\n"},
      {"a huge count and a short file", "n_freq\n2000000000\nn_dir\n2000000000\nfreqs\n" + f2 + "\n"},
  };
  for (const auto& c : io_cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_file("unreadable.dat", c.content);
    const initial_condition_wamspectrum ic(s.sim, s.fft(), "unreadable.dat");
    expect_read_failure([&] { ic.get_spectrum(); }, "unreadable.dat");
  }
  // The I/O layer ends the run itself when it cannot open the file.
  const initial_condition_wamspectrum missing(s.sim, s.fft(), "no_such_file.dat");
  listing_of_stop([&] { missing.get_amplitudes(); }, 2, "no_such_file\\.dat");
}

}  // namespace
