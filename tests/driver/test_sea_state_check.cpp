// The sea-state routines of the input check: wavenumbers against the
// dispersion relation, the steepness and JONSWAP-range warnings line by
// line, the spectrum-file reader and the date stamp.

#include "driver/sea_state_check.hpp"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "testing/run_error_checks.hpp"
#include "validation_fixture.hpp"

namespace {

using namespace validation_testing;

constexpr double two_pi = 6.283185307179586;
// This is 9.81 rounded to single precision and held as a double. Plain 9.81 would miss the exact
// comparisons below.
constexpr double g_default = 9.8100004196167;

class sea_state_check_test : public validation_test {
 protected:
  void SetUp() override {
    validation_test::SetUp();
    connect_listing("listing.txt");
  }
  // The flush comes first because lines still held in the output unit's buffer would be missing
  // from the file.
  std::vector<std::string> listing() {
    io::flush(io::output_unit);
    return read_lines("listing.txt");
  }
  // Tests compare the whole listing, so each case has to start from an empty one. The unit is
  // closed before the same name is connected to it again.
  void clear_listing() {
    io::close(io::output_unit);
    connect_listing("listing.txt");
  }
};

TEST_F(sea_state_check_test, wavenumber_solves_the_dispersion_relation) {
  // Deep water, and depths where k0 h >= 40 count as deep.
  const double k_deep = (two_pi / 10.0) * (two_pi / 10.0) / g_default;
  EXPECT_NEAR(k_deep, 0.040243, 1e-6);
  // A depth of zero or less stands for deep water. At 1000 m, k0 h is 40.24, just past the limit
  // of 40, so the result must equal k0 to the last bit.
  for (double h : {-1.0, 0.0, 1000.0}) {
    config().H = h;
    EXPECT_EQ(wavenumber_from_period(10.0), k_deep) << h;
  }
  // Finite depth: omega^2 = g k tanh(k h), shallow water raising k.
  struct depth_case {
    double period, depth;
  };
  // The product k0 h runs from about 4e-9 (1 s, 1e-10 m) through 0.8 (10 s, 20 m) to about 402
  // (1e-3 s, 1e-4 m), which is deep by the limit of 40.
  for (const auto [t, h] : {depth_case{10.0, 20.0}, depth_case{10.0, 1.0}, depth_case{100.0, 0.01},
                            depth_case{2.0, 0.5}, depth_case{1e-3, 1e-4},
                            // k near 2e5: neighbouring doubles lie further
                            // apart than the Newton tolerance.
                            depth_case{1.0, 1e-10}}) {
    SCOPED_TRACE(testing::Message() << "T " << t << " h " << h);
    config().H = h;
    const double k = wavenumber_from_period(t);
    const double omega = two_pi / t;
    // The root is put back into the dispersion relation as a ratio, so the tolerance is relative
    // and holds for small and large k alike.
    EXPECT_NEAR(g_default * k * std::tanh(k * h) / (omega * omega), 1.0, 1e-13);
    // Since tanh never exceeds 1, k cannot fall below the deep-water value; the two are equal in
    // the deep case.
    EXPECT_GE(k, omega * omega / g_default);
  }
  // A period so long that k0 is 0: the root k = 0 itself, not 0/0.
  config().H = 20.0;
  // Here omega is about 6e-200 and its square underflows to zero.
  EXPECT_EQ(wavenumber_from_period(1e200), 0.0);
}

TEST_F(sea_state_check_test, period_of_a_peak_wavenumber) {
  config().H = -1.0;
  EXPECT_NEAR(period_from_wavenumber(0.05), two_pi / std::sqrt(g_default * 0.05), 1e-14);
  config().H = 20.0;
  const double t = period_from_wavenumber(0.05);
  // In finite depth the period is checked by the round trip: turning it back into a wavenumber
  // must return 0.05.
  EXPECT_NEAR(wavenumber_from_period(t), 0.05, 1e-15);
}

// The seven lines of a steepness warning, with the Part's steepness
// (2 pi / g) Hs / T^2 and the limit of the band.
std::vector<std::string> steepness_lines(const std::string& hs_label, const std::string& period_label,
                                         const std::string& s_label, const std::string& c_label,
                                         const std::string& closing, double hs, double t, double limit) {
  // For Hs = 5 and T = 5 this gives 0.6405 * 5 / 25 = 0.128, above the limit of 0.1 that applies
  // to short Tz.
  const double s = (two_pi / g_default) * hs / (t * t);
  return {" Warning: Breaking Wave steepness criteria, ",
          "          requiring Hs in meter and Tz/Tp as seconds : ",
          line(hs_label, hs),
          line(period_label, t),
          line(s_label, s),
          line(c_label, limit),
          " " + closing};
}

TEST_F(sea_state_check_test, breaking_steepness_bands_and_labels) {
  // The listing is compared character by character, and the bands indent their lines by nine or
  // eight blanks, so the padding is part of what is tested.
  const std::string nine = "         ", eight = "        ";
  const std::string closing = "Program might fail due to breaking the wave steepness criteria.";
  auto tz_low = [&](double hs, double t, double limit) {
    return steepness_lines(nine + "User input Hs = ", nine + "User input Tz = ", nine + "Calculated Ss = ",
                           nine + "Criteria   Ss = ", nine + closing, hs, t, limit);
  };
  auto tz_high = [&](double hs, double t, double limit) {
    return steepness_lines(eight + "User input Hs = ", eight + "User input Tz = ", eight + "Calculated Ss = ",
                           eight + "Criteria   Ss = ", eight + closing, hs, t, limit);
  };
  // Unlike the Tz warnings, the closing line keeps nine blanks in every Tp band, whatever the
  // padding of the lines above it.
  auto tp_lines = [&](const std::string& pad, const std::string& period, double hs, double t, double limit) {
    return steepness_lines(pad + "User input Hs = ", pad + period, pad + "Calculated Sp = ", pad + "Criteria   Sp = ",
                           nine + closing, hs, t, limit);
  };
  // A period or wavenumber of -1 counts as not given, and an empty expected list means that no
  // warning may appear.
  struct steepness_case {
    const char* name;
    double hs, tz, tp, kp;
    std::vector<std::string> expected;
  };
  const double kp_short = 0.5, kp_long = 0.01;
  const double t_short = two_pi / std::sqrt(g_default * kp_short);  // 2.84 s
  const double t_long = two_pi / std::sqrt(g_default * kp_long);    // 20.1 s
  // The Tz limit is 0.1 up to 6 s and falls to 0.0667 at 12 s; the Tp limit falls from 0.0667 at 8
  // s to 0.04 at 15 s. At Tz = 9 the limit is 0.0833: Hs = 8 gives 0.063 and passes, Hs = 12 gives
  // 0.095 and warns.
  const std::vector<steepness_case> cases = {
      {"Tz below 6 s", 5.0, 5.0, -1.0, -1.0, tz_low(5.0, 5.0, 0.1)},
      {"Tz of 6 s in the first band", 6.0, 6.0, -1.0, -1.0, tz_low(6.0, 6.0, 0.1)},
      {"Tz of 9 s, gentle", 8.0, 9.0, -1.0, -1.0, {}},
      {"Tz of 9 s, steep", 12.0, 9.0, -1.0, -1.0, tz_low(12.0, 9.0, 0.1 - 3 * 0.005555555555555557)},
      {"Tz of 12 s in the last band", 20.0, 12.0, -1.0, -1.0, tz_high(20.0, 12.0, 0.06666666666666667)},
      {"Tp of 8 s, gentle", 5.0, -1.0, 8.0, -1.0, {}},
      {"Tp of 8 s, steep", 7.0, -1.0, 8.0, -1.0, tp_lines(nine, "User input Tp = ", 7.0, 8.0, 0.06666666666666667)},
      {"Tp of 10 s", 10.0, -1.0, 10.0, -1.0,
       tp_lines(nine, "User input Tp = ", 10.0, 10.0, 0.06666666666666667 - 2 * 0.003809523809523809)},
      {"Tp of 15 s in the last band", 15.0, -1.0, 15.0, -1.0, tp_lines(eight, "User input Tp = ", 15.0, 15.0, 0.04)},
      {"short kp", 5.5, -1.0, -1.0, kp_short,
       tp_lines(nine, "User input Tp (calculated through Kp) = ", 5.5, t_short, 0.06666666666666667)},
      {"long kp, gentle", 20.0, -1.0, -1.0, kp_long, {}},
      {"long kp, steep", 30.0, -1.0, -1.0, kp_long,
       tp_lines(eight, "User input Tp (calculated through Kp) = ", 30.0, t_long, 0.04)},
      {"none given", 30.0, -1.0, -1.0, -1.0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_listing();
    check_breaking_steepness(c.hs, c.tz, c.tp, c.kp);
    EXPECT_EQ(listing(), c.expected);
  }
  // All three checks run, in the order Tz, Tp, kp.
  clear_listing();
  check_breaking_steepness(20.0, 5.0, 8.0, kp_short);
  const auto all = listing();
  // Three warnings of seven lines each; the period is the fourth line of a warning, hence indices
  // 3, 10 and 17.
  ASSERT_EQ(all.size(), 21u);
  EXPECT_EQ(all[3], line(nine + "User input Tz = ", 5.0));
  EXPECT_EQ(all[10], line(nine + "User input Tp = ", 8.0));
  EXPECT_EQ(all[17], line(nine + "User input Tp (calculated through Kp) = ", t_short));
}

// Hs for which the period of kp over sqrt(Hs) is exactly v.
double height_for_ratio(double kp, double v) {
  const double t = period_from_wavenumber(kp);
  double hs = (t / v) * (t / v);
  // Rounding can leave the first guess slightly off, so Hs moves one representable value at a
  // time: up when the ratio is too large, since a higher sea lowers it, and down otherwise. Eight
  // steps may still not reach v exactly, so a caller that needs equality has to check it.
  for (int i = 0; i < 8 && t / std::sqrt(hs) != v; ++i) hs = std::nextafter(hs, t / std::sqrt(hs) > v ? 1e300 : 0.0);
  return hs;
}

TEST_F(sea_state_check_test, jonswap_validity_range) {
  config().H = -1.0;
  // Both ends of the range must themselves draw the warning, because the valid interval is open.
  // That is why the ratio has to be hit exactly.
  for (double v : {3.6, 5.0}) {
    SCOPED_TRACE(v);
    const double hs = height_for_ratio(0.05, v);
    ASSERT_EQ(period_from_wavenumber(0.05) / std::sqrt(hs), v);
    clear_listing();
    check_jonswap_validity(hs, 0.05);
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " Warning: Jonswap validity for Hs/Tp,",
                             "          requiring Hs in meter and Tp as seconds: ",
                             "      The JONSWAP spectrum is expected to be a reasonable model for",
                             "      3.6 < Tp/SQRT(HS) < 5, where Tp is in seconds and Hs is in meters",
                             "      and should be used with caution outside this interval.",
                             line("     Calculated Jonswap validity value is :", v),
                             "      Program might fail due to invalid wave spectrum input.",
                         }));
  }
  clear_listing();
  // A ratio inside the interval and a kp of zero or less must all stay silent; the single check
  // below covers the three calls together.
  check_jonswap_validity(height_for_ratio(0.05, 4.0), 0.05);
  check_jonswap_validity(5.5, -1.0);
  check_jonswap_validity(5.5, 0.0);
  EXPECT_TRUE(listing().empty());
}

