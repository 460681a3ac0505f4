// Breaking models 4 and 5 and their onset test: the onset at the local
// linear phase speed of fields whose local wavenumber is known, model 4's
// damping over the breaking regions, model 5's events and their lifetime,
// and in time: a uniform eddy viscosity damps a free wave at 2 nu k^2, a
// steep wave over the onset criterion loses energy while a gentle one is
// left exactly as without breaking.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "hosm/hosm_breaking.hpp"
#include "hosm/wave_geometry.hpp"
#include "hosm/wave_model_hosm.hpp"
#include "hosm_fixture.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "output/swd_file_reader.hpp"
#include "testing/work_dir.hpp"

using namespace hosm_test;

namespace {

const std::string no_peaks_line =
    " Warning: No local peaks are found in surface elevation. Something is likely wrong!\n";

// The settings of the runs' defaults: crests break at 0.75 times the phase
// speed, model 4's regions end at a fifth of the crest's psi_x, model 5's
// viscosity factor 0.02.
constexpr breaking_settings standard{0.75, 0.20000000298023224, 0.019999999552965164};

// A breaking model on a one-dimensional grid without padding, so that the
// extended grid is the simulation grid, with the transforms it needs.
struct breaking_bench {
  periodic_grid g;
  grid ext;
  fft_layer fft;
  hosm_breaking model;
  explicit breaking_bench(periodic_grid pg, const breaking_settings& settings = standard)
      : g(pg), ext(pg.ext()), fft(ext.nx, 1, ext.nx, 1), model(make(pg, settings)) {}
  static hosm_breaking make(const periodic_grid& pg, const breaking_settings& settings) {
    const hosm_module_state s = make_hosm_module_state(pg.ext());
    return hosm_breaking(pg.ext(), s.hosm_kx, s.hosm_k_abs, settings);
  }
  std::vector<complex> spectrum(const std::vector<double>& eta) {
    std::vector<complex> h(std::size_t(ext.nxh));
    fft.forward_ext(eta, h);
    return h;
  }
  double dx() const { return ext.dx; }
};

periodic_grid unpadded(int nx, double dkx) {
  periodic_grid g;
  g.nx = nx;
  g.dkx = dkx;
  g.fx = 1;
  return g;
}

double phase_speed(double k, double depth, double g) {
  return depth > 0.0 ? std::sqrt(g * std::tanh(k * depth) / k) : std::sqrt(g / k);
}

class HosmBreaking : public ::testing::Test {};

}  // namespace

// ---------------------------------------------------------------------------
// Onset: psi_x at the crest against UCRATIO times the phase speed of the
// local wavenumber, with the grid's gravity and depth. At a crest where
// A cos(k1 x) and B cos(k2 x) are both at their maximum the phase of the
// analytic signal advances at (A k1 + B k2) / (A + B).

