// The HOSM model over a bathymetry and with the influx wavemaker: a flat
// bed gives the constant-depth right-hand side in both formulations, the
// second formulation's operator is the local constant-depth one over flat
// stretches of the bed, an almost flat bed runs as a flat one, the first
// formulation's nonlinear terms over a shelf tend to those of the shelf's
// depth as the order of its bed condition grows, a linear wave fed in by
// the wavemaker carries the recorded amplitude and shoals over a slope as
// the energy flux demands, and the source signal between and beyond its
// samples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dispersion_reference.hpp"
#include "hosm/hosm_rhs.hpp"
#include "hosm/wave_model_hosm.hpp"
#include "hosm_fixture.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

using namespace hosm_test;

namespace {

using vec = std::vector<double>;
constexpr double pi = 3.141592653589793;

class HosmBathymetry : public ::testing::Test {
 protected:
  testing_support::work_dir dir_;
};

// The model's settings for the files the tests write: the bathymetry with
// its middle reference depth half-way between the extremes, the series with
// the influx point and the zones where the wavemaker puts them by default,
// for a run to tmax; mb terms of the first formulation's bed condition.
hosm_settings bed_and_series(int mb = 1, double tmax = 0.0) {
  hosm_settings s;
  s.mb = mb;
  s.depth = {"bathymetry.dat", 0.5};
  s.influx.file = "influx.dat";
  s.influx.tmax = tmax;
  return s;
}

std::string pair_line(double a, double b) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%.17g %.17g\n", a, b);
  return buf;
}

// A bathymetry linear between the points (x, h).
void write_bathymetry(const std::vector<std::pair<double, double>>& points) {
  std::string text = "# x (m)  depth (m)\n";
  for (const auto& [x, h] : points) text += pair_line(x, h);
  testing_support::write_file("bathymetry.dat", text);
}

// a cos(omega t) every dt from 0 to t_end.
void write_influx_series(double a, double omega, double dt, double t_end) {
  std::string text = "# time (s)  elevation (m)\n";
  for (int i = 0; i * dt <= t_end + 1e-9; ++i) text += pair_line(i * dt, a * std::cos(omega * i * dt));
  testing_support::write_file("influx.dat", text);
}

// layer: the FFT layer of g's grids, which outlives the model.
wave_model_hosm make_model(fft_layer& layer, const periodic_grid& g, int M, const vec& eta, const vec& psi,
                           bool influx, int vardepth, std::optional<double> omp,
                           const hosm_settings& settings = bed_and_series(), double relt = 1e-9) {
  return wave_model_hosm(g.sim(), g.ext(), layer, M, eta, psi, "ode113", 1e-12, relt, 0.1, 0, influx, vardepth, omp,
                         settings);
}

struct derivatives {
  vec eta_t, psi_t;
};
derivatives rhs_of(wave_model_hosm& m, const vec& eta, const vec& psi, int M) {
  derivatives d{vec(eta.size()), vec(eta.size())};
  m.rhs(0.0, eta, psi, d.eta_t, d.psi_t, M);
  return d;
}

// Least-squares fit of A cos(omega t) + B sin(omega t) + C: the amplitude
// hypot(A, B) and the rms residual.
struct harmonic_fit {
  double amplitude, residual;
};
harmonic_fit fit_harmonic(double omega, const vec& t, const vec& v) {
  double m[3][3] = {}, r[3] = {};
  for (std::size_t j = 0; j < t.size(); ++j) {
    const double b[3] = {std::cos(omega * t[j]), std::sin(omega * t[j]), 1.0};
    for (int a = 0; a < 3; ++a) {
      r[a] += b[a] * v[j];
      for (int c = 0; c < 3; ++c) m[a][c] += b[a] * b[c];
    }
  }
  const auto det = [](const double x[3][3]) {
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
  double res = 0.0;
  for (std::size_t j = 0; j < t.size(); ++j) {
    const double fit = coef[0] * std::cos(omega * t[j]) + coef[1] * std::sin(omega * t[j]) + coef[2];
    res += (v[j] - fit) * (v[j] - fit);
  }
  return {std::hypot(coef[0], coef[1]), std::sqrt(res / double(t.size()))};
}

}  // namespace

// ---------------------------------------------------------------------------
// A flat bed: both formulations give the constant-depth derivatives of a
// random sea over the bed's depth, at every order, whatever depth the grid
// was given (the bathymetry replaces it).

