// Inputs that pass the validation: the values it derives and rewrites,
// checked against the dispersion relation and the period relations of the
// JONSWAP sea, and the warnings and notes it writes on the way.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver/hosm_group.hpp"
#include "driver/sea_state_check.hpp"
#include "initial/jonswap_sea_state.hpp"
#include "validation_fixture.hpp"

namespace {

using namespace validation_testing;

constexpr double pi = 3.141592653589793;
constexpr double g_default = 9.8100004196167;

// Linear dispersion omega^2 = g k tanh(k h), tanh = 1 in deep water.
double omega_squared(double k, double h) { return g_default * k * (h > 0.0 ? std::tanh(k * h) : 1.0); }

TEST_F(validation_test, linear_run_gets_its_derived_keys) {
  const auto listing = validate([](config_state& c) {
    quiet_linear_sea(c);
    c.OUTPUT[0] = "swd";
    c.SF_NOUT = 11;
    c.TMAX = 100.0;
  });
  const auto& c = config();
  EXPECT_EQ(listing, (std::vector<std::string>{
                         " Info:",
                         "       One more time step has been added on tmax to avoid numerical errors",
                         "       in post analysis tools.",
                         "       The tmax value after modification is: 110.0",
                         "       The sf_out value after modification is: 12",
                         "       The output time step is calculated as tmax/(sf_nout-1): 10.0",
                         "       Please check whether this time step is suitable for your applications.",
                         "       It is worthy to do some quality convergence tests on the wave generated.",
                     }));
  EXPECT_EQ(c.TMAX, 110.0);
  EXPECT_EQ(c.SF_NOUT, 12);
  EXPECT_EQ(c.TMAX / (c.SF_NOUT - 1), 10.0);  // the output step is unchanged
  // Deep water: the peak wavenumber satisfies omega^2 = g k for Tp = 10 s.
  const double omega = 2.0 * pi / 10.0;
  EXPECT_NEAR(omega_squared(c.KPJ, -1.0), omega * omega, 1e-15);
  EXPECT_EQ(c.TP, 10.0);
  EXPECT_EQ(c.KXMAX, 8.0 * c.KPJ);
  EXPECT_EQ(c.KYMAX, 8.0 * c.KPJ);
  EXPECT_EQ(c.NX, 1024);
  EXPECT_EQ(c.NY, 1);
  EXPECT_EQ(c.FX, 1);
  EXPECT_EQ(c.FY, 1);
  EXPECT_EQ(c.GAMMAJ, 3.299999952316284);
  EXPECT_FALSE(c.negative_tmax);
  EXPECT_EQ(c.point_count, 0);
  EXPECT_TRUE(std::regex_match(c.run_date.str(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST_F(validation_test, jonswap_periods_and_peak_enhancement) {
  // Only Tz with the default gamma: Tp = Tz / ratio(gamma), the ratio of
  // gamma = 3.3 (single precision) being 0.7776828507383602.
  validate([](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; c.TZ = 8.0; });
  EXPECT_EQ(config().TP, 10.286969800612821);
  const double omega = 2.0 * pi / config().TP;
  EXPECT_NEAR(omega_squared(config().KPJ, -1.0) / (omega * omega), 1.0, 1e-14);

  // Only kp with gamma to be derived: Tp is the period of kp, in deep and
  // in finite depth.
  for (double h : {-1.0, 20.0}) {
    SCOPED_TRACE(h);
    validate([h](config_state& c) {
      quiet_linear_sea(c);
      c.TP = -1.0;
      c.KPJ = 0.05;
      c.GAMMAJ = -1.0;
      c.H = h;
    });
    const double tp_omega = 2.0 * pi / config().TP;
    EXPECT_NEAR(tp_omega * tp_omega / omega_squared(0.05, h), 1.0, 1e-14);
    EXPECT_EQ(config().KPJ, 0.05);
    EXPECT_EQ(config().GAMMAJ, jonswap_gamma(5.5, config().TP));
  }

  // Tz with gamma to be derived: the iterated peak period, then gamma of
  // the period of the peak wavenumber (the same period to rounding).
  validate([](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; c.TZ = 8.0; c.GAMMAJ = -1.0; });
  EXPECT_NEAR(config().TP, tp_from_tz(5.5, 8.0), 1e-12);
  EXPECT_EQ(config().GAMMAJ, jonswap_gamma(5.5, config().TP));
  EXPECT_GT(config().GAMMAJ, 1.0);
}

// Tz, Tp and kp given together count as one when they describe the same
// peak (the echo of a completed run holds all of them): the values given
// stand, nothing is derived over them, and the warnings are those of the
// key the others follow from, given alone.
TEST_F(validation_test, agreeing_jonswap_periods_count_as_one) {
  struct agreeing_case {
    const char* name;
    std::function<void(config_state&)> setup;
    std::function<void(config_state&)> alone;  // the same sea from one key
  };
  const double tp_of_tz8 = 8.0 / 0.7776828507383602;  // gamma 3.3
  const std::vector<agreeing_case> cases = {
      {"Tp and its kp in 20 m",
       [](config_state& c) { quiet_linear_sea(c); c.H = 20.0; c.KPJ = wavenumber_from_period(10.0); },
       [](config_state& c) { quiet_linear_sea(c); c.H = 20.0; }},
      {"Tp and a kp 5e-10 off",
       [](config_state& c) { quiet_linear_sea(c); c.KPJ = wavenumber_from_period(10.0) * (1 + 5e-10); },
       nullptr},
      {"Tz, its Tp and kp, steep (one steepness warning)",
       [tp_of_tz8](config_state& c) {
         quiet_linear_sea(c);
         c.HS = 10.0;
         c.TZ = 8.0;
         c.TP = tp_of_tz8;
         c.KPJ = wavenumber_from_period(tp_of_tz8);
       },
       [](config_state& c) { quiet_linear_sea(c); c.HS = 10.0; c.TP = -1.0; c.TZ = 8.0; }},
      {"Tz and kp, gamma above 7",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.GAMMAJ = 8.0;
         c.TP = -1.0;
         c.TZ = 8.0;
         c.KPJ = wavenumber_from_period(8.0 / (((0.0003341 * 8.0 - 0.00623) * 8.0 + 0.05037) * 8.0 + 0.6673));
       },
       [](config_state& c) { quiet_linear_sea(c); c.GAMMAJ = 8.0; c.TP = -1.0; c.TZ = 8.0; }},
  };
  for (const auto& a : cases) {
    SCOPED_TRACE(a.name);
    config_state given;
    const auto listing = validate([&](config_state& c) {
      a.setup(c);
      given = c;
    });
    EXPECT_EQ(config().TZ, given.TZ);
    if (given.TP > 0.0) {
      EXPECT_EQ(config().TP, given.TP);
    }
    EXPECT_EQ(config().KPJ, given.KPJ);
    if (a.alone) {
      const double kp = config().KPJ;
      EXPECT_EQ(validate(a.alone), listing);
      EXPECT_NEAR(config().KPJ, kp, 1e-15);
    }
  }
}

TEST_F(validation_test, jonswap_warnings) {
  // gamma above 7 with a zero-crossing period: the steepness check (silent
  // here) comes first, then the note on the Tz-Tp relation.
  EXPECT_EQ(validate([](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; c.TZ = 8.0; c.GAMMAJ = 8.0; }),
            (std::vector<std::string>{" Warning:",
                                      "      JONSWAP gamma is larger than 7. Approximate relationship between",
                                      "      Tz and Tp from Vestrel-RP-C205 may be inaccurate."}));
  // kp = 0.02 in deep water: Tp(kp) / sqrt(Hs) is above 5.
  const auto listing =
      validate([](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; c.KPJ = 0.02; c.GAMMAJ = -1.0; });
  const double v = (2.0 * pi / std::sqrt(g_default * 0.02)) / std::sqrt(5.5);
  ASSERT_GT(v, 5.0);
  ASSERT_EQ(listing.size(), 7u);
  EXPECT_EQ(listing[0], " Warning: Jonswap validity for Hs/Tp,");
  EXPECT_EQ(listing[5], line("     Calculated Jonswap validity value is :", v));
  EXPECT_EQ(listing[6], "      Program might fail due to invalid wave spectrum input.");
  // Steepness: Hs = 12 over Tp = 8 s is above 1/15.
  const auto steep = validate([](config_state& c) { quiet_linear_sea(c); c.TP = 8.0; c.HS = 12.0; });
  ASSERT_FALSE(steep.empty());
  EXPECT_EQ(steep[0], " Warning: Breaking Wave steepness criteria, ");
}

TEST_F(validation_test, solver_warnings_that_let_the_run_go_on) {
  struct warning_case {
    const char* name;
    std::function<void(config_state&)> setup;
    std::vector<std::string> listing;
  };
  const std::string m2 = "      Usually 'solver = SecondOrder' or 'solver = SecondOrderODE' should be used with M = 2.";
  const std::vector<warning_case> cases = {
      {"HOSM with M 1", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSM"; },
       {" Warning: Suspicious input file:", "      Usually 'solver = Linear' should be used with M = 1."}},
      {"HOSM with M 2", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSM"; c.M = 2; },
       {" Warning: Suspicious input file:", m2}},
      {"HOSMexlin with M 2", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSMexlin"; c.M = 2; },
       {" Warning: Suspicious input file:", m2}},
      {"HOSM Stokes wave above its order",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.SOLVER = "HOSM";
         c.M = 5;
         c.ITYPE = 4;
         c.STOKES_ORDER = 3;
       },
       {" Warning: Suspicious input file:",
        "      'solver = HOSM' with 'itype = 4' will use HOSM to solve for a Stokes wave.",
        "      Usually it is better to use 'solver = Stokes' instead.", " Warning: Suspicious input file:",
        "      Setting HOSM order M > stokes_order is experimental and not recommended.",
        "      This will not produce an exact Stokes solution to order M."}},
  };
  for (const auto& w : cases) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(validate(w.setup), w.listing);
  }
}

TEST_F(validation_test, stokes_wave_sets_its_own_grid) {
  // 1-D: 2 order + 1 points over one wavelength, ky dropped.
  EXPECT_TRUE(validate([](config_state& c) {
                quiet_linear_sea(c);
                c.SOLVER = "Stokes";
                c.KCX = 2.0;
                c.XDOM = 1000.0;  // the Stokes grid ignores the domain
              }).empty());
  auto& c = config();
  EXPECT_EQ(c.ITYPE, 4);
  EXPECT_EQ(c.NX, 11);
  EXPECT_EQ(c.KCY, 0.0);
  EXPECT_EQ(c.KXMAX, 11.0);
  EXPECT_EQ(c.KPJ, 2.0);
  EXPECT_EQ(2.0 * pi / (c.KXMAX * 2.0 / c.NX), 2.0 * pi / c.KCX);  // one wavelength: dkx = kcx

  // 2-D: the same in y.
  validate([](config_state& s) {
    quiet_linear_sea(s);
    s.SOLVER = "Stokes";
    s.NDIM = 2;
    s.STOKES_ORDER = 4;
    s.KCX = 3.0;
    s.KCY = 4.0;
  });
  EXPECT_EQ(c.NX, 9);
  EXPECT_EQ(c.NY, 9);
  EXPECT_EQ(c.KXMAX, 13.5);
  EXPECT_EQ(c.KYMAX, 18.0);
  EXPECT_EQ(c.KPJ, 5.0);
}

// Whatever the wave's heading, the grid spans one wavelength in each
// direction (wavenumber step |kcx|, |kcy|) and the wave vector keeps its
// signs; order 1 still gets a grid the size check accepts.
TEST_F(validation_test, stokes_grid_spans_one_wavelength_in_any_heading) {
  struct grid_case {
    const char* name;
    std::int32_t ndim, order;
    double kcx, kcy;
    std::int32_t points;
  };
  const grid_case cases[] = {
      {"1-D toward -x", 1, 5, -0.1, 0.0, 11},
      {"2-D toward +x, -y", 2, 5, 0.08, -0.06, 11},
      {"2-D toward -x, -y", 2, 3, -3.0, -4.0, 7},
      {"2-D toward -x, +y", 2, 4, -0.5, 0.25, 9},
      {"1-D order 1", 1, 1, 2.0, 0.0, 4},
      {"1-D order 1 toward -x", 1, 1, -0.2, 0.0, 4},
      {"2-D order 1", 2, 1, 3.0, -4.0, 4},
      {"1-D order 2", 1, 2, 0.1, 0.0, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_TRUE(validate([&](config_state& s) {
                  quiet_linear_sea(s);
                  s.SOLVER = "Stokes";
                  s.NDIM = k.ndim;
                  s.STOKES_ORDER = k.order;
                  s.KCX = k.kcx;
                  s.KCY = k.kcy;
                }).empty());
    const auto& c = config();
    EXPECT_EQ(c.KCX, k.kcx);
    EXPECT_EQ(c.KCY, k.kcy);
    EXPECT_EQ(c.NX, k.points);
    EXPECT_DOUBLE_EQ(2.0 * c.KXMAX / c.NX, std::abs(k.kcx));
    if (k.ndim == 2) {
      EXPECT_EQ(c.NY, k.points);
      EXPECT_DOUBLE_EQ(2.0 * c.KYMAX / c.NY, std::abs(k.kcy));
    }
    EXPECT_DOUBLE_EQ(c.KPJ, std::hypot(k.kcx, k.kcy));
  }
}

TEST_F(validation_test, crossing_seas_combine_both_systems) {
  validate([](config_state& c) {
    quiet_linear_sea(c);
    c.ITYPE = 5;
    c.KP1 = 0.05;
    c.TP2 = 12.0;
  });
  const auto& c = config();
  const double omega2 = 2.0 * pi / 12.0;
  EXPECT_NEAR(omega_squared(c.KP2, -1.0) / (omega2 * omega2), 1.0, 1e-14);
  EXPECT_EQ(c.KP1, 0.05);
  EXPECT_EQ(c.KPJ, std::max(0.05, c.KP2));
  EXPECT_EQ(c.HS, 2.8284271247461903);
}

TEST_F(validation_test, grid_from_the_domain) {
  // kxmax = -8 in multiples of kp, and nx the power of two that resolves it
  // on 5000 m: 2^ceil(log2(5000 x 0.3216 / pi)) = 512.
  validate([](config_state& c) {
    quiet_linear_sea(c);
    c.TP = -1.0;
    c.KPJ = 0.0402;
    c.XDOM = 5000.0;
  });
  EXPECT_EQ(config().KXMAX, 8.0 * 0.0402);
  EXPECT_EQ(config().NX, 512);
  EXPECT_EQ(config().KYMAX, 8.0 * 0.0402);  // also in 1-D

  // kxmax = 0 takes the grid's own resolution of the domain.
  validate([](config_state& c) {
    quiet_linear_sea(c);
    c.KXMAX = 0.0;
    c.NX = 256;
    c.XDOM = 1000.0;
  });
  EXPECT_EQ(config().KXMAX, 256 * pi / 1000.0);
  EXPECT_EQ(config().NX, 256);

  // 2-D: y like x.
  validate([](config_state& c) {
    quiet_linear_sea(c);
    c.NDIM = 2;
    c.TP = -1.0;
    c.KPJ = 0.0402;
    c.XDOM = 5000.0;
    c.YDOM = 1200.0;
  });
  EXPECT_EQ(config().NX, 512);
  EXPECT_EQ(config().NY, 128);  // 1200 x 0.3216 / pi = 122.8
}

TEST_F(validation_test, padding_factors_and_dealiasing_warnings) {
  struct padding_case {
    const char* name;
    std::function<void(config_state&)> setup;
    int ny, fx, fy;
    std::vector<std::string> listing;
  };
  const std::vector<padding_case> cases = {
      {"1-D defaults", [](config_state& c) { quiet_linear_sea(c); }, 1, 1, 1, {}},
      {"1-D with ny 64", [](config_state& c) { quiet_linear_sea(c); c.NY = 64; }, 1, 1, 1,
       {" Warning: Inconsistent input file:", "      In 1D (ndim = 1) ny and Fy must be equal to one.",
        "      Continuing with corrected values (ny = Fy = 1)."}},
      {"1-D with ny 0", [](config_state& c) { quiet_linear_sea(c); c.NY = 0; }, 1, 1, 1,
       {" Warning: Inconsistent input file:", "      In 1D (ndim = 1) ny and Fy must be equal to one.",
        "      Continuing with corrected values (ny = Fy = 1)."}},
      {"1-D with Fx above M", [](config_state& c) { quiet_linear_sea(c); c.FX = 3; }, 1, 3, 1,
       {" Warning: Suspicious input file:", "      Unnecessary dealiasing. Set Fx = M for full dealiasing."}},
      {"1-D with Fx below M",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSM"; c.M = 4; c.FX = 3; }, 1, 3, 1,
       {" Warning: Suspicious input file:", "      Not using full dealiasing. Set Fx = M for full dealiasing."}},
      {"2-D defaults", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSM"; c.M = 3; c.NDIM = 2; c.NY = 64; },
       64, 3, 3, {}},
      {"2-D with Fx above and Fy below M",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.SOLVER = "HOSM";
         c.M = 3;
         c.NDIM = 2;
         c.NY = 64;
         c.FX = 4;
         c.FY = 2;
       },
       64, 4, 2,
       {" Warning: Suspicious input file:", "      Unnecessary dealiasing. Set Fx = Fy = M for full dealiasing.",
        " Warning: Suspicious input file:", "      Not using full dealiasing. Set Fx = Fy = M for full dealiasing."}},
  };
  for (const auto& p : cases) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(validate(p.setup), p.listing);
    EXPECT_EQ(config().NY, p.ny);
    EXPECT_EQ(config().FX, p.fx);
    EXPECT_EQ(config().FY, p.fy);
  }
}

TEST_F(validation_test, output_instants) {
  // Every entry blank selects no spatial output, whatever sf_nout says.
  EXPECT_EQ(validate([](config_state& c) {
              quiet_linear_sea(c);
              c.SF_NOUT = 50;
              c.TS_NOUT = 0;
            }),
            std::vector<std::string>{" Warning: No output selected."});
  EXPECT_EQ(config().SF_NOUT, 0);

  // Backwards: one more step beyond the (negative) end.
  const auto listing = validate([](config_state& c) {
    quiet_linear_sea(c);
    c.OUTPUT[14] = "swd";
    c.SF_NOUT = 6;
    c.TMAX = -50.0;
  });
  EXPECT_EQ(config().TMAX, -60.0);
  EXPECT_EQ(config().SF_NOUT, 7);
  EXPECT_TRUE(config().negative_tmax);
  ASSERT_EQ(listing.size(), 8u);
  EXPECT_EQ(listing[3], "       The tmax value after modification is: -60.0");
  EXPECT_EQ(listing[5], "       The output time step is calculated as tmax/(sf_nout-1): -10.0");

  // A point series with its instants.
  EXPECT_TRUE(validate([](config_state& c) {
                quiet_linear_sea(c);
                c.OUTPUT_TIMESERIES[0] = "eta";
              }).empty());
}

TEST_F(validation_test, breaking_choices_that_pass) {
  for (const char* solver : {"Linear", "HOSM"}) {
    SCOPED_TRACE(solver);
    validate([solver](config_state& c) {
      quiet_linear_sea(c);
      c.SOLVER = solver;
      c.M = c.SOLVER == std::string_view("HOSM") ? 3 : 1;
      c.BREAKING = 3;
    });
    EXPECT_EQ(config().BREAKING, 3);
  }
  EXPECT_TRUE(validate([](config_state& c) {
                quiet_linear_sea(c);
                c.BREAKING = 2;
                c.ODESOLVER = "rkf45_step";
              }).empty());
}

TEST_F(validation_test, file_names) {
  struct name_case {
    const char* outfile;
    const char* initfile;
    const char* stem;
    const char* init;
  };
  const std::vector<name_case> cases = {
      {"run.h5", "init.dat", "run", "init.dat"},
      {"case.swd", "init.dat", "case", "init.dat"},
      {"a.h5.swd", "init.dat", "a", "init.dat"},
      {"x.swdtest", "init.dat", "x", "init.dat"},
      {"run.swd", "", "run", "run.dat"},
      {"plain", "", "plain", "plain.dat"},
  };
  for (const auto& n : cases) {
    SCOPED_TRACE(n.outfile);
    validate([&n](config_state& c) {
      quiet_linear_sea(c);
      c.OUTFILE = n.outfile;
      c.INITFILE = n.initfile;
    });
    EXPECT_EQ(config().OUTFILE.str(), text::fit(n.stem, 200));
    EXPECT_EQ(config().INITFILE.str(), text::fit(n.init, 200));
  }
}

TEST_F(validation_test, time_series_points) {
  struct point_case {
    const char* name;
    int ndim, x_points, y_points;
    int count;
  };
  const std::vector<point_case> cases = {
      {"none", 1, 0, 0, 0}, {"three", 1, 3, 0, 3}, {"all", 1, 256, 0, 256}, {"2-D three and three", 2, 3, 3, 3},
  };
  for (const auto& p : cases) {
    SCOPED_TRACE(p.name);
    validate([&p](config_state& c) {
      quiet_linear_sea(c);
      c.NDIM = p.ndim;
      if (p.ndim == 2) c.NY = 64;
      for (int i = 0; i < p.x_points; ++i) c.TIME_SERIES_LOCATIONS_X[i] = 5.0 * i - 100.0;
      for (int i = 0; i < p.y_points; ++i) c.TIME_SERIES_LOCATIONS_Y[i] = 7.0 * i;
    });
    EXPECT_EQ(config().point_count, p.count);
  }
  // A value within 1e-8 of -666 ends the list; one just outside does not.
  validate([](config_state& c) {
    quiet_linear_sea(c);
    c.TIME_SERIES_LOCATIONS_X[0] = -666.0 + 2e-8;
    c.TIME_SERIES_LOCATIONS_X[1] = -666.0 + 5e-9;
  });
  EXPECT_EQ(config().point_count, 1);
  // Moving points at their exact positions pass.
  EXPECT_TRUE(validate([](config_state& c) {
                quiet_linear_sea(c);
                c.TIME_SERIES_SHIP_SPEED = {2.0, 0.0};
              }).empty());
}

// The echo of a completed run, read back as a completed group, validates to
// the same completed group: nothing derived is derived a second time (the
// added output instant, the grid of the domain, the stem of the output
// name) and no key the validation wrote refuses the run.
TEST_F(validation_test, the_echo_of_a_completed_group_validates_to_the_same_group) {
  testing_support::write_file("echo_spectrum.dat",
                              "n_freq\n3\nn_dir\n2\nfreqs\n0.05 0.1 0.2\ndirs\n0.0 90.0\n"
                              "spectrum\n0.5 0.5\n1.0 2.0\n0.25 0.25\n");
  struct echo_case {
    const char* name;
    std::function<void(config_state&)> setup;
  };
  const auto with_output = [](config_state& c) {
    c.OUTPUT[0] = "swd";
    c.SF_NOUT = 11;
    c.TMAX = 100.0;
  };
  const std::vector<echo_case> cases = {
      {"peak period, output instants", [&](config_state& c) { quiet_linear_sea(c); with_output(c); c.H = 30.0; }},
      {"backward run", [&](config_state& c) { quiet_linear_sea(c); with_output(c); c.TMAX = -50.0; }},
      {"zero-crossing period, gamma derived",
       [](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; c.TZ = 8.0; c.GAMMAJ = -1.0; c.H = 25.0; }},
      {"peak wavenumber, gamma derived",
       [](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; c.KPJ = 0.05; c.GAMMAJ = -1.0; c.H = 20.0; }},
      {"crossing seas",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.ITYPE = 5;
         c.KP1 = 0.05;
         c.TZ2 = 9.0;
         c.GAMMA2 = -1.0;
       }},
      // 128 pi / 100 back to points: 128.00000000000003, which asks for 256.
      {"grid resolution of the domain",
       [](config_state& c) { quiet_linear_sea(c); c.KXMAX = 0.0; c.NX = 128; c.XDOM = 100.0; }},
      {"nx not a power of two on a domain",
       [](config_state& c) { quiet_linear_sea(c); c.KXMAX = 0.0; c.NX = 100; c.XDOM = 1000.0; }},
      // From the shrunk kxmax the domain would give 32 points instead of 64.
      {"spectrum file, grid shrunk into it",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.ITYPE = 3;
         c.INITFILE = "echo_spectrum.dat";
         c.KXMAX = 0.2;
         c.XDOM = 1000.0;
       }},
      {"two-dimensional Stokes wave",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.SOLVER = "Stokes";
         c.NDIM = 2;
         c.KCX = 0.08;
         c.KCY = 0.06;
       }},
      {"output name with a repeated ending", [](config_state& c) { quiet_linear_sea(c); c.OUTFILE = "a.h5.h5"; }},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.name);
    validate(e.setup);
    const std::string completed = format_hosm(namelist::delimiter::quote);
    const std::string echo = format_hosm(namelist::delimiter::apostrophe);
    validate([&echo](config_state&) { ASSERT_TRUE(read_hosm_text(echo).ok()); }, input_group::completed);
    EXPECT_EQ(format_hosm(namelist::delimiter::quote), completed);
  }
}