TEST_F(HosmBreaking, OnsetAtTheLocalPhaseSpeed) {
  struct row {
    const char* name;
    double depth, ucratio, A;
    int k1;
    double B;
    int k2;
    double factor;  // psi_x over ucratio times the local phase speed
    bool breaks;
    double gravity = 9.8100004196167;
  };
  const row rows[] = {
      {"one mode just below", -1.0, 0.75, 0.4, 3, 0.0, 7, 1.0 - 1e-9, false},
      {"one mode just above", -1.0, 0.75, 0.4, 3, 0.0, 7, 1.0 + 1e-9, true},
      {"two modes just below", -1.0, 0.75, 0.4, 3, 0.25, 7, 1.0 - 1e-9, false},
      {"two modes just above", -1.0, 0.75, 0.4, 3, 0.25, 7, 1.0 + 1e-9, true},
      {"shallow just below", 1.5, 0.75, 0.4, 3, 0.25, 7, 1.0 - 1e-9, false},
      {"shallow just above", 1.5, 0.75, 0.4, 3, 0.25, 7, 1.0 + 1e-9, true},
      {"lower ratio just below", -1.0, 0.3, 0.4, 3, 0.25, 7, 1.0 - 1e-9, false},
      {"lower ratio just above", -1.0, 0.3, 0.4, 3, 0.25, 7, 1.0 + 1e-9, true},
      {"lower gravity just below", 1.5, 0.75, 0.4, 3, 0.25, 7, 1.0 - 1e-9, false, 1.62},
      {"lower gravity just above", 1.5, 0.75, 0.4, 3, 0.25, 7, 1.0 + 1e-9, true, 1.62},
  };
  for (const row& r : rows) {
    periodic_grid pg = unpadded(64, 0.1);
    pg.h = r.depth;
    pg.g = r.gravity;
    breaking_bench b(pg);
    const sparse_field eta = sparse_field::cosine(r.k1, 0, r.A) + sparse_field::cosine(r.k2, 0, r.B);
    const double k_local = (r.A * r.k1 + r.B * r.k2) * b.g.dkx / (r.A + r.B);
    const double u = r.factor * r.ucratio * phase_speed(k_local, r.depth, r.gravity);
    const std::vector<double> eta_x = eta.ddx(b.g).sample(b.g), psi_x(64, u);
    const std::vector<std::int32_t> peaks = {1};
    std::vector<std::int32_t> breaking(1, 0);
    std::int32_t nb = -1;
    b.model.breaking_onset_check(b.fft, r.ucratio, eta.sample(b.g), b.spectrum(eta.sample(b.g)), eta_x, psi_x, 1,
                                 peaks, nb, breaking);
    EXPECT_EQ(nb, r.breaks ? 1 : 0) << r.name;
    if (r.breaks) {
      EXPECT_EQ(breaking[0], 1) << r.name;
    }
  }
}

// ---------------------------------------------------------------------------
// Model 4: -1.44 eta_t over the regions that run forward from each breaking
// crest to the last point where psi_x keeps the fraction BR_THRESH_BR4 of its
// crest value. Four waves of 16 points with psi_x = U cos(k (x - x_crest)):
// the region ends before the first j with cos(2 pi j / 16) below the
// fraction.

TEST_F(HosmBreaking, Model4DampsTheRegionsInFrontOfBreakingCrests) {
  struct row {
    double fraction;
    int length;  // points from the crest on
  };
  const row rows[] = {{0.20000000298023224, 4}, {0.5, 3}, {0.95, 1}};
  const int n = 64, per_wave = 16;
  std::vector<double> eta_t(n);
  for (int i = 0; i < n; ++i) eta_t[std::size_t(i)] = 0.5 + std::sin(0.3 * i);
  for (const row& r : rows) {
    breaking_settings settings = standard;
    settings.br_thresh_br4 = r.fraction;
    breaking_bench b(unpadded(n, 0.05), settings);
    const double k = 4 * b.g.dkx, a = 0.3;
    for (int s = 0; s < per_wave; ++s) {  // every position of the crests, the last one across the end
      std::vector<double> eta(n), eta_x(n), psi_x(n);
      for (int i = 0; i < n; ++i) {
        const double th = k * (i - s) * b.dx();
        eta[std::size_t(i)] = a * std::cos(th);
        eta_x[std::size_t(i)] = -a * k * std::sin(th);
        psi_x[std::size_t(i)] = 50.0 * std::cos(th);
      }
      std::vector<double> expected(n, 0.0);
      for (int crest = s; crest < n; crest += per_wave)
        for (int j = 0; j < r.length; ++j) {
          const std::size_t i = std::size_t((crest + j) % n);
          expected[i] = -(1.44 * eta_t[i]);
        }
      std::vector<double> term(n, 1.0);
      b.model.breaking_model4(b.fft, eta, b.spectrum(eta), eta_x, psi_x, eta_t, term);
      EXPECT_EQ(term, expected) << "fraction " << r.fraction << ", shift " << s;
    }
  }
}