TEST_F(HosmBathymetry, FlatBedGivesTheConstantDepthRightHandSide) {
  periodic_grid g;
  g.nx = 64;
  g.dkx = 0.1;
  g.h = 6.0;
  const double lx = g.lx();
  sparse_field eta, psi;
  for (int i = 1; i <= 12; ++i) {
    const double k = i * g.dkx, a = 0.04 / k / std::sqrt(12.0);
    eta += sparse_field::cosine(i, 0, a, 0.7 * i);
    psi += sparse_field::sine(i, 0, a * g.omega(k) / k / g.tanh_kh(k), 0.7 * i);
  }
  write_bathymetry({{-1.0, 6.0}, {lx + 1.0, 6.0}});
  for (int M : {1, 3, 4}) {
    g.fx = std::max(M, 2);
    const vec e = eta.sample(g), p = psi.sample(g);
    fft_layer layer = g.layer();  // the depth does not change the transforms
    wave_model_hosm flat = make_model(layer, g, M, e, p, false, 0, std::nullopt);
    const derivatives ref = rhs_of(flat, e, p, M);
    periodic_grid other = g;
    other.h = 9.0;
    for (int vardepth : {1, 2}) {
      wave_model_hosm bed = make_model(layer, other, M, e, p, false, vardepth, 1.3, bed_and_series(3));
      const derivatives d = rhs_of(bed, e, p, M);
      EXPECT_LT(max_abs_diff(d.eta_t, ref.eta_t), 1e-13 * max_abs(ref.eta_t)) << "M " << M << ", vardepth " << vardepth;
      EXPECT_LT(max_abs_diff(d.psi_t, ref.psi_t), 1e-13 * max_abs(ref.psi_t)) << "M " << M << ", vardepth " << vardepth;
    }
  }
}

// ---------------------------------------------------------------------------
// Second formulation: over a stretch of the bed at the largest (smallest)
// depth the weights are (1, 0, 0) ((0, 0, 1)), so a wave packet there sees
// the constant-depth vertical velocity of that depth, at any wavenumber
// (the weights are matched at one frequency only).

TEST_F(HosmBathymetry, SecondFormulationIsTheLocalDepthOverFlatStretches) {
  periodic_grid g;
  g.nx = 512;
  g.dkx = 2.0 * pi / 400.0;
  g.fx = 2;
  const double lx = g.lx();
  const double deep = 8.0, shallow = 2.0;
  write_bathymetry({{0.0, deep}, {0.42 * lx, deep}, {0.5 * lx, shallow}, {0.92 * lx, shallow}, {lx, deep}});
  // A packet of wavelength 10 m (k h from 1.3 to 5) in the middle of each
  // stretch, 24 m wide: its tails at the slopes are far below rounding.
  const auto packet = [&](double x0) {
    vec psi(std::size_t(g.nx));
    for (int i = 0; i < g.nx; ++i) {
      const double x = i * lx / g.nx, s = (x - x0) / 12.0;
      psi[std::size_t(i)] = std::exp(-s * s) * std::cos(2.0 * pi * x / 10.0);
    }
    return psi;
  };
  const vec zero(std::size_t(g.nx), 0.0);
  fft_layer layer = g.layer();
  wave_model_hosm bed = make_model(layer, g, 1, zero, zero, false, 2, 1.2);
  struct stretch {
    double x0, h;
  };
  for (const stretch s : {stretch{0.21 * lx, deep}, stretch{0.71 * lx, shallow}}) {
    const vec psi = packet(s.x0);
    periodic_grid flat = g;
    flat.h = s.h;
    wave_model_hosm constant = make_model(layer, flat, 1, zero, zero, false, 0, std::nullopt);
    const derivatives ref = rhs_of(constant, zero, psi, 1);
    const derivatives d = rhs_of(bed, zero, psi, 1);
    // The weights hold to the wavenumber iteration's tolerance of 1e-6; a
    // pairing of one depth's weight with another's factors is 15 % off.
    EXPECT_LT(max_abs_diff(d.eta_t, ref.eta_t), 1e-5 * max_abs(ref.eta_t)) << "depth " << s.h;
  }
}

