// The influx wavemaker: reading and checking the elevation series, the
// taper and peak frequency, the source series against the exact amplitude
// of a monochromatic record and against a linear channel that it drives,
// the zones placed on the grid and their profiles, and every stop.

#include "hosm/influx.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "numerics/complex.hpp"
#include "testing/run_error_checks.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/interpolation.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::io_stop;
using testing_support::report_of;

using vec = std::vector<double>;
constexpr double pi = 3.141592653589793;

// Gravity of the grids (the input key's default).
constexpr double gravity_of_grids = 9.8100004196167;
double gravity() { return gravity_of_grids; }

// k with omega^2 = g k tanh(k h) to rounding, by bisection (h <= 0: deep).
double exact_k(double omega, double h, double g = gravity()) {
  if (h <= 0.0) return omega * omega / g;
  double lo = 0.0, hi = omega * omega / g + omega / std::sqrt(g * h) + 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (g * mid * std::tanh(mid * h) < omega * omega ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Group velocity of linear waves.
double exact_cg(double omega, double h, double g = gravity()) {
  const double k = exact_k(omega, h, g);
  if (h <= 0.0) return 0.5 * omega / k;
  return 0.5 * omega / k * (1.0 + 2.0 * k * h / std::sinh(2.0 * k * h));
}

// A one-dimensional grid of nx points over lx metres.
grid line_grid(std::int64_t nx, double lx, double h = -1.0, double g = gravity()) {
  return grid(nx, 1, static_cast<double>(nx) * pi / lx, 0.0, 1, 1, g, h);
}

struct series {
  vec t, eta;
};

// a cos(omega t) sampled every dt from t0, n samples.
series monochromatic(double a, double omega, double dt, std::int64_t n, double t0 = 0.0) {
  series s;
  for (std::int64_t i = 0; i < n; ++i) {
    const double t = t0 + static_cast<double>(i) * dt;
    s.t.push_back(t);
    s.eta.push_back(a * std::cos(omega * t));
  }
  return s;
}

std::string pair_line(double a, double b) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.17g %.17g", a, b);
  return buf;
}

void write_series(const series& s, const std::string& name = "influx.dat") {
  std::string text = "# time (s)  elevation (m)\n";
  for (std::size_t i = 0; i < s.t.size(); ++i) text += pair_line(s.t[i], s.eta[i]) + "\n";
  testing_support::write_file(name, text);
}

class Influx : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.file = "influx.dat";
    settings_.tmax = 50.0;
  }
  influx_settings settings_;
  testing_support::work_dir dir_;
};

// A record of a cos(omega t) holding a whole number of periods: 60 periods of
// 2 s, 40 samples a period.
constexpr double amp = 0.01, period = 2.0, omega0 = 2.0 * pi / period, dt0 = 0.05;
constexpr std::int64_t samples = 2400;

// The series is read in file order with its step, freed of its mean and
// tapered: w = 0 at the first sample, ones between the two five-period
// ramps. Its peak is the record's own spectral line.
TEST_F(Influx, MonochromaticRecordKeepsItsFrequencyAndAmplitude) {
  series s = monochromatic(amp, omega0, dt0, samples);
  for (double& e : s.eta) e += 0.3;  // a mean level that the set-up removes
  write_series(s);
  const influx f(line_grid(64, 64.0), settings_);

  EXPECT_EQ(f.n_time, samples);
  EXPECT_EQ(f.n_freq, samples / 2 + 1);
  EXPECT_DOUBLE_EQ(f.dt, dt0);
  EXPECT_EQ(f.time, s.t);
  EXPECT_DOUBLE_EQ(f.domega, 2.0 * pi / (dt0 * samples));
  EXPECT_DOUBLE_EQ(f.omega_peak, omega0);  // line 60 of the spectrum
  EXPECT_EQ(f.elevation.front(), 0.0);
  // Between the ramps (five periods = 200 samples at each end) the series is
  // the record without its mean.
  for (std::int64_t i = 200; i <= samples - 200; ++i)
    ASSERT_NEAR(f.elevation[std::size_t(i)], amp * std::cos(omega0 * s.t[std::size_t(i)]), 1e-14) << i;
  // The ramps: never above the record, mirrored about the first sample
  // (the record holds whole periods, so it is mirrored too).
  for (std::size_t i = 1; i < 200; ++i) {
    ASSERT_LE(std::abs(f.elevation[i]), amp * std::abs(std::cos(omega0 * s.t[i])) + 1e-14) << i;
    ASSERT_NEAR(f.elevation[samples - i], f.elevation[i], 1e-15) << i;
  }
  EXPECT_LT(std::abs(f.elevation[1]), 1e-4 * amp);
}