TEST_F(HosmBreaking, Model4OverDeepWaterIsTheLimitOfFiniteDepth) {
  // 45 points (no Nyquist mode): over a depth far larger than the waves the
  // term is the deep-water term less its mean.
  const int n = 45;
  breaking_bench b(unpadded(n, 0.1));
  periodic_grid finite_depth = unpadded(n, 0.1);
  finite_depth.h = 1e6;
  breaking_bench over_depth(finite_depth);
  const sparse_field eta_f = sparse_field::cosine(3, 0, 0.2) + sparse_field::cosine(5, 0, 0.05, 0.4);
  const std::vector<double> eta = eta_f.sample(b.g), eta_x = eta_f.ddx(b.g).sample(b.g);
  std::vector<double> psi_x(n), eta_t(n);
  for (int i = 0; i < n; ++i) {
    psi_x[std::size_t(i)] = 40.0 * std::cos(0.3 * i * b.dx());
    eta_t[std::size_t(i)] = std::cos(0.1 * i) - 0.2;
  }
  std::vector<double> deep(n), finite(n);
  b.model.breaking_model4(b.fft, eta, b.spectrum(eta), eta_x, psi_x, eta_t, deep);
  ASSERT_GT(max_abs(deep), 0.5);
  over_depth.model.breaking_model4(over_depth.fft, eta, over_depth.spectrum(eta), eta_x, psi_x, eta_t, finite);
  double mean = 0.0;
  for (double v : deep) mean += v / n;
  for (int i = 0; i < n; ++i) EXPECT_NEAR(finite[std::size_t(i)], deep[std::size_t(i)] - mean, 1e-6) << i;
}

// In the right-hand side of order 1 the term takes the model's own d eta/dt,
// the linear vertical velocity: psi_t is -g eta plus the term of that eta_t
// (a steep wave on a grid without padding, whose crests break).
TEST_F(HosmBreaking, Model4AtOrderOneTakesTheLinearTendency) {
  const periodic_grid g = unpadded(32, 0.5);
  hosm_rhs_settings settings;
  settings.breaking = 4;
  settings.breaking_terms = standard;
  settings.breaking_terms.ucratio = 0.35;
  const stokes_wave wave = make_stokes(g, 2, 0.3);
  const std::size_t n = wave.eta.size();
  fft_layer layer = g.layer();
  hosm_rhs f = g.make_rhs(layer, 1, settings);
  std::vector<double> eta_t(n), psi_t(n);
  f.rhs(0.0, wave.eta, wave.psi, eta_t, psi_t, 1);

  breaking_bench b(g, settings.breaking_terms);
  const std::vector<double> kx = make_hosm_module_state(b.ext).hosm_kx;
  auto ddx = [&](const std::vector<double>& field) {
    std::vector<complex> h = b.spectrum(field);
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = complex(-(kx[i] * h[i].imag()), kx[i] * h[i].real());
    std::vector<double> out(n);
    b.fft.backward_ext(h, out);
    return out;
  };
  std::vector<double> term(n);
  b.model.breaking_model4(b.fft, wave.eta, b.spectrum(wave.eta), ddx(wave.eta), ddx(wave.psi), eta_t, term);
  ASSERT_GT(max_abs(term), 0.1 * max_abs(eta_t));
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_NEAR(psi_t[i], -g.g * wave.eta[i] + term[i], 1e-12 * max_abs(psi_t)) << i;
}

TEST_F(HosmBreaking, Model4WithoutPeaksOrBreakingCrestsAddsNothing) {
  const int n = 32;
  breaking_bench b(unpadded(n, 0.2));
  const sparse_field wave = sparse_field::cosine(2, 0, 0.1);
  const std::vector<double> eta = wave.sample(b.g), eta_x = wave.ddx(b.g).sample(b.g);
  const std::vector<double> slow(n, 0.01), eta_t(n, 1.0);
  std::vector<double> term(n, 1.0);
  ::testing::internal::CaptureStdout();
  b.model.breaking_model4(b.fft, eta, b.spectrum(eta), eta_x, slow, eta_t, term);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(term, std::vector<double>(n, 0.0));

  // Nowhere above 0.001: a warning at every call, no term.
  const std::vector<double> low(n, 0.0009), fast(n, 100.0);
  term.assign(n, 1.0);
  ::testing::internal::CaptureStdout();
  b.model.breaking_model4(b.fft, low, b.spectrum(low), std::vector<double>(n, 0.0), fast, eta_t, term);
  b.model.breaking_model4(b.fft, low, b.spectrum(low), std::vector<double>(n, 0.0), fast, eta_t, term);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), no_peaks_line + no_peaks_line);
  EXPECT_EQ(term, std::vector<double>(n, 0.0));
}