// ---------------------------------------------------------------------------
// Second formulation over an almost flat bed: 10 m with one dip between
// x = 700 and 720 m, a regular 6 s wave of 0.1 m fed in at x = 512 m, order
// 1 on 1024 points, the program's tolerances, 100 s. Down to a dip of 1e-4 m
// the waves cannot tell the bed from a flat one (tanh(k h) changes by 4e-6
// at most), and the run must give the constant-depth waves to the size of
// the dip's effect, dip/h of the amplitude at most. Weights matched to such
// a dip were once up to 4e8 (a dip of 1e-6 m gave 0.37 m waves at 100 s,
// and one of 1e-7 m stopped the run).

TEST_F(HosmBathymetry, AlmostFlatBedGivesTheConstantDepthWaves) {
  const double h = 10.0, amp = 0.1;
  periodic_grid g;
  g.nx = 1024;
  g.dkx = 2.0 * pi / 1024.0;
  g.fx = 1;
  g.h = h;
  hosm_settings settings = bed_and_series(1, 100.0);
  settings.influx.position = 512.0;
  write_influx_series(amp, 2.0 * pi / 6.0, 0.1, 200.0);
  const vec zero(std::size_t(g.nx), 0.0);
  fft_layer layer = g.layer();
  const auto run = [&](int vardepth) {
    // The program's default tolerances and step.
    wave_model_hosm m(g.sim(), g.ext(), layer, 1, zero, zero, "ode113", 9.9999998245167e-15, 0.0010000000474974513,
                      0.10000000149011612, 0, true, vardepth, std::nullopt, settings);
    m.step(100.0);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done);
    return m.get_eta();
  };
  write_bathymetry({{0.0, h}, {1024.0, h}});
  const vec flat = run(0);
  ASSERT_GT(max_abs(flat), 0.9 * amp);
  for (const double dip : {1e-4, 1e-5, 1e-6, 1e-7}) {
    write_bathymetry({{0.0, h}, {700.0, h}, {710.0, h - dip}, {720.0, h}, {1024.0, h}});
    EXPECT_LE(max_abs_diff(run(2), flat), dip / h * amp) << "dip " << dip;
  }
}

// ---------------------------------------------------------------------------
// The wavemaker and the bathymetry in a linear channel: a 2.5 s wave fed in
// at x = 32 m runs over 1 m of water, up a slope of 1:40 and on over 0.4 m,
// into the damping zone at the periodic end (where the bed returns to 1 m).
// Its amplitude is the recorded one where it is made and grows by the
// shoaling factor sqrt(cg(1 m) / cg(0.4 m)) = 1.14 over the slope. The
// first formulation converges with the order MB of its bed condition (k
// delta is up to 0.4 here): MB = 1 is 3 % short, MB = 4 within 0.3 %. At
// order 3 (ka = 0.005) the nonlinear terms, faded out at the influx point,
// change the amplitudes by far less than that.

struct channel_case {
  const char* name;
  int M;
  int vardepth;
  int mb;
};

class HosmInfluxChannel : public HosmBathymetry, public ::testing::WithParamInterface<channel_case> {};

