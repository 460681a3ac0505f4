#include "driver/sea_state_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "driver/input_messages.hpp"
#include "frame/io.hpp"
#include "initial/wam_spectrum_file.hpp"
#include "state/config.hpp"

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr int listing = io::output_unit;

// Labels of one steepness warning. Hs, period, steepness and criterion
// labels, then the closing line.
struct steepness_labels {
  const char* hs;
  const char* period;
  const char* steepness;
  const char* criterion;
  const char* closing;
};

constexpr steepness_labels tz_low{
    "         User input Hs = ", "         User input Tz = ", "         Calculated Ss = ",
    "         Criteria   Ss = ",
    "         Program might fail due to breaking the wave steepness criteria."};
constexpr steepness_labels tz_high{
    "        User input Hs = ", "        User input Tz = ", "        Calculated Ss = ",
    "        Criteria   Ss = ",
    "        Program might fail due to breaking the wave steepness criteria."};
constexpr steepness_labels tp_low{
    "         User input Hs = ", "         User input Tp = ", "         Calculated Sp = ",
    "         Criteria   Sp = ",
    "         Program might fail due to breaking the wave steepness criteria."};
constexpr steepness_labels tp_high{
    "        User input Hs = ", "        User input Tp = ", "        Calculated Sp = ",
    "        Criteria   Sp = ",
    "         Program might fail due to breaking the wave steepness criteria."};
constexpr steepness_labels kp_low{
    "         User input Hs = ", "         User input Tp (calculated through Kp) = ",
    "         Calculated Sp = ", "         Criteria   Sp = ",
    "         Program might fail due to breaking the wave steepness criteria."};
constexpr steepness_labels kp_high{
    "        User input Hs = ", "        User input Tp (calculated through Kp) = ",
    "        Calculated Sp = ", "        Criteria   Sp = ",
    "         Program might fail due to breaking the wave steepness criteria."};

// Steepness limit for a zero-crossing period: 0.1 up to 6 s, falling
// linearly to 1/15 at 12 s.
double tz_limit(double t) {
  if (t <= 6.0) return 0.1;
  if (t < 12.0) return 0.1 - 0.005555555555555557 * (t - 6.0);
  return 0.06666666666666667;
}

// Steepness limit for a peak period: 1/15 up to 8 s, falling linearly to
// 1/25 at 15 s.
double tp_limit(double t) {
  if (t <= 8.0) return 0.06666666666666667;
  if (t < 15.0) return 0.06666666666666667 - 0.003809523809523809 * (t - 8.0);
  return 0.04;
}

void steepness_warning(double hs, double t, double limit, const steepness_labels& labels) {
  const double s = (two_pi / config().G) * hs / (t * t);
  if (!(s > limit)) return;
  io::write_free(listing, "Warning: Breaking Wave steepness criteria, ");
  io::write_free(listing, "         requiring Hs in meter and Tz/Tp as seconds : ");
  io::write_free(listing, labels.hs, hs);
  io::write_free(listing, labels.period, t);
  io::write_free(listing, labels.steepness, s);
  io::write_free(listing, labels.criterion, limit);
  io::write_free(listing, labels.closing);
}

}  // namespace

double wavenumber_from_period(double period) {
  const double g = config().G;
  const double h = config().H;
  const double k0 = (two_pi / period) * (two_pi / period) / g;
  if (h <= 0.0 || k0 * h >= 40.0) return k0;
  // k = 0 solves k tanh(k h) = 0 exactly; Newton's step would divide 0 by 0.
  if (k0 == 0.0) return 0.0;
  // Newton's method on k tanh(k h) = k0 from k = k0. Far out (very short
  // periods in very shallow water) neighbouring doubles lie further apart
  // than the tolerance, so the steps are bounded; Newton converges
  // quadratically, so the bound is never reached otherwise.
  constexpr int max_steps = 200;
  double k = k0;
  for (int step = 0; step < max_steps; ++step) {
    const double c = k * h;
    const double next = k - (k * std::tanh(c) - k0) / (std::tanh(c) + c / (std::cosh(c) * std::cosh(c)));
    const bool converged = std::abs(next - k) < 2.220446049250313e-14;
    k = next;
    if (converged || !std::isfinite(k)) break;
  }
  return k;
}

double period_from_wavenumber(double kp) {
  const double g = config().G;
  const double h = config().H;
  if (h > 0.0) return two_pi / std::sqrt(g * kp * std::tanh(kp * h));
  return two_pi / std::sqrt(g * kp);
}

void check_breaking_steepness(double hs, double tz, double tp, double kp) {
  if (tz > 0.0) steepness_warning(hs, tz, tz_limit(tz), tz < 12.0 ? tz_low : tz_high);
  if (tp > 0.0) steepness_warning(hs, tp, tp_limit(tp), tp < 15.0 ? tp_low : tp_high);
  if (kp > 0.0) {
    const double t = period_from_wavenumber(kp);
    steepness_warning(hs, t, tp_limit(t), t < 15.0 ? kp_low : kp_high);
  }
}

void check_jonswap_validity(double hs, double kp) {
  if (kp <= 0.0) return;
  const double v = period_from_wavenumber(kp) / std::sqrt(hs);
  if (!(v <= 3.6 || v >= 5.0)) return;
  input_messages::lines(listing,
                        {"Warning: Jonswap validity for Hs/Tp,", "         requiring Hs in meter and Tp as seconds: ",
                         "     The JONSWAP spectrum is expected to be a reasonable model for",
                         "     3.6 < Tp/SQRT(HS) < 5, where Tp is in seconds and Hs is in meters",
                         "     and should be used with caution outside this interval."});
  io::write_free(listing, "     Calculated Jonswap validity value is :", v);
  io::write_free(listing, "     Program might fail due to invalid wave spectrum input.");
}

spectrum_periods peak_period_from_spectrum_file(std::string_view file_name) {
  const wam_spectrum_file spectrum = read_wam_spectrum_file(file_name);
  const std::vector<double>& freqs = spectrum.freqs;
  std::vector<double> sums(spectrum.n_freq(), 0.0);
  for (std::size_t i = 0; i < sums.size(); ++i)
    for (std::size_t j = 0; j < spectrum.n_dir(); ++j) sums[i] += spectrum.values[j + spectrum.n_dir() * i];

  // Periods are 1/f: a frequency that is not positive has no period, and
  // the grid check that follows would never end for a wavenumber of 0.
  for (double f : freqs) {
    if (!(f > 0.0) || !std::isfinite(f))
      input_messages::refuse(listing, {"Error in input file:",
                                       "     Frequencies of the frequency/directional spectrum must be positive.",
                                       input_messages::with_values("     File: ", text::trim_blanks(file_name)),
                                       "Illegal value in input file."});
  }

  // First largest sum; sums that are not numbers are passed over, and the
  // first frequency stands when none is a number.
  std::size_t peak = 0;
  bool found = false;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    if (std::isnan(sums[i])) continue;
    if (!found || sums[i] > sums[peak]) {
      peak = i;
      found = true;
    }
  }
  double f_max = freqs[0];
  for (double f : freqs) f_max = std::max(f_max, f);
  return {1.0 / freqs[peak], 1.0 / f_max};
}

fixed_text<19> date_stamp() {
  const io::date_time now = io::local_date_time();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  return fixed_text<19>(std::string_view(buf));
}