// ---------------------------------------------------------------------------
// Model 5 events. Two waves of 18 points (dx = 1) whose crossings and
// extremes are exact (crest_waves); psi_x is fast only around the crest at
// point 1 + s, so that wave alone breaks. Its scales are those of the
// closed form: half wavelength 9, k = pi/9, s = 1.3 A k.

namespace {

struct model5_case {
  periodic_grid g = unpadded(36, 2.0 * M_PI / 36.0);
  double A = 0.45;
  double k = M_PI / 9.0;
  double steep() const { return 1.3 * A * k; }
  double Lb() const { return (24.3 * steep() - 1.5) / k; }
  double Hb() const { return (0.87 * 0.5 - 0.30000001192092896) / k; }
  double Tb() const { return (18.4 * steep() + 1.399999976158142) / std::sqrt(g.g * k); }
  double nu_b() const { return standard.alpha_br5 * Lb() * Hb() / Tb(); }

  std::vector<double> eta(int s) const { return crest_waves(36, 18, s, A); }
  // Fast at the points crest - 1 .. crest + 1 of the wave at 1 + s.
  static std::vector<double> psi_x(int s, double u = 30.0) {
    std::vector<double> v(36, 0.0);
    for (int d = -1; d <= 1; ++d) v[std::size_t(((s + d) % 36 + 36) % 36)] = u;
    return v;
  }
  std::vector<double> eta_x(int s) const {
    std::vector<double> v(36);
    for (int i = 1; i <= 36; ++i) {
      const double th = 2.0 * M_PI * double(i - 1 - s) / 18.0;
      v[std::size_t(i - 1)] = -A * k * (std::sin(th) + 0.9 * std::sin(3.0 * th));
    }
    return v;
  }
  void call(breaking_bench& b, double t, int s, const std::vector<double>& psi_x) const {
    const std::vector<double> e = eta(s);
    b.model.hosm_breaking_model5(b.fft, t, e, b.spectrum(e), eta_x(s), psi_x);
  }
};

}  // namespace

TEST_F(HosmBreaking, Model5EventSpansTheBreakingLengthWithCosineFlanks) {
  model5_case m;
  m.A = 0.55;
  // Neither the breaking length nor its quarter sits half-way between points.
  const double lb = m.Lb(), quarter = 0.25 * lb;
  ASSERT_GT(std::fabs(lb - std::floor(lb) - 0.5), 0.1);
  ASSERT_GT(std::fabs(quarter - std::floor(quarter) - 0.5), 0.1);
  const int n_lb = int(std::lround(lb)) + 1, n_q = int(std::lround(quarter)) + 1;  // point numbers
  ASSERT_GE(n_q, 3);
  for (int s = 0; s < 36; ++s) {
    breaking_bench b(m.g);
    const double t = 2.5;
    m.call(b, t, s, m.psi_x(s));
    // Core from the crest (point c) over n_lb points more, then the flanks.
    std::vector<double> nu(36, 0.0), t_end(36, 0.0);
    auto set = [&](int point, double v) {
      const std::size_t i = std::size_t(((point - 1) % 36 + 36) % 36);
      nu[i] = v;
      t_end[i] = t + m.Tb();
    };
    const int c = s + 1;
    for (int p = c; p <= c + n_lb; ++p) set(p, 2.0 * m.nu_b());
    for (int j = 1; j <= n_q; ++j) {
      const double w = (1.0 - std::cos(M_PI * (double(j) / n_q - 1.0))) * m.nu_b();
      set(c - j, w);
      set(c + n_lb + j, w);
    }
    const std::span<double> got = b.model.hosm_breaking5_viscosity(), got_end = b.model.hosm_breaking5_end_time();
    for (std::size_t i = 0; i < 36; ++i) {
      EXPECT_NEAR(got[i], nu[i], 1e-12 * m.nu_b()) << "shift " << s << ", point " << i + 1;
      EXPECT_NEAR(got_end[i], t_end[i], 1e-12 * t) << "shift " << s << ", point " << i + 1;
    }
    EXPECT_EQ(b.model.hosm_last_break_time(), t);
  }
}