// Away from the taper, the source of a monochromatic record is a cg cos(omega
// t) / dx, with the group velocity of the depth handed in and the grid's
// gravity; h <= 0 is deep water.
TEST_F(Influx, SourceSeriesOfMonochromaticRecordIsAmplitudeTimesGroupVelocity) {
  write_series(monochromatic(amp, omega0, dt0, samples));
  for (const double gravity_of_grid : {gravity(), 1.62}) {
    const grid g = line_grid(64, 32.0, -1.0, gravity_of_grid);  // dx = 0.5
    const influx f(g, settings_);
    for (const double h : {-1.0, 0.0, 0.5, 2.0, 20.0}) {
      const vec q = f.source_series(h);
      ASSERT_EQ(std::int64_t(q.size()), f.n_time);
      const double cg = exact_cg(omega0, h, gravity_of_grid);
      double worst = 0.0;
      for (std::int64_t i = 600; i <= samples - 600; ++i) {
        const double expected = amp * cg * std::cos(omega0 * f.time[std::size_t(i)]) / g.dx;
        worst = std::max(worst, std::abs(q[std::size_t(i)] - expected));
      }
      // The taper spreads the line over its neighbours, whose group
      // velocities differ (most in deep water, cg ~ 1/omega); ten periods
      // away from it the source is the line's own.
      EXPECT_LT(worst, 2e-4 * amp * cg / g.dx) << "h = " << h << ", g = " << gravity_of_grid;
    }
    EXPECT_EQ(f.source_series(-1.0), f.source_series(0.0));
  }
}

// The mean line of the tapered series is a steady source; over finite depth
// it moves at the long-wave speed sqrt(g h), over infinite depth not at all.
// Like every line it rises from zero over the first peak period and falls
// back over the last.
TEST_F(Influx, MeanLineMovesAtTheLongWaveSpeed) {
  series s = monochromatic(amp, omega0, dt0, samples);
  for (std::size_t i = 0; i < s.t.size(); ++i) s.eta[i] += 0.3 * amp * std::cos(1.37 * omega0 * s.t[i] + 0.4);
  write_series(s);
  const grid g = line_grid(64, 32.0);
  influx f(g, settings_);
  const complex mean_line = f.spectrum[0];
  ASSERT_GT(std::abs(mean_line.real()), 1e-9 * amp);
  std::fill(f.spectrum.begin(), f.spectrum.end(), 0.0);
  f.spectrum[0] = mean_line;
  const vec w = influx::cos_window(f.n_time, 40);  // one period of the record
  for (const double h : {0.5, 20.0}) {
    const vec q = f.source_series(h);
    for (std::size_t i = 0; i < q.size(); ++i)
      ASSERT_NEAR(q[i], mean_line.real() * std::sqrt(h * gravity()) / g.dx * w[i], 1e-15) << h << " " << i;
  }
  EXPECT_EQ(f.source_series(-1.0), vec(std::size_t(f.n_time), 0.0));
}

// In deep water the group velocity g / (2 omega) lifts the leakage of the
// taper at the lowest lines into a slowly varying part of the source, which
// does not vanish where the tapered elevation does. The source still starts
// from zero and rises over the first peak period (and falls over the last):
// a source that starts at a finite value switches a point source on at once
// in calm water, which radiates at every wavenumber of the grid.
TEST_F(Influx, SourceRisesFromZeroOverThePeakPeriod) {
  const grid g = line_grid(64, 32.0);
  for (const std::int64_t n : {samples, samples - 10, samples + 17}) {
    write_series(monochromatic(amp, omega0, dt0, n));
    const influx f(g, settings_);
    for (const double h : {-1.0, 0.5}) {
      const vec q = f.source_series(h);
      const vec w = influx::cos_window(n, 40);  // one period of the record
      const double top = amp * exact_cg(omega0, h) / g.dx;
      EXPECT_EQ(q.front(), 0.0) << n << " " << h;
      // Over that period the tapered elevation stays below a tenth of the
      // record and the slowly varying part is smaller still.
      for (std::size_t i = 0; i < 40; ++i) {
        ASSERT_LE(std::abs(q[i]), 0.2 * w[i] * top) << n << " " << h << " " << i;
        ASSERT_LE(std::abs(q[std::size_t(n) - 1 - i]), 0.2 * w[std::size_t(n) - 1 - i] * top + 1e-12 * top)
            << n << " " << h << " " << i;
      }
    }
  }
}

// A linear channel driven as the HOSM right-hand side drives it,
//   eta_t = |k| tanh(|k| h) psi - d eta + 2 q(t) s,   psi_t = -g eta - d psi,
// with the damping profile d, the indicator s and the source q interpolated
// in time: the waves that leave the influx point in both directions have the
// amplitude and the frequency of the record.
struct channel_case {
  const char* name;
  double h;
};