TEST_P(HosmInfluxChannel, WaveShoalsAsTheEnergyFluxDemands) {
  const channel_case c = GetParam();
  const double amp = 0.005, period = 2.5, omega = 2.0 * pi / period;
  const double h1 = 1.0, h2 = 0.4;
  periodic_grid g;
  g.nx = 256;
  g.dkx = 2.0 * pi / 128.0;  // dx = 0.5 m, 9 points a wavelength over the shallow part
  g.fx = c.M;
  g.h = h1;
  hosm_settings settings = bed_and_series(c.mb, 76.0);
  settings.influx.position = 32.0;
  settings.influx.damping_length = 24.0;
  write_influx_series(amp, omega, 0.05, 100.0);
  if (c.vardepth == 0)
    write_bathymetry({{0.0, h1}, {128.0, h1}});
  else
    write_bathymetry({{0.0, h1}, {44.0, h1}, {68.0, h2}, {106.0, h2}, {122.0, h1}, {128.0, h1}});
  const vec zero(std::size_t(g.nx), 0.0);
  fft_layer layer = g.layer();
  wave_model_hosm m = make_model(layer, g, c.M, zero, zero, true, c.vardepth, std::nullopt, settings, 1e-6);

  // Probes every 0.5 m over 35..43 m (deep) and 74..98 m (shallow), a whole
  // wavelength or more each, so that the standing part of what the slope
  // and the damping zones reflect averages out.
  const std::size_t deep_from = 70, deep_to = 86, shallow_from = 148, shallow_to = 196;
  vec times;
  std::vector<vec> probes(std::size_t(g.nx));
  for (int step = 1; step <= 760; ++step) {
    const double t = 0.1 * step;
    m.step(t);
    ASSERT_EQ(m.status(), wave_model::step_outcome::done) << "t = " << t;
    if (t < 56.0) continue;  // the front and the start-up taper have passed every probe
    const vec eta = m.get_eta();
    times.push_back(t);
    for (std::size_t i = deep_from; i <= shallow_to; ++i) probes[i].push_back(eta[i]);
  }
  const auto mean_amplitude = [&](std::size_t from, std::size_t to) {
    double sum = 0.0, worst_residual = 0.0;
    for (std::size_t i = from; i <= to; ++i) {
      const harmonic_fit f = fit_harmonic(omega, times, probes[i]);
      sum += f.amplitude;
      worst_residual = std::max(worst_residual, f.residual);
    }
    // Nothing but the wave's own frequency is left.
    EXPECT_LT(worst_residual, 0.02 * amp) << "probes " << from << " to " << to;
    return sum / double(to - from + 1);
  };
  const double g0 = g.g;
  const double cg1 = group_velocity(omega, exact_k(omega, h1, g0), h1);
  const double cg2 = c.vardepth == 0 ? cg1 : group_velocity(omega, exact_k(omega, h2, g0), h2);
  const double deep = mean_amplitude(deep_from, deep_to), shallow = mean_amplitude(shallow_from, shallow_to);
  EXPECT_NEAR(deep, amp, 0.01 * amp);
  EXPECT_NEAR(shallow / deep, std::sqrt(cg1 / cg2), 0.015 * std::sqrt(cg1 / cg2));
}