TEST_F(sea_state_check_test, spectrum_file_peak_and_shortest_period) {
  // Equal largest sums at 0.1 and 0.2 Hz: the first one is the peak. Lists
  // run over lines, words may be quoted, and the rest of a line is skipped.
  testing_support::write_file("spectrum.dat",
                              "n_freq   ! frequencies\n4\n'n_dir'\n2 extra\nfreqs\n0.05 0.1\n0.2 0.4\n"
                              "dirs\n-30.0 30.0\n\"spectrum\"\n0.5 0.5\n1.0 2.0\n2.5\n0.5\n0.1 0.1\n");
  // Densities are read frequency by frequency, two directions each, giving sums of 1.0, 3.0, 3.0
  // and 0.2. The largest single density, 2.5, belongs to 0.2 Hz, so picking by single values
  // instead of sums would give 5 s, not 10 s.
  const spectrum_periods p = peak_period_from_spectrum_file("spectrum.dat");
  EXPECT_EQ(p.peak, 1.0 / 0.1);
  // The shortest period comes from the highest frequency, however little energy it carries.
  EXPECT_EQ(p.shortest, 1.0 / 0.4);
  // The file is closed again.
  EXPECT_FALSE(io::unit_of_file("spectrum.dat").has_value());
}

TEST_F(sea_state_check_test, spectrum_file_refusals) {
  const std::string format = " Inputfile with frequency/directional spectrum has invalid format.";
  const std::string file = " File: bad.dat";
  struct file_case {
    const char* name;
    const char* content;
    std::vector<std::string> listing;
  };
  const std::vector<file_case> cases = {
      {"keyword in capitals", "N_FREQ\n1\nn_dir\n1\nfreqs\n0.1\ndirs\n0.0\nspectrum\n1.0\n", {format, file}},
      {"keywords out of order", "n_freq\n1\nn_dir\n1\ndirs\n0.0\nfreqs\n0.1\nspectrum\n1.0\n", {format, file}},
      {"no frequencies", "n_freq\n0\nn_dir\n1\nfreqs\ndirs\n0.0\nspectrum\n", {format, file}},
      {"no directions", "n_freq\n1\nn_dir\n0\nfreqs\n0.1\ndirs\nspectrum\n1.0\n", {format, file}},
      {"zero frequency", "n_freq\n2\nn_dir\n1\nfreqs\n0.0 0.1\ndirs\n0.0\nspectrum\n1.0\n2.0\n",
       {" Error in input file:", "      Frequencies of the frequency/directional spectrum must be positive.",
        "      File: bad.dat", " Illegal value in input file."}},
      {"negative frequency", "n_freq\n2\nn_dir\n1\nfreqs\n0.1 -0.2\ndirs\n0.0\nspectrum\n1.0\n2.0\n",
       {" Error in input file:", "      Frequencies of the frequency/directional spectrum must be positive.",
        "      File: bad.dat", " Illegal value in input file."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_file("bad.dat", c.content);
    // A listing left by the previous case could otherwise pass for this one.
    std::remove("refused.txt");
    // The statement runs in a child process, so the listing is connected there and read back from
    // the file by the parent. If the reader returns instead of ending the program, the child exits
    // with 0 and the case fails.
    EXPECT_EXIT(
        {
          connect_listing("refused.txt");
          testing_support::ending_as_the_program([] { peak_period_from_spectrum_file("bad.dat"); });
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_lines("refused.txt"), c.listing);
  }
}

TEST_F(sea_state_check_test, unreadable_spectrum_files_end_with_an_io_error) {
  // Each read ends as the program's entry ends it.
  const auto read = [](const char* file) {
    testing_support::ending_as_the_program([file] { peak_period_from_spectrum_file(file); });
  };
  // Files that cannot be read end with status 2, while the readable but unacceptable contents
  // above end with 1.
  EXPECT_EXIT(read("no_such_spectrum.dat"), ::testing::ExitedWithCode(2), "no_such_spectrum.dat");
  // More frequencies announced than the file holds.
  testing_support::write_file("short.dat", "n_freq\n1000000000\nn_dir\n1\nfreqs\n0.1 0.2\n");
  // The count announces 1e9 values and two follow. A list of doubles sized from the count alone
  // would take 8 GB before the end of the file was noticed.
  EXPECT_EXIT(read("short.dat"), ::testing::ExitedWithCode(2), "short.dat");
  testing_support::write_file("word.dat", "n_freq\n2\nn_dir\n1\nfreqs\n0.1 abc\n");
  EXPECT_EXIT(read("word.dat"), ::testing::ExitedWithCode(2), "word.dat");
  // A density that is not a finite number.
  testing_support::write_file("nan.dat", "n_freq\n2\nn_dir\n1\nfreqs\n0.1 0.2\ndirs\n0.0\nspectrum\n1.0\nnan\n");
  // The usual C and C++ number parsers accept "nan", so a successful conversion is not enough to
  // accept a density.
  EXPECT_EXIT(read("nan.dat"), ::testing::ExitedWithCode(2), "nan.dat");
}

TEST_F(sea_state_check_test, date_stamp_layout) {
  const std::string stamp = date_stamp().str();
  // The whole string must match, so stray padding fails too. Only the layout is tested: the
  // pattern lets through a day of 39 or an hour of 29, and seconds of 60 for a leap second.
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-(0[1-9]|1[0-2])-[0-3]\d [0-2]\d:[0-5]\d:[0-6]\d)"))) << stamp;
}

}  // namespace