// A completed group keeps its output instants and says so.
TEST_F(validation_test, a_completed_group_keeps_its_output_instants) {
  const auto listing = validate(
      [](config_state& c) {
        quiet_linear_sea(c);
        c.OUTPUT[0] = "swd";
        c.SF_NOUT = 12;
        c.TMAX = 110.0;
      },
      input_group::completed);
  EXPECT_EQ(config().TMAX, 110.0);
  EXPECT_EQ(config().SF_NOUT, 12);
  EXPECT_EQ(listing, (std::vector<std::string>{
                         " Info:", "       The input is the echo of a completed run: tmax and sf_nout already hold",
                         "       the added output instant and are used as they stand.",
                         "       The output time step is calculated as tmax/(sf_nout-1): 10.0"}));
}

// The peak period of a spectrum file sets kp, and a grid reaching beyond
// the file's highest frequency is shrunk just inside it.
TEST_F(validation_test, spectrum_file_sets_the_peak_and_bounds_the_grid) {
  testing_support::write_file("validation_spectrum.dat",
                              "n_freq\n3\nn_dir\n2\nfreqs\n0.05 0.1 0.2\ndirs\n0.0 90.0\n"
                              "spectrum\n0.5 0.5\n1.0 2.0\n0.25 0.25\n");
  const auto listing = validate([](config_state& c) {
    quiet_linear_sea(c);  // TP = 10 is given and ignored
    c.ITYPE = 3;
    c.INITFILE = "validation_spectrum.dat";
    c.KXMAX = 1.0;
    c.KYMAX = 1.0;
  });
  const double tp = config().TP, kp = config().KPJ, kx = config().KXMAX, ky = config().KYMAX;
  EXPECT_EQ(tp, 1.0 / 0.1);
  const double omega_p = 2.0 * pi * 0.1;
  EXPECT_NEAR(omega_squared(kp, -1.0) / (omega_p * omega_p), 1.0, 1e-14);
  const double omega_max = 2.0 * pi * 0.2;
  const double k_spec = omega_max * omega_max / g_default;
  EXPECT_EQ(kx, ky);
  EXPECT_LT(std::hypot(kx, ky), k_spec);
  EXPECT_GE(std::hypot(kx, ky) / 0.9990000128746033, k_spec * (1 - 1e-15));
  ASSERT_EQ(listing.size(), 7u);
  EXPECT_EQ(listing[0], " Warning:");
  EXPECT_EQ(listing[1], "      For itype=3 [read spectrum from S(f,th)], Tp is calculated from spectrum.");
  EXPECT_EQ(listing[2], "      Tz, Tp and kpJ in inputfile are therefore ignored.");
  EXPECT_EQ(listing[3], " Warning:");
  EXPECT_EQ(listing[4], "      Grid is outside the domain of the input spectrum. Adjusting kxmax and kymax.");
  EXPECT_EQ(listing[5], " Original values: kxmax = 1.0, kymax = 1.0");
  EXPECT_EQ(listing[6], line("New values: kxmax = ", kx, ", kymax = ", ky));

  // A blank INITFILE names the file the run reads, the output stem with
  // ".dat", already here; a missing one is reported by that name.
  std::filesystem::rename("validation_spectrum.dat", "named_after_output.dat");
  validate([](config_state& c) {
    quiet_linear_sea(c);
    c.ITYPE = 3;
    c.INITFILE = "";
    c.OUTFILE = "named_after_output.swd";
  });
  EXPECT_EQ(config().TP, 1.0 / 0.1);
  EXPECT_EQ(config().INITFILE.str(), text::fit("named_after_output.dat", 200));
  EXPECT_EXIT(
      {
        reset_config();
        quiet_linear_sea(config());
        config().ITYPE = 3;
        config().INITFILE = "";
        config().OUTFILE = "gone.h5";
        validate_input(io::output_unit);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(2), "^ I/O error: cannot open gone\\.dat: No such file or directory\n$");
}

}  // namespace