INSTANTIATE_TEST_SUITE_P(Beds, HosmInfluxChannel,
                         ::testing::Values(channel_case{"flat", 1, 0, 1}, channel_case{"flat_order_3", 3, 0, 1},
                                           channel_case{"first_formulation", 1, 1, 4},
                                           channel_case{"second_formulation", 1, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The source between and beyond its samples.

TEST(HosmInfluxSource, LinearBetweenSamplesHeldOutside) {
  const vec time = {0.0, 0.5, 1.0, 1.5}, signal = {0.0, 2.0, -1.0, 4.0};
  struct row {
    double t, expected;
  };
  const row rows[] = {
      {0.0, 0.0},   {0.5, 2.0},  {1.0, -1.0}, {1.5, 4.0},  // at the samples
      {0.25, 1.0},  {0.8, 0.2},  {1.4, 3.0},             // between them
      {1.6, 4.0},   {40.0, 4.0},                         // an integrator's look past the end
      {-0.1, 0.0},
  };
  for (const row& r : rows) EXPECT_NEAR(hosm_rhs::influx_source(r.t, time, signal), r.expected, 1e-15) << r.t;
}

// The second formulation's weights need a frequency: without the influx
// series it must be given.
TEST_F(HosmBathymetry, SecondFormulationWithoutAFrequencyStops) {
  periodic_grid g;
  g.nx = 32;
  write_bathymetry({{0.0, 3.0}, {g.lx() / 2, 1.0}, {g.lx(), 3.0}});
  const vec zero(32, 0.0);
  fft_layer layer = g.layer();
  EXPECT_ERROR_STOP(make_model(layer, g, 2, zero, zero, false, 2, std::nullopt),
                    " Peak frequency omp must be given to wave model when not using influxing and vardepth = 2.");
}

// ---------------------------------------------------------------------------
// First formulation over a flat shelf: the potential of each order is the
// surface modes over the reference depth plus the bottom modes, and as the
// bed condition's order MB grows the two together tend to the potential over
// the shelf's own depth. So, on the shelf, the nonlinear terms of every order
// tend to those over constant depth, here the exact terms of a packet of a
// second-order Stokes wave at the shelf depth, formed mode by mode (the
// fixture's closed forms, no transforms).
//
// Bed: 3 m over x = 0..330 m, up to 7 m over 390..450 m and back to 3 m at
// 510 m, so the reference depth is 5 m and the shelf lies 2 m below it. The
// packet (wavelength 21 m, k h = 0.88, ka = 0.044) sits at x = 165 m under the
// envelope ((1 + cos)/2)^16, which is 1e-9 of its peak at the slopes.

// Without the bottom modes in the next order's surface value, d eta/dt's
// nonlinear part is about half the shelf's at every MB.
struct shelf_case {
  const char* name;
  int M, mb;
  double tolerance;  // of the nonlinear terms on the shelf, relative to their largest value
};

class HosmShelf : public HosmBathymetry, public ::testing::WithParamInterface<shelf_case> {};

TEST_P(HosmShelf, NonlinearTermsTendToThoseOfTheShelfDepth) {
  const shelf_case c = GetParam();
  periodic_grid g;
  g.nx = 512;
  g.dkx = 2.0 * pi / 512.0;
  g.fx = std::max(c.M, 2);
  const double h_shelf = 3.0, x0 = 165.0;
  periodic_grid shelf = g;
  shelf.h = h_shelf;
  write_bathymetry({{0.0, h_shelf}, {330.0, h_shelf}, {390.0, 7.0}, {450.0, 7.0}, {510.0, h_shelf}, {513.0, h_shelf}});

  // The envelope and a second-order Stokes wave of the shelf depth under it.
  const sparse_field half = sparse_field::cosine(0, 0, 0.5) + sparse_field::cosine(1, 0, 0.5, -g.dkx * x0);
  sparse_field env = half;
  for (int p = 1; p < 16; ++p) env = env * half;
  const int mode = 24;
  const double k = mode * g.dkx, a = 0.15, omega = shelf.omega(k), kh = k * h_shelf;
  const double a2 = 0.25 * k * a * a * std::cosh(kh) * (2.0 + std::cosh(2.0 * kh)) / std::pow(std::sinh(kh), 3);
  const double b2 = 0.375 * a * a * omega * std::cosh(2.0 * kh) / std::pow(std::sinh(kh), 4);
  const sparse_field eta1 = env * sparse_field::cosine(mode, 0, a), env2 = env * env;
  const sparse_field eta = eta1 + env2 * sparse_field::cosine(2 * mode, 0, a2);
  // psi = phi(x, eta): phi1 + eta1 dphi1/dz + phi2 at z = 0.
  const sparse_field psi = env * sparse_field::sine(mode, 0, a * omega / (k * std::tanh(kh))) +
                           eta1 * (env * sparse_field::sine(mode, 0, a * omega)) +
                           env2 * sparse_field::sine(2 * mode, 0, b2);

  const exact_terms exact = hosm_terms(eta, psi, c.M, shelf);
  const vec n_eta_exact = (exact.eta_t - psi.dz(1, shelf)).sample(g);
  const vec n_psi_exact = (exact.psi_t + eta * g.g).sample(g);

  const vec e = eta.sample(g), p = psi.sample(g);
  fft_layer layer = g.layer();
  wave_model_hosm bed = make_model(layer, g, c.M, e, p, false, 1, std::nullopt, bed_and_series(c.mb));
  const derivatives full = rhs_of(bed, e, p, c.M), linear = rhs_of(bed, e, p, 1);
  double err_eta = 0.0, err_psi = 0.0, top_eta = 0.0, top_psi = 0.0;
  for (int i = 95; i <= 235; ++i) {  // the shelf within 70 m of the packet's centre
    const std::size_t j = std::size_t(i);
    err_eta = std::max(err_eta, std::fabs(full.eta_t[j] - linear.eta_t[j] - n_eta_exact[j]));
    err_psi = std::max(err_psi, std::fabs(full.psi_t[j] - linear.psi_t[j] - n_psi_exact[j]));
    top_eta = std::max(top_eta, std::fabs(n_eta_exact[j]));
    top_psi = std::max(top_psi, std::fabs(n_psi_exact[j]));
  }
  EXPECT_LT(err_eta, c.tolerance * top_eta);
  EXPECT_LT(err_psi, c.tolerance * top_psi);
}

INSTANTIATE_TEST_SUITE_P(Orders, HosmShelf,
                         ::testing::Values(shelf_case{"M2_MB2", 2, 2, 0.15}, shelf_case{"M2_MB4", 2, 4, 0.015},
                                           shelf_case{"M2_MB8", 2, 8, 2e-4}, shelf_case{"M3_MB2", 3, 2, 0.15},
                                           shelf_case{"M3_MB4", 3, 4, 0.015}, shelf_case{"M3_MB8", 3, 8, 2e-4}),
                         [](const auto& info) { return std::string(info.param.name); });