TEST_F(HosmBreaking, Model5StateAdvancesOncePerLaterTimeAndEventsExpire) {
  const model5_case m;
  breaking_bench b(m.g);
  const int s = 7;
  const std::vector<double> fast = m.psi_x(s), both_fast = [&] {
    std::vector<double> v = m.psi_x(s);
    const std::vector<double> other = m.psi_x(s + 18);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] += other[i];
    return v;
  }();
  auto nu = [&] { return std::vector<double>(b.model.hosm_breaking5_viscosity().begin(),
                                             b.model.hosm_breaking5_viscosity().end()); };
  const std::vector<double> none(36, 0.0);

  // t = 0 (the constructor's evaluation) and earlier times change nothing.
  m.call(b, 0.0, s, fast);
  m.call(b, -3.0, s, fast);
  EXPECT_EQ(nu(), none);
  EXPECT_EQ(b.model.hosm_last_break_time(), 0.0);

  m.call(b, 1.0, s, fast);
  const std::vector<double> event = nu();
  ASSERT_NE(event, none);
  EXPECT_NEAR(event[std::size_t(s)], 2.0 * m.nu_b(), 1e-12 * m.nu_b());
  // The same time again: nothing, not even the second wave.
  m.call(b, 1.0, s, both_fast);
  EXPECT_EQ(nu(), event);
  // Later, while the event lasts: the crest that carries viscosity starts
  // nothing new, the other wave starts its own event.
  m.call(b, 1.5, s, both_fast);
  const std::vector<double> two_events = nu();
  EXPECT_NEAR(two_events[std::size_t(s)], event[std::size_t(s)], 1e-15);
  EXPECT_NEAR(two_events[std::size_t(s + 18)], 2.0 * m.nu_b(), 1e-12 * m.nu_b());

  // A field without up-crossing: a warning, and the state stays.
  ::testing::internal::CaptureStdout();
  const std::vector<double> flat(36, 0.2);
  b.model.hosm_breaking_model5(b.fft, 1.6, flat, b.spectrum(flat), none, none);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), no_peaks_line);
  EXPECT_EQ(nu(), two_events);

  // Once the first event's duration has passed it ends, though no wave
  // breaks any more; the second one (0.5 s younger) still lasts.
  m.call(b, 1.0 + m.Tb() + 0.25, s, none);
  const std::vector<double> later = nu();
  EXPECT_EQ(later[std::size_t(s)], 0.0);
  EXPECT_GT(later[std::size_t(s + 18)], 0.0);
  m.call(b, 1.5 + m.Tb() + 1e-9, s, none);
  EXPECT_EQ(nu(), none);
  EXPECT_EQ(std::vector<double>(b.model.hosm_breaking5_end_time().begin(), b.model.hosm_breaking5_end_time().end()),
            none);
}

// ---------------------------------------------------------------------------
// In time.