class InfluxChannel : public Influx, public ::testing::WithParamInterface<channel_case> {};

TEST_P(InfluxChannel, RadiatesTheRecordedWaveBothWays) {
  const double h = GetParam().h;
  write_series(monochromatic(amp, omega0, dt0, samples));
  const grid g = line_grid(256, 128.0, h);  // dx = 0.5 m, about 8 to 12 points a wavelength
  const influx f(g, settings_);
  fft_layer layer(g.nx, 1, g.nx, 1);

  const vec d = f.damping_profile(), s = f.influx_indicator(), q = f.source_series(h);
  const vec tanh_kh = g.get_tanh_kh(), k = g.get_k();
  const std::size_t n = std::size_t(g.nx);
  const auto rhs = [&](double t, const vec& eta, const vec& psi, vec& eta_t, vec& psi_t) {
    std::vector<complex> p = layer.forward(psi);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] *= k[i] * tanh_kh[i];
    const vec w = layer.backward(p);
    const double source = interp1(f.time, q, vec{t})[0];
    for (std::size_t i = 0; i < n; ++i) {
      eta_t[i] = w[i] - d[i] * eta[i] + 2.0 * source * s[i];
      psi_t[i] = -gravity() * eta[i] - d[i] * psi[i];
    }
  };

  const std::size_t upstream = std::size_t(f.i_influx) - 48, downstream = std::size_t(f.i_influx) + 48;  // 24 m away
  vec eta(n, 0.0), psi(n, 0.0);
  std::vector<vec> e(4, vec(n)), p(4, vec(n));
  vec times, up, down;
  const double step = 0.05;
  for (int it = 0; it < 1200; ++it) {  // to t = 60 s
    const double t = it * step;
    vec ea(n), pa(n);
    rhs(t, eta, psi, e[0], p[0]);
    for (std::size_t i = 0; i < n; ++i) ea[i] = eta[i] + 0.5 * step * e[0][i], pa[i] = psi[i] + 0.5 * step * p[0][i];
    rhs(t + 0.5 * step, ea, pa, e[1], p[1]);
    for (std::size_t i = 0; i < n; ++i) ea[i] = eta[i] + 0.5 * step * e[1][i], pa[i] = psi[i] + 0.5 * step * p[1][i];
    rhs(t + 0.5 * step, ea, pa, e[2], p[2]);
    for (std::size_t i = 0; i < n; ++i) ea[i] = eta[i] + step * e[2][i], pa[i] = psi[i] + step * p[2][i];
    rhs(t + step, ea, pa, e[3], p[3]);
    for (std::size_t i = 0; i < n; ++i) {
      eta[i] += step / 6.0 * (e[0][i] + 2.0 * e[1][i] + 2.0 * e[2][i] + e[3][i]);
      psi[i] += step / 6.0 * (p[0][i] + 2.0 * p[1][i] + 2.0 * p[2][i] + p[3][i]);
    }
    if (t + step >= 40.0 - 1e-9) {  // the front has passed both probes by then
      times.push_back(t + step);
      up.push_back(eta[upstream]);
      down.push_back(eta[downstream]);
    }
  }

  // Least-squares fit of A cos(omega t) + B sin(omega t) + C at the record's
  // frequency; a small residual shows that nothing else is there.
  for (const vec* probe : {&up, &down}) {
    double m[3][3] = {}, r[3] = {};
    for (std::size_t j = 0; j < times.size(); ++j) {
      const double b[3] = {std::cos(omega0 * times[j]), std::sin(omega0 * times[j]), 1.0};
      for (int a = 0; a < 3; ++a) {
        r[a] += b[a] * (*probe)[j];
        for (int c = 0; c < 3; ++c) m[a][c] += b[a] * b[c];
      }
    }
    const auto det = [](double x[3][3]) {
      return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) - x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
             x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
    };
    double coef[3];
    for (int a = 0; a < 3; ++a) {
      double x[3][3];
      for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) x[i][c] = c == a ? r[i] : m[i][c];
      coef[a] = det(x) / det(m);
    }
    double residual = 0.0;
    for (std::size_t j = 0; j < times.size(); ++j) {
      const double fit = coef[0] * std::cos(omega0 * times[j]) + coef[1] * std::sin(omega0 * times[j]) + coef[2];
      residual += ((*probe)[j] - fit) * ((*probe)[j] - fit);
    }
    residual = std::sqrt(residual / double(times.size()));
    // Reflections from the damping zones and the linear interpolation of the
    // source in time (about (omega dt)^2 / 8 = 0.3 %) stay within 1 %; a
    // source built with the phase speed would double the amplitude in deep
    // water.
    EXPECT_NEAR(std::hypot(coef[0], coef[1]), amp, 0.01 * amp) << (probe == &up ? "upstream" : "downstream");
    EXPECT_LT(residual, 0.02 * amp);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, InfluxChannel,
                         ::testing::Values(channel_case{"deep", -1.0}, channel_case{"intermediate", 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Comment lines, blank lines and trailing comments are not samples.
TEST_F(Influx, CommentsAndBlankLinesAreNotSamples) {
  const series s = monochromatic(amp, omega0, dt0, samples);
  std::string text = "! recorded at the wave flume\n\n   # gauge 3\n";
  for (std::size_t i = 0; i < s.t.size(); ++i) {
    text += pair_line(s.t[i], s.eta[i]) + (i % 7 == 0 ? "  ! sample\n" : "\n");
    if (i % 500 == 0) text += "# a new block ! of samples\n\n";
  }
  testing_support::write_file("influx.dat", text + "\n\n");
  const influx f(line_grid(64, 64.0), settings_);
  EXPECT_EQ(f.n_time, samples);
  EXPECT_EQ(f.time, s.t);
}

// The influx point and the two lengths are snapped to the nearest grid
// coordinate; key values not above 0 select 0.5 lx and 0.125 lx. The console
// reports the snapped values.
struct placement_case {
  double pos, damping, nladjust;      // input keys
  double x_influx, damping_length, nladjust_length;  // snapped, on a grid of dx = 1.25 m
};

class InfluxPlacement : public Influx, public ::testing::WithParamInterface<placement_case> {};

TEST_P(InfluxPlacement, SnapsToGridCoordinates) {
  const placement_case c = GetParam();
  settings_.position = c.pos;
  settings_.damping_length = c.damping;
  settings_.nladjust_length = c.nladjust;
  write_series(monochromatic(amp, omega0, dt0, samples));
  ::testing::internal::CaptureStdout();
  const influx f(line_grid(64, 80.0), settings_);  // x = 1.25 i
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(f.x_influx, c.x_influx);
  EXPECT_DOUBLE_EQ(f.damping_length, c.damping_length);
  EXPECT_DOUBLE_EQ(f.nladjust_length, c.nladjust_length);
  EXPECT_DOUBLE_EQ(f.x[std::size_t(f.i_influx)], f.x_influx);
  EXPECT_DOUBLE_EQ(double(f.i_damping) * 1.25, f.damping_length);
  EXPECT_DOUBLE_EQ(double(f.i_nladjust) * 1.25, f.nladjust_length);
  const std::string expected = " Influx position is adjusted to x =  " + io::format_free_real(c.x_influx) +
                               "based on original grid.\n Damping length is adjusted to  " +
                               io::format_free_real(c.damping_length) +
                               "based on original grid.\n Nonlinear adjustment length is adjusted to  " +
                               io::format_free_real(c.nladjust_length) + "based on original grid.\n";
  EXPECT_EQ(console, expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, InfluxPlacement,
                         ::testing::Values(placement_case{-1.0, -1.0, -1.0, 40.0, 10.0, 10.0},
                                           placement_case{0.0, 0.0, 0.0, 40.0, 10.0, 10.0},
                                           placement_case{30.7, 14.3, 3.2, 31.25, 13.75, 3.75},
                                           // halfway between two points: the first one
                                           placement_case{30.625, 14.375, 0.625, 30.0, 13.75, 0.0}));

// TMAX equal to the last sample time is accepted; so is a backward run that
// the series covers.
TEST_F(Influx, SeriesCoveringTheSimulationIsAccepted) {
  write_series(monochromatic(amp, omega0, dt0, samples));
  settings_.tmax = double(samples - 1) * dt0;
  EXPECT_EQ(influx(line_grid(64, 64.0), settings_).n_time, samples);
  write_series(monochromatic(amp, omega0, dt0, samples, -60.0));
  settings_.tmax = -60.0;
  EXPECT_EQ(influx(line_grid(64, 64.0), settings_).n_time, samples);
}

// One step off by more than 1e-5 s resamples the whole series to the mean
// step, with the elevation interpolated linearly; a smaller jitter keeps the
// times as they are.
TEST_F(Influx, UnevenStepResamplesTheWholeSeries) {
  series s = monochromatic(amp, omega0, dt0, samples);
  const series even = s;
  s.t[1000] += 8e-6;  // within the tolerance
  write_series(s);
  ::testing::internal::CaptureStdout();
  const influx kept(line_grid(64, 64.0), settings_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Interpolating"), std::string::npos);
  EXPECT_EQ(kept.time, s.t);
  EXPECT_DOUBLE_EQ(kept.dt, dt0);

  s = even;
  for (std::size_t i = 1001; i < s.t.size(); ++i) s.t[i] += 2e-4;  // one long step
  for (std::size_t i = 0; i < s.t.size(); ++i) s.eta[i] = amp * std::cos(omega0 * s.t[i]);
  write_series(s);
  ::testing::internal::CaptureStdout();
  const influx resampled(line_grid(64, 64.0), settings_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find(
                " Influxing time series does not have constant timestep. Interpolating to obtain equally spaced series.\n"),
            0u);
  const double step = (s.t.back() - s.t.front()) / double(samples - 1);
  EXPECT_DOUBLE_EQ(resampled.dt, step);
  ASSERT_EQ(resampled.n_time, samples);
  const vec middle(resampled.time.begin() + 200, resampled.time.end() - 200);
  const vec expected = interp1(s.t, s.eta, middle);
  for (std::size_t i = 0; i < resampled.time.size(); ++i) {
    ASSERT_DOUBLE_EQ(resampled.time[i], s.t.front() + double(i) * step) << i;
    if (i > 0 && i + 1 < resampled.time.size()) {
      ASSERT_NE(resampled.time[i], s.t[i]) << "every time moves, not only those after the long step: " << i;
    }
  }
  // Between the ramps the series is the interpolated record less its mean.
  for (std::size_t i = 0; i < middle.size(); ++i)
    ASSERT_NEAR(resampled.elevation[200 + i] - resampled.elevation[200], expected[i] - expected[0], 1e-15) << i;
}

// The nonlinear ramp is 0 at the influx point, 1 beyond the adjustment
// length and rises smoothly and symmetrically between; the damping profile
// is about 1 at the periodic end, falls over the damping length on both sides
// and is 0 inside; the indicator marks the influx point alone.
TEST_F(Influx, ProfilesAreBoundedContinuousAndSymmetric) {
  settings_.position = 150.0;
  settings_.damping_length = 40.0;
  settings_.nladjust_length = 20.0;
  write_series(monochromatic(amp, omega0, dt0, samples));
  const influx f(line_grid(256, 256.0), settings_);  // dx = 1 m
  const std::size_t n = 256, c = 150, m = 41;  // m: points of the damping rise, x = 0..40
  ASSERT_EQ(std::size_t(f.i_influx), c);
  ASSERT_EQ(std::size_t(f.i_damping) + 1, m);

  const vec s = f.influx_indicator();
  ASSERT_EQ(s.size(), n);
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(s[i], i == c ? 1.0 : 0.0) << i;

  const vec r = f.nonlinear_ramp();
  ASSERT_EQ(r.size(), n);
  EXPECT_EQ(r[c], 0.0);
  const double L = f.nladjust_length;
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_GE(r[i], 0.0) << i;
    ASSERT_LE(r[i], 1.0) << i;
    const double distance = std::abs(double(i) - double(c));
    if (distance > L + 1.0) {
      ASSERT_EQ(r[i], 1.0) << i;
    }
    if (i + 1 < n) {
      ASSERT_LE(std::abs(r[i + 1] - r[i]), 5.0 / L + 1e-12) << "steepest slope 5/L: " << i;
    }
  }
  for (std::size_t d = 1; d <= 21; ++d) {
    ASSERT_NEAR(r[c - d], r[c + d], 1e-12) << d;
    ASSERT_GE(r[c + d], r[c + d - 1]) << d;
  }
  EXPECT_LT(r[c + 1], 1e-3);
  EXPECT_NEAR(r[c + 10], 0.5, 1e-12);  // the middle of the rise, L/2 from the influx point
  EXPECT_GT(r[c + 21], 1.0 - 1e-4);

  const vec d = f.damping_profile();
  ASSERT_EQ(d.size(), n);
  EXPECT_GT(d[0], 1.0 - 1e-4);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_GE(d[i], 0.0) << i;
    ASSERT_LE(d[i], 1.0) << i;
    if (i >= m && i <= n - m) {
      ASSERT_EQ(d[i], 0.0) << i;
    }
    if (i + 1 < n) {
      ASSERT_LE(std::abs(d[i + 1] - d[i]), 5.0 / double(m - 1) + 1e-12) << i;
    }
  }
  for (std::size_t i = 1; i < m; ++i) {
    ASSERT_EQ(d[n - i], d[i]) << "mirrored about the periodic end: " << i;
    ASSERT_LE(d[i], d[i - 1]) << i;
  }
  EXPECT_NEAR(d[20], 0.5, 1e-12);  // the middle of the fall, half the damping length in
  EXPECT_LT(d[40], 1e-4);
}

// The right-hand side weights the nonlinear terms on the extended grid, with
// the ramp at its points: for padding factors 1.5, 2 and 2.5 the ramp there
// agrees with the grid's ramp at the points both grids share (the influx
// point included), lies between the grid's values at the points it falls
// between, and is 1 outside the adjustment zone.
TEST_F(Influx, RampOnTheExtendedGridFollowsTheGridRamp) {
  settings_.position = 150.0;
  settings_.nladjust_length = 20.0;
  write_series(monochromatic(amp, omega0, dt0, samples));
  const grid sim = line_grid(256, 256.0);  // dx = 1 m
  const influx f(sim, settings_);
  const vec r = f.nonlinear_ramp();
  for (const std::int64_t fx : {2, 3, 4}) {
    const grid ext(256, 1, sim.kxmax, 0.0, fx, 1, gravity(), -1.0);
    ASSERT_EQ(ext.nx, 256 * (fx + 1) / 2);
    const vec re = f.nonlinear_ramp(ext);
    ASSERT_EQ(std::int64_t(re.size()), ext.nx);
    for (std::int64_t i = 0; i < ext.nx; ++i) {
      const double x = double(i) * 256.0 / double(ext.nx);  // in grid spacings
      // The grid points either side (the last one's right neighbour is point 0).
      const std::size_t below = std::size_t(std::floor(x + 1e-9)), above = std::size_t(std::ceil(x - 1e-9)) % 256;
      const double v = re[std::size_t(i)];
      if (below == above) {
        ASSERT_EQ(v, r[below]) << "shared point " << x << ", factor " << fx;
      } else {
        ASSERT_GE(v, std::min(r[below], r[above]) - 1e-15) << x << ", factor " << fx;
        ASSERT_LE(v, std::max(r[below], r[above]) + 1e-15) << x << ", factor " << fx;
      }
      if (std::abs(x - 150.0) > 21.0) {
        ASSERT_EQ(v, 1.0) << x << ", factor " << fx;
      }
    }
  }
  EXPECT_EQ(f.nonlinear_ramp(sim), r);
}

// The two windows: a raised cosine or a tanh rise of m points from point 0,
// mirrored about point 0 in the periodic sense; m <= 0 leaves ones, and
// neither window leaves its n values.
TEST(InfluxWindows, RisesMirroredAboutTheFirstPoint) {
  EXPECT_EQ(influx::cos_window(5, 0), vec(5, 1.0));
  EXPECT_EQ(influx::tanh_window(5, -2), vec(5, 1.0));

  const vec c = influx::cos_window(10, 4);
  const vec rise = {0.0, 0.5 * (1.0 - std::cos(pi / 4.0)), 0.5, 0.5 * (1.0 + std::cos(pi / 4.0))};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(c[i], rise[i], 1e-15) << i;
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(c[10 - i], c[i]) << i;
  for (std::size_t i = 4; i <= 6; ++i) EXPECT_EQ(c[i], 1.0) << i;

  const vec t = influx::tanh_window(10, 3);
  EXPECT_NEAR(t[0], 0.5 * (std::tanh(-5.0) + 1.0), 1e-15);
  EXPECT_NEAR(t[1], 0.5, 1e-15);
  EXPECT_NEAR(t[2], 0.5 * (std::tanh(5.0) + 1.0), 1e-15);
  EXPECT_EQ(t[9], t[1]);
  EXPECT_EQ(t[8], t[2]);

  // A one-point tanh rise (a damping length that snaps to x = 0): 0 at the
  // end point, no 0/0.
  const vec one = influx::tanh_window(6, 1);
  EXPECT_EQ(one, (vec{0.0, 1.0, 1.0, 1.0, 1.0, 1.0}));
  // Longer than the window: only the n values are written.
  const vec over = influx::cos_window(3, 7);
  ASSERT_EQ(over.size(), 3u);
  for (double v : over) EXPECT_TRUE(std::isfinite(v) && v >= 0.0 && v <= 1.0);
}

// The wavenumber satisfies the dispersion relation to the tolerance of the
// iteration (it returns the iterate before the last correction, within 1e-6
// of the root), from shallow to deep water; h <= 0 is deep water exactly.
TEST(InfluxWavenumber, SatisfiesDispersionRelation) {
  const double g = gravity();
  for (const double omega : {0.05, 0.6, 3.0, 20.0})
    for (const double h : {0.01, 1.0, 30.0, 4000.0}) {
      const double k = influx::omega_to_k(omega, h, g);
      EXPECT_NEAR(g * k * std::tanh(k * h) / (omega * omega), 1.0, 2e-6) << omega << " " << h;
      EXPECT_NEAR(k / exact_k(omega, h), 1.0, 1e-6) << omega << " " << h;
    }
  EXPECT_EQ(influx::omega_to_k(2.0, -1.0, g), 4.0 / g);
  EXPECT_EQ(influx::omega_to_k(2.0, 0.0, g), 4.0 / g);
  EXPECT_EQ(influx::omega_to_k(0.0, 5.0, g), 0.0);
  EXPECT_EQ(influx::omega_to_k(-2.0, 5.0, g), influx::omega_to_k(2.0, 5.0, g));
  // Shallow limit: k -> omega / sqrt(g h).
  EXPECT_NEAR(influx::omega_to_k(0.01, 0.5, g) * std::sqrt(g * 0.5) / 0.01, 1.0, 1e-5);
}

// The check of a series read from its file, without the file: each fault of
// the samples and of their times against the run, in the order the check
// looks, and series that will do. Line numbers are the file's.
TEST(InfluxSeriesFaults, TellTheFirstFaultOrNone) {
  const auto pairs = [](vec t, std::vector<std::int64_t> line) {
    data_pairs p;
    p.first = std::move(t);
    p.second.assign(p.first.size(), 0.01);
    p.line = std::move(line);
    return p;
  };
  const auto lines = [](std::initializer_list<std::string> texts) {
    std::vector<message_line> r;
    for (const std::string& t : texts) r.push_back(listing_record(t));
    return r;
  };
  const std::string within = " Simulation time must lie within the times of the influxing file.";
  const struct {
    const char* name;
    data_pairs series;
    double tmax;
    std::vector<message_line> faults;
  } cases[] = {
      {"no sample", pairs({}, {}), 10.0,
       lines({" The influxing file gauge.dat holds 0 data lines; the time series needs at least two."})},
      {"one sample", pairs({0.0}, {4}), 0.0,
       lines({" The influxing file gauge.dat holds 1 data lines; the time series needs at least two."})},
      {"a time repeated", pairs({0.0, 0.5, 0.5, 1.0}, {2, 3, 7, 8}), 1.0,
       lines({" Times in the influxing file gauge.dat must increase: line 7 has t = 0.5 after t = 0.5."})},
      {"a time going back", pairs({0.0, 0.5, 1.0, 0.75}, {1, 2, 3, 4}), 0.5,
       lines({" Times in the influxing file gauge.dat must increase: line 4 has t = 0.75 after t = 1.0."})},
      // Rising times come first: a run too long for a series that goes back.
      {"going back and too short", pairs({0.0, 2.0, 1.0}, {1, 2, 3}), 9.0,
       lines({" Times in the influxing file gauge.dat must increase: line 3 has t = 1.0 after t = 2.0."})},
      {"a run longer than the series", pairs({0.0, 0.5, 1.0}, {1, 2, 3}), 1.5,
       lines({" tmax = 1.5", " maximum time ingauge.dat is 1.0",
              " Simulation time 'tmax' must be equal or smaller than the maximum time in influxing file."})},
      {"a series that starts late", pairs({0.25, 0.5, 1.0}, {1, 2, 3}), 1.0,
       lines({" The influxing file gauge.dat covers t = 0.25 to 1.0 but the simulation runs from t = 0.0 to 1.0.",
              within})},
      {"a backward run before the series", pairs({-1.0, 0.0, 1.0}, {1, 2, 3}), -2.0,
       lines({" The influxing file gauge.dat covers t = -1.0 to 1.0 but the simulation runs from t = -2.0 to 0.0.",
              within})},
      {"a backward run on a series after 0", pairs({0.0, 0.5, 1.0}, {1, 2, 3}), -0.5,
       lines({" The influxing file gauge.dat covers t = 0.0 to 1.0 but the simulation runs from t = -0.5 to 0.0.",
              within})},
      {"two samples from 0 to tmax", pairs({0.0, 3.0}, {5, 9}), 3.0, {}},
      {"a longer series", pairs({-0.5, 0.0, 0.5, 1.0, 1.5}, {1, 2, 3, 4, 5}), 1.0, {}},
      {"a backward run within", pairs({-2.0, -1.0, 0.0}, {1, 2, 3}), -2.0, {}},
      {"a run of no time", pairs({0.0, 1.0}, {1, 2}), 0.0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(influx_series_faults(c.series, "gauge.dat", c.tmax), c.faults) << c.name;
}

// Every fault of the file or of the settings stops the run with lines that
// say what is wrong; unreadable content is an I/O error naming the file and
// the line.
TEST_F(Influx, StopsOnFilesItCannotUse) {
  const auto write = [](const std::string& text) { testing_support::write_file("influx.dat", text); };
  const auto build = [&] { influx f(line_grid(64, 64.0), settings_); };
  const series good = monochromatic(amp, omega0, dt0, samples);

  const auto num = [](double v) { return io::format_free_real(v); };
  settings_.tmax = 120.0;
  write_series(good);
  EXPECT_ERROR_STOP(build(), " tmax = 120.0", " maximum time ininflux.dat is " + num(good.t.back()),
                    " Simulation time 'tmax' must be equal or smaller than the maximum time in influxing file.");
  settings_.tmax = 50.0;

  write("# nothing but\n\n! comments\n0.0 0.1\n");
  EXPECT_ERROR_STOP(build(), " The influxing file influx.dat holds 1 data lines; the time series needs at least two.");

  series back = good;
  back.t[700] = back.t[699];
  write_series(back);
  EXPECT_ERROR_STOP(build(), " Times in the influxing file influx.dat must increase: line 702 has t = " +
                                 num(back.t[699]) + " after t = " + num(back.t[699]) + ".");
  std::reverse(back.t.begin(), back.t.end());  // evenly spaced, but backwards
  write_series(back);
  EXPECT_ERROR_STOP(build(), " Times in the influxing file influx.dat must increase: line 3 has t = " + num(back.t[1]) +
                                 " after t = " + num(back.t[0]) + ".");

  const series late = monochromatic(amp, omega0, dt0, samples, 0.5);
  write_series(late);
  EXPECT_ERROR_STOP(build(),
                    " The influxing file influx.dat covers t = 0.5 to " + num(late.t.back()) +
                        " but the simulation runs from t = 0.0 to 50.0.",
                    " Simulation time must lie within the times of the influxing file.");

  series flat = good;
  std::fill(flat.eta.begin(), flat.eta.end(), 0.25);
  write_series(flat);
  EXPECT_ERROR_STOP(build(),
                    " The elevation in the influxing file influx.dat does not vary, so the series has no peak frequency.");
  // Elevations near the largest double overflow the mean and the transform;
  // that is no constant series.
  series huge = good;
  for (double& e : huge.eta) e = e / amp * 1.7e308;
  write_series(huge);
  EXPECT_ERROR_STOP(build(), " The elevation in the influxing file influx.dat is too large to transform.");

  write_series(monochromatic(amp, 2.0 * pi / 20.0, dt0, 1100));  // 55 s of a 20 s wave
  const testing_support::error_report short_series = report_of(build);
  EXPECT_EQ(short_series.status, 1);
  ASSERT_EQ(short_series.lines.size(), 1u);
  EXPECT_EQ(short_series.lines[0].to, message_line::destination::listing);
  EXPECT_EQ(short_series.lines[0].text.rfind(" The influxing time series in influx.dat lasts " + num(1100 * dt0) +
                                                 " s, less than the five peak periods of",
                                             0),
            0u)
      << short_series.lines[0].text;

  settings_.position = 5.0;  // ramp of 8 m + 1 point on each side
  write_series(good);
  EXPECT_ERROR_STOP(build(),
                    " The nonlinear adjustment zone of length 8.0 around the influx point at x = 5.0 reaches beyond "
                    "the domain of length 64.0.",
                    " Check 'influx_pos' and 'nladjust_length' in input file.");
  settings_.position = 55.0;
  EXPECT_ERROR_STOP(build(),
                    " The nonlinear adjustment zone of length 8.0 around the influx point at x = 55.0 reaches beyond "
                    "the domain of length 64.0.",
                    " Check 'influx_pos' and 'nladjust_length' in input file.");
  settings_.position = 54.0;
  EXPECT_EQ(influx(line_grid(64, 64.0), settings_).i_influx, 54);  // exactly 9 points to spare
}

TEST_F(Influx, UnreadableLinesAreInputErrors) {
  const auto build = [&] { influx f(line_grid(64, 64.0), settings_); };
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"0.1 nan", "line 3: \"nan\" is not a finite number"},
      {"0.1 1e999", "line 3: \"1e999\" is not a finite number"},
      {"0.1", "line 3: a data line needs two numbers, this one holds one"},
      {"0.1 ; 0.2", "line 3: \";\" is not a finite number"},
      {"0x1p-3 0.2", "line 3: \"0x1p-3\" is not a finite number"},
  };
  for (const auto& c : cases) {
    testing_support::write_file("influx.dat", "0.0 0.0\n\n" + std::string(c.line) + "\n0.2 0.0\n");
    EXPECT_EQ(report_of(build), io_stop("read", "influx.dat", c.reason)) << c.line;
    // The reading closes the file it gives up on.
    EXPECT_FALSE(io::unit_of_file("influx.dat").has_value()) << c.line;
  }
  settings_.file = "missing.dat";
  EXPECT_EQ(report_of(build), io_stop("open", "missing.dat", io::system_error_text(ENOENT)));
}

}  // namespace