namespace {

struct run_result {
  std::vector<double> eta, psi;
  std::vector<double> energy;  // at every output time, the first at t = 0
};

run_result run(const periodic_grid& g, int M, int breaking, const std::vector<double>& eta,
               const std::vector<double>& psi, double tmax, int outputs, double viscosity = 0.0,
               const char* solver = "ode113", double ucratio = standard.ucratio) {
  hosm_settings settings;
  settings.breaking = standard;
  settings.breaking.ucratio = ucratio;
  fft_layer layer = g.layer();
  wave_model_hosm m(g.sim(), g.ext(), layer, M, eta, psi, solver, 1e-13, 1e-10, 0.01, breaking, false, 0,
                    std::nullopt, settings);
  if (viscosity > 0.0) {
    const std::span<double> nu = m.right_hand_side().breaking().hosm_breaking5_viscosity();
    std::fill(nu.begin(), nu.end(), viscosity);
  }
  run_result r;
  r.energy.push_back(m.energy());
  for (int i = 1; i <= outputs; ++i) {
    m.step(tmax * i / outputs);
    EXPECT_EQ(m.status(), wave_model::step_outcome::done);
    r.energy.push_back(m.energy());
  }
  r.eta = m.get_eta();
  r.psi = m.get_psi();
  return r;
}

}  // namespace

// A constant eddy viscosity nu adds -2 nu k^2 to both linear equations of a
// free wave, so it travels as before with its amplitude falling as
// exp(-2 nu k^2 t); no crest of the gentle wave breaks. At order 1 the
// damped linear wave is exact; at order 3 the first harmonic of a wave of
// small steepness decays alike, up to corrections of order (ka)^2.
TEST_F(HosmBreaking, Model5ViscosityDampsAFreeWaveAtTwiceNuKSquared) {
  struct row {
    int M;
    double ka, field_tol, amplitude_tol;
  };
  const row rows[] = {{1, 0.05, 1e-7, 1e-8}, {3, 0.005, -1.0, 1e-4}};
  for (const row& r : rows) {
    periodic_grid g;
    g.nx = 32;
    g.dkx = 0.5;
    g.fx = r.M;
    const int mode = 2;
    const double k = mode * g.dkx, a = r.ka / k, omega = g.omega(k), nu = 0.01, T = 10.0;
    const double damp = std::exp(-2.0 * nu * k * k * T);
    auto wave = [&](double t, double amplitude, std::vector<double>& eta, std::vector<double>& psi) {
      eta.clear();
      psi.clear();
      for (int i = 0; i < g.nx; ++i) {
        const double th = k * i * g.lx() / g.nx - omega * t;
        eta.push_back(amplitude * std::cos(th));
        psi.push_back(amplitude * omega / k * std::sin(th));
      }
    };
    auto first_harmonic = [&](const std::vector<double>& eta) {
      complex c = 0.0;
      for (int i = 0; i < g.nx; ++i) c += eta[std::size_t(i)] * std::polar(2.0 / g.nx, -2.0 * M_PI * mode * i / g.nx);
      return std::abs(c);
    };
    std::vector<double> eta0, psi0, eta_T, psi_T;
    wave(0.0, a, eta0, psi0);
    wave(T, a * damp, eta_T, psi_T);
    const run_result out = run(g, r.M, 5, eta0, psi0, T, 1, nu);
    EXPECT_NEAR(first_harmonic(out.eta) / a, damp, r.amplitude_tol) << "M = " << r.M;
    if (r.field_tol > 0.0) {
      EXPECT_LT(max_abs_diff(out.eta, eta_T), r.field_tol * a) << "M = " << r.M;
      EXPECT_LT(max_abs_diff(out.psi, psi_T), r.field_tol * a * omega / k) << "M = " << r.M;
      // Energy falls at twice the amplitude's rate.
      EXPECT_NEAR(out.energy.back() / out.energy.front(), damp * damp, 1e-7) << "M = " << r.M;
    }
  }
}

// A Stokes wave of steepness 0.3 has a crest velocity of about 0.45 times the
// local phase speed; with UCRATIO = 0.35 it breaks and loses energy under
// both models, while a wave of steepness 0.05 (ratio 0.05) runs exactly as
// without breaking. Model 4 switches its damping with the onset test at
// every evaluation, which the adaptive integrators cannot follow where the
// crest velocity sits at the threshold; it runs with the fixed step.
TEST_F(HosmBreaking, SteepWaveLosesEnergyAndGentleWaveIsUntouched) {
  periodic_grid g;
  g.nx = 32;
  g.dkx = 0.5;
  g.fx = 3;
  const double T = 8.0;
  const int outputs = 8;
  const struct {
    int model;
    const char* solver;
  } rows[] = {{4, "rkf45_step"}, {5, "ode113"}, {5, "rkf45_step"}};
  for (const auto& r : rows) {
    const std::string name = "model " + std::to_string(r.model) + " with " + r.solver;
    const stokes_wave steep = make_stokes(g, 2, 0.3), gentle = make_stokes(g, 2, 0.05);
    const run_result free_steep = run(g, 3, 0, steep.eta, steep.psi, T, outputs, 0.0, r.solver, 0.35);
    const run_result broken = run(g, 3, r.model, steep.eta, steep.psi, T, outputs, 0.0, r.solver, 0.35);
    EXPECT_NEAR(free_steep.energy.back() / free_steep.energy.front(), 1.0, 1e-4) << name;
    for (int i = 1; i <= outputs; ++i)
      EXPECT_LT(broken.energy[std::size_t(i)], broken.energy[std::size_t(i - 1)]) << name << ", output " << i;
    EXPECT_LT(broken.energy.back(), 0.8 * broken.energy.front()) << name;

    const run_result free_gentle = run(g, 3, 0, gentle.eta, gentle.psi, T, outputs, 0.0, r.solver, 0.35);
    const run_result kept = run(g, 3, r.model, gentle.eta, gentle.psi, T, outputs, 0.0, r.solver, 0.35);
    EXPECT_EQ(kept.eta, free_gentle.eta) << name;
    EXPECT_EQ(kept.psi, free_gentle.psi) << name;
  }
}

// ---------------------------------------------------------------------------
// Runs of the program: a steep JONSWAP sea ends with less elevation variance
// under either breaking model than without one.

TEST(HosmBreakingRun, BreakingRunsEndWithLessVariance) {
  testing_support::work_dir dir;
  auto variance_at = [](const swd_test::swd_file& f, std::size_t step) {
    double v = 0.0;
    for (const auto& a : f.steps[step][0]) v += std::norm(complex(a));
    return v;
  };
  auto run_case = [](const std::string& name, int breaking, const char* solver) {
    std::ofstream in(name + ".nml");
    in << "&HOSM\n  SOLVER = 'HOSM'\n  M = 3\n  NDIM = 1\n  NX = 64\n  KXMAX = 1.0\n"
          "  KPJ = 0.2\n  HS = 2.0\n  RAND_SEED = 5\n  UCRATIO = 0.3\n"
          "  ODESOLVER = '" << solver << "'\n  DT = 0.02\n  BREAKING = " << breaking << "\n"
          "  TMAX = 20.0\n  SF_NOUT = 2\n  OUTPUT(1) = 'swd'\n  OUTFILE = '" << name << "'\n/\n";
    in.close();
    const std::string cmd = std::string(KEPLI_BINARY) + " " + name + ".nml > " + name + ".txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
    return swd_test::read_swd(name + ".swd");
  };
  const struct {
    int breaking;
    const char* solver;
  } rows[] = {{4, "rkf45_step"}, {5, "ode113"}};
  for (const auto& r : rows) {
    const swd_test::swd_file free_sea = run_case(std::string("free") + std::to_string(r.breaking), 0, r.solver);
    const swd_test::swd_file broken = run_case(std::string("broken") + std::to_string(r.breaking), r.breaking, r.solver);
    ASSERT_EQ(broken.steps.size(), free_sea.steps.size());
    ASSERT_EQ(broken.steps.size(), 3u);
    EXPECT_EQ(broken.steps[0][0], free_sea.steps[0][0]);
    EXPECT_LT(variance_at(broken, 2), 0.9 * variance_at(free_sea, 2)) << "breaking " << r.breaking;
  }
}
