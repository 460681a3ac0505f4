#include "driver/validation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "driver/input_messages.hpp"
#include "driver/sea_state_check.hpp"
#include "frame/io.hpp"
#include "initial/jonswap_sea_state.hpp"
#include "state/config.hpp"

namespace {

using namespace std::literals;
using input_messages::lines;
using input_messages::refuse;
using input_messages::with_values;

constexpr double pi = 3.141592653589793;
constexpr double ln2 = 0.6931471805599453;
// 0.999 in single precision.
constexpr double shrink_factor = 0.9990000128746033;
// End marker of the point lists and its tolerance (1e-8 in single precision).
constexpr double end_marker = -666.0;
constexpr double end_marker_tolerance = 9.99999993922529e-09;
constexpr std::int64_t count_limit = std::numeric_limits<std::int32_t>::max();

// Validation state of one call: the message unit, whether the group is a
// completed one, and the largest wavenumber of an input spectrum (ITYPE 3)
// for the grid rule.
struct validation_run {
  int unit;
  input_group group = input_group::given;
  double k_spec = 0.0;

  bool completed() const { return group == input_group::completed; }
};

config_state& cfg() { return config(); }

// ---------------------------------------------------------------------------
// Nonlinear order.
// ---------------------------------------------------------------------------
void check_order(validation_run& run) {
  if (cfg().M < 1)
    refuse(run.unit, {"Error: Inconsistent input file:", "     Nonlinear order M must be a positive integer.",
                      "     Illegal value in input file."});
}

// ---------------------------------------------------------------------------
// Solver and its order, second-order start and Stokes initial condition.
// ---------------------------------------------------------------------------
[[noreturn]] void refuse_stokes_itype(const validation_run& run, std::string_view solver) {
  const std::string reason = "     solver = '" + std::string(solver) + "' and itype = 4 (Stokes wave) are not compatible.";
  refuse(run.unit, {"Error: Inconsistent input file:", reason, "     Use solver = 'Stokes' instead.",
                    "Illegal combinations in input file."});
}

void warn_second_order_with_m2(const validation_run& run) {
  lines(run.unit, {"Warning: Suspicious input file:",
                   "     Usually 'solver = SecondOrder' or 'solver = SecondOrderODE' should be used with M = 2."});
}

void check_solver(validation_run& run) {
  auto& c = cfg();
  if (c.SOLVER == "Linear"sv) {
    if (c.M != 1)
      refuse(run.unit, {"Error: Inconsistent input file:", "       Only M = 1 is valid for solver = 'Linear'.",
                        "Illegal combination in input file."});
    if (c.INIT_SECONDORDER)
      refuse(run.unit, {"Error: Inconsistent input file:", "     init_secondorder must be false for solver = Linear.",
                        "Illegal combinations in input file."});
    if (c.ITYPE == 4) refuse_stokes_itype(run, "Linear");
  } else if (c.SOLVER == "SecondOrder"sv || c.SOLVER == "SecondOrderODE"sv) {
    const std::string solver(c.SOLVER.trim_blanks());
    if (c.M != 2) {
      const std::string reason = "     Only M = 2 is valid for solver = '" + solver + "'.";
      refuse(run.unit, {"Error: Inconsistent input file:", reason, "Illegal combinations in input file."});
    }
    if (c.ITYPE == 4) refuse_stokes_itype(run, solver);
  } else if (c.SOLVER == "HOSMexlin"sv) {
    if (c.M == 1)
      refuse(run.unit, {"Error: Suspicious input file:", "     Usually 'solver = Linear' should be used with M = 1.",
                        "Illegal combinations in input file."});
    if (c.M == 2) warn_second_order_with_m2(run);
    if (c.ITYPE == 4) refuse_stokes_itype(run, "HOSMexlin");
  } else if (c.SOLVER == "HOSM"sv) {
    if (c.M == 1) {
      lines(run.unit, {"Warning: Suspicious input file:", "     Usually 'solver = Linear' should be used with M = 1."});
      if (c.INIT_SECONDORDER)
        refuse(run.unit, {"Error: Inconsistent input file:", "     init_secondorder must be false for M = 1.",
                          "Illegal combinations in input file."});
    }
    if (c.M == 2) warn_second_order_with_m2(run);
    if (c.ITYPE == 4) {
      lines(run.unit, {"Warning: Suspicious input file:",
                       "     'solver = HOSM' with 'itype = 4' will use HOSM to solve for a Stokes wave.",
                       "     Usually it is better to use 'solver = Stokes' instead."});
      if (c.STOKES_ORDER < 3)
        refuse(run.unit,
               {"Error: Inconsistent input file:",
                "     When using solver = 'HOSM' and itype = 4 (Stokes wave) stokes_order must be at least 3.",
                "     Use solver = 'Stokes' instead (or increase stokes_order).", "Illegal combinations in input file."});
    }
  } else if (c.SOLVER == "Stokes"sv) {
    c.ITYPE = 4;
  } else {
    refuse(run.unit, {"Error in input file:", "     Solver must be one of the following:",
                      "     'Linear' | 'SecondOrder' | 'SecondOrderODE' | 'HOSM' | 'HOSMexlin'",
                      "Illegal value in input file."});
  }
}

// ---------------------------------------------------------------------------
// Initial sea state: periods, wavenumbers and peak enhancement.
// ---------------------------------------------------------------------------

// One JONSWAP wave system: the keys that describe it, and its names in
// messages.
struct jonswap_system {
  double& hs;
  double& tz;
  double& tp;
  double& kp;
  double& gamma;
  const char* hs_name;
  const char* kp_name;
  const char* gamma_name;
};

// Peak period of the zero-crossing period: the ratio Tz/Tp of a JONSWAP
// spectrum, 0.6673 + 0.05037 g - 0.00623 g^2 + 0.0003341 g^3, with gamma
// given or, when it is not positive, re-derived along with the period.
double peak_period_of_tz(const jonswap_system& s) {
  if (s.gamma > 0.0) {
    const double g = s.gamma;
    return s.tz / (((0.0003341 * g - 0.00623) * g + 0.05037) * g + 0.6673);
  }
  return tp_from_tz(s.hs, s.tz);
}

// Relative agreement at which two of Tz, Tp and kp describe the same peak.
constexpr double agreeing = 1e-9;
// A period derived with gamma re-derived from Hs and Tp (the completed input
// of such a run holds that gamma) follows Tz only to the iteration's own
// convergence in Tp, 1e-6 s in single precision.
constexpr double tz_iteration_slack = 9.999999974752427e-07;

bool agree(double value, double reference, double slack = 0.0) {
  return std::abs(value - reference) <= agreeing * std::abs(reference) + slack;
}

// Tz, Tp and kp given together describe one peak when each follows from
// the others: kp is the wavenumber of Tp at the run's depth and gravity, Tz
// the zero-crossing period that gives Tp. (The echo of a completed run holds
// all that the input gave and the validation derived.)
bool periods_agree(const jonswap_system& s) {
  const bool tz = s.tz > 0.0, tp = s.tp > 0.0, kp = s.kp > 0.0;
  if (tz && tp && !agree(peak_period_of_tz(s), s.tp, tz_iteration_slack)) return false;
  if (kp && tp) return agree(s.kp, wavenumber_from_period(s.tp));
  if (kp && tz) return agree(peak_period_of_tz(s), period_from_wavenumber(s.kp), tz_iteration_slack);
  return true;
}

void require_one_period(const validation_run& run, const jonswap_system& s) {
  const int given = (s.tz > 0.0) + (s.tp > 0.0) + (s.kp > 0.0);
  if (given == 0 || (given > 1 && !periods_agree(s)))
    refuse(run.unit, {"Error in input file:",
                      "     One and only one of kpJ, Tp and Tz of JONSWAP spectrum should be specified.",
                      "Illegal combinations in input file."});
}

// The steepness warnings judge the key the others follow from (Tz, else Tp,
// else kp), as when it is given alone.
void check_steepness(const jonswap_system& s) {
  const bool tz = s.tz > 0.0;
  const bool tp = !tz && s.tp > 0.0;
  const bool kp = !tz && !tp && s.kp > 0.0;
  check_breaking_steepness(s.hs, tz ? s.tz : -1.0, tp ? s.tp : -1.0, kp ? s.kp : -1.0);
}

// A negative height would give the square root of a negative variance.
void require_height(const validation_run& run, const jonswap_system& s) {
  if (!(s.hs >= 0.0)) {
    const std::string reason = std::string("     The significant wave height ") + s.hs_name + " must not be negative.";
    refuse(run.unit, {"Error in input file:", reason, "Illegal value in input file."});
  }
}

// Peak period from the zero-crossing period; a peak period given with it
// (and agreeing) stands.
void peak_period_from_tz(const validation_run& run, const jonswap_system& s) {
  if (!(s.tz > 0.0)) return;
  if (!(s.tp > 0.0)) s.tp = peak_period_of_tz(s);
  if (s.gamma > 7.0)
    lines(run.unit, {"Warning:", "     JONSWAP gamma is larger than 7. Approximate relationship between",
                     "     Tz and Tp from Vestrel-RP-C205 may be inaccurate."});
}

// Peak wavenumber from the peak period; a wavenumber given with it (and
// agreeing) stands.
void peak_wavenumber_from_tp(const jonswap_system& s) {
  if (s.tp > 0.0 && !(s.kp > 0.0)) s.kp = wavenumber_from_period(s.tp);
}

// The spectrum is built around kp; a period too long or too short for a
// double wavenumber leaves none.
void require_peak_wavenumber(const validation_run& run, double kp, const char* name) {
  if (!(kp > 0.0) || !std::isfinite(kp)) {
    const std::string reason = std::string("     The peak wavenumber ") + name + " must be a positive finite number; it is";
    refuse(run.unit, {"Error in input file:", with_values(reason, kp), "Illegal value in input file."});
  }
}

void gamma_from_peak(const jonswap_system& s) {
  if (s.gamma < 0.0) {
    s.tp = period_from_wavenumber(s.kp);
    s.gamma = jonswap_gamma(s.hs, s.tp);
  }
}

// gamma = 0 removes the peak enhancement entirely: gamma^r is 0 near the
// peak and the whole sea would sit in the tail.
void require_gamma(const validation_run& run, const jonswap_system& s) {
  if (!(s.gamma > 0.0)) {
    const std::string reason =
        std::string("     The JONSWAP peak enhancement factor ") + s.gamma_name + " must be positive; it is";
    const std::string hint = std::string("     (a negative ") + s.gamma_name + " is derived from Hs and Tp).";
    refuse(run.unit, {"Error in input file:", with_values(reason, s.gamma), hint, "Illegal value in input file."});
  }
}

// The cos^n spreading of a two-dimensional sea has no normalisation for
// negative n.
void require_spreading(const validation_run& run, std::int32_t n, const char* name) {
  if (cfg().NDIM == 2 && n < 0) {
    const std::string reason = std::string("     The directional spreading exponent ") + name + " must not be negative.";
    refuse(run.unit, {"Error in input file:", reason, "Illegal value in input file."});
  }
}

void jonswap_sea(validation_run& run) {
  auto& c = cfg();
  const jonswap_system s{c.HS, c.TZ, c.TP, c.KPJ, c.GAMMAJ, "Hs", "kpJ", "gammaJ"};
  require_one_period(run, s);
  require_height(run, s);
  check_steepness(s);
  peak_period_from_tz(run, s);
  peak_wavenumber_from_tp(s);
  require_peak_wavenumber(run, c.KPJ, s.kp_name);
  gamma_from_peak(s);
  require_gamma(run, s);
  require_spreading(run, c.NJ, "nJ");
  check_jonswap_validity(c.HS, c.KPJ);
}

// The name a blank INITFILE takes (with the file-name rules below).
std::string default_initfile(fixed_text<200> outfile);

void spectrum_file_sea(validation_run& run) {
  auto& c = cfg();
  if (c.TZ > 0.0 || c.TP > 0.0 || c.KPJ > 0.0)
    lines(run.unit, {"Warning:", "     For itype=3 [read spectrum from S(f,th)], Tp is calculated from spectrum.",
                     "     Tz, Tp and kpJ in inputfile are therefore ignored."});
  // A blank name stands for the file the run itself will read.
  const std::string file =
      c.INITFILE.is_blank() ? default_initfile(c.OUTFILE) : std::string(c.INITFILE.trim_blanks());
  const spectrum_periods periods = peak_period_from_spectrum_file(file);
  c.TP = periods.peak;
  c.KPJ = wavenumber_from_period(c.TP);
  require_peak_wavenumber(run, c.KPJ, "kpJ");
  run.k_spec = wavenumber_from_period(periods.shortest);
}

void stokes_wave(validation_run& run) {
  auto& c = cfg();
  if (c.INIT_SECONDORDER)
    refuse(run.unit, {"Error: Inconsistent input file:",
                      "     init_secondorder must be false for solver = 'Stokes' or itype = 4.",
                      "Illegal combinations in input file."});
  if (c.SOLVER == "HOSM"sv) {
    if (c.M < c.STOKES_ORDER)
      refuse(run.unit, {"Error: Inconsistent input file:", "     HOSM order M must be at least stokes_order.",
                        "Illegal combinations in input file."});
    if (c.M > c.STOKES_ORDER)
      lines(run.unit, {"Warning: Suspicious input file:",
                       "     Setting HOSM order M > stokes_order is experimental and not recommended.",
                       "     This will not produce an exact Stokes solution to order M."});
  }
  // The Stokes theory has orders 1 to 5.
  if (c.STOKES_ORDER < 1 || c.STOKES_ORDER > 5)
    refuse(run.unit, {"Error in input file:", with_values("     stokes_order must be 1, 2, 3, 4 or 5; it is", c.STOKES_ORDER),
                      "Illegal value in input file."});
  if (c.NDIM == 1) c.KCY = 0.0;
  // One wavelength per direction: the wavenumber step is |kcx| (|kcy|), so
  // harmonic j of the wave lies on grid mode j whichever way it travels; the
  // signs of kcx and kcy give its heading, which the Stokes wave carries in
  // its phase. 2 order + 1 points hold harmonics 1 to order, and no grid is
  // smaller than 4 points (order 1).
  const std::int32_t points = std::max(2 * c.STOKES_ORDER + 1, 4);
  c.NX = points;
  c.KXMAX = 0.5 * c.NX * std::abs(c.KCX);
  if (c.NDIM == 2) {
    c.NY = points;
    c.KYMAX = 0.5 * c.NY * std::abs(c.KCY);
  }
  c.KPJ = std::sqrt(c.KCX * c.KCX + c.KCY * c.KCY);
}

void crossing_seas(validation_run& run) {
  auto& c = cfg();
  const jonswap_system s1{c.HS1, c.TZ1, c.TP1, c.KP1, c.GAMMA1, "Hs1", "kp1", "gamma1"};
  const jonswap_system s2{c.HS2, c.TZ2, c.TP2, c.KP2, c.GAMMA2, "Hs2", "kp2", "gamma2"};
  require_one_period(run, s1);
  require_one_period(run, s2);
  require_height(run, s1);
  require_height(run, s2);
  check_steepness(s1);
  check_steepness(s2);
  peak_period_from_tz(run, s1);
  peak_period_from_tz(run, s2);
  peak_wavenumber_from_tp(s1);
  peak_wavenumber_from_tp(s2);
  require_peak_wavenumber(run, c.KP1, s1.kp_name);
  require_peak_wavenumber(run, c.KP2, s2.kp_name);
  gamma_from_peak(s1);
  gamma_from_peak(s2);
  require_gamma(run, s1);
  require_gamma(run, s2);
  require_spreading(run, c.N1, "n1");
  require_spreading(run, c.N2, "n2");
  check_jonswap_validity(c.HS1, c.KP1);
  check_jonswap_validity(c.HS2, c.KP2);
  c.KPJ = std::max(c.KP1, c.KP2);
  c.HS = std::sqrt(c.HS1 * c.HS1 + c.HS2 * c.HS2);
}

void influx_sea(validation_run& run) {
  auto& c = cfg();
  if (c.NDIM != 1)
    refuse(run.unit, {"Error in input file:", "     Influxing (itype = 6) can only be used with ndim = 1."});
  if (!io::file_exists(c.INFLUX_FILE.trim_blanks()))
    refuse(run.unit, {"File with influxing data cannot be found. Check 'influx_file' in input file."});
}

void check_sea_state(validation_run& run) {
  // Every period, wavenumber and frequency below comes from g.
  if (!(cfg().G > 0.0) || !std::isfinite(cfg().G))
    refuse(run.unit, {"Error in input file:", with_values("     g must be a positive number; it is", cfg().G),
                      "Illegal value in input file."});
  switch (cfg().ITYPE) {
    case 1: jonswap_sea(run); break;
    case 2: break;  // stored fields: read by the initial condition
    case 3: spectrum_file_sea(run); break;
    case 4: stokes_wave(run); break;
    case 5: crossing_seas(run); break;
    case 6: influx_sea(run); break;
    default:
      refuse(run.unit, {"Error in input file:", "     Only itype = 1,2,3,4,5 or 6 are valid initial conditions.",
                        "Illegal value in input file."});
  }
}

// ---------------------------------------------------------------------------
// Wavenumber range and grid from the domain.
// ---------------------------------------------------------------------------

// Smallest power of two 2^n >= x, computed as ceil(ln x / ln 2); 0 when n
// lies outside 0..30 (the grid-size check then stops the run, as for any
// nx below 4).
std::int32_t power_of_two_at_least(double x) {
  const double n = std::ceil(std::log(x) / ln2);
  if (!(n >= 0.0 && n <= 30.0)) return 0;
  return std::int32_t{1} << static_cast<int>(n);
}

// The grid spacing is pi / kxmax: a maximum wavenumber that is not a
// positive finite number gives no grid.
void require_grid_wavenumbers(const validation_run& run) {
  auto& c = cfg();
  const char* hint = "     (a negative value counts in multiples of kpJ; a Stokes wave takes nx |kcx| / 2 and ny |kcy| / 2)";
  if (!(c.KXMAX > 0.0) || !std::isfinite(c.KXMAX))
    refuse(run.unit, {"Error in input file:", with_values("     kxmax must be a positive finite number; it is", c.KXMAX),
                      hint, "Illegal value in input file."});
  if (c.NDIM == 2) {
    if (!(c.KYMAX > 0.0) || !std::isfinite(c.KYMAX))
      refuse(run.unit, {"Error in input file:", with_values("     kymax must be a positive finite number; it is", c.KYMAX),
                        hint, "Illegal value in input file."});
  } else if (!std::isfinite(c.KYMAX)) {
    refuse(run.unit, {"Error in input file:", with_values("     kymax must be a finite number; it is", c.KYMAX), hint,
                      "Illegal value in input file."});
  }
}

void check_wavenumber_range(validation_run& run) {
  auto& c = cfg();
  if (c.KXMAX < 0.0) c.KXMAX = -c.KXMAX * c.KPJ;
  if (c.KYMAX < 0.0) c.KYMAX = -c.KYMAX * c.KPJ;
  // A completed group holds the grid that the domain gave: from a maximum
  // wavenumber made from nx it would give nx again only to rounding (and a
  // power of two in place of any other nx), and ITYPE 3 has shrunk it since.
  if (c.ITYPE != 4 && !run.completed()) {
    if (c.KXMAX > 0.0 && c.XDOM > 0.0) c.NX = power_of_two_at_least(c.XDOM * c.KXMAX / pi);
    if (c.KYMAX > 0.0 && c.YDOM > 0.0) c.NY = power_of_two_at_least(c.YDOM * c.KYMAX / pi);
    if (c.KXMAX == 0.0 && c.XDOM > 0.0) c.KXMAX = c.NX * pi / c.XDOM;
    if (c.KYMAX == 0.0 && c.YDOM > 0.0) c.KYMAX = c.NY * pi / c.YDOM;
  }
  require_grid_wavenumbers(run);
  if (c.ITYPE == 3 && std::sqrt(c.KXMAX * c.KXMAX + c.KYMAX * c.KYMAX) >= run.k_spec) {
    lines(run.unit, {"Warning:", "     Grid is outside the domain of the input spectrum. Adjusting kxmax and kymax."});
    io::write_free(run.unit, "Original values: kxmax = ", c.KXMAX, ", kymax = ", c.KYMAX);
    // k_spec is at least the positive peak wavenumber and both maxima are
    // finite, so the shrinking ends; it stops at the latest when both reach 0.
    while (!(std::sqrt(c.KXMAX * c.KXMAX + c.KYMAX * c.KYMAX) < run.k_spec) && (c.KXMAX != 0.0 || c.KYMAX != 0.0)) {
      c.KXMAX *= shrink_factor;
      c.KYMAX *= shrink_factor;
    }
    io::write_free(run.unit, "New values: kxmax = ", c.KXMAX, ", kymax = ", c.KYMAX);
  }
}

// ---------------------------------------------------------------------------
// Spatial output instants, time-series instants and the outputs chosen.
// ---------------------------------------------------------------------------
// Every output instant is a multiple of tmax.
void require_finite_tmax(const validation_run& run, double tmax) {
  if (!std::isfinite(tmax))
    refuse(run.unit, {"Error in input file:", with_values("     tmax must be a finite number; it is", tmax),
                      "Illegal value in input file."});
}

// The echo of a completed run holds tmax and sf_nout with the instant
// beyond the requested end already added; added again, the run would end
// one output step later.
void note_completed_instants(const validation_run& run) {
  const auto& c = cfg();
  require_finite_tmax(run, c.TMAX);
  io::write_free(run.unit, "Info:");
  io::write_free(run.unit, "      The input is the echo of a completed run: tmax and sf_nout already hold");
  io::write_free(run.unit, "      the added output instant and are used as they stand.");
  io::write_free(run.unit, "      The output time step is calculated as tmax/(sf_nout-1): ",
                 c.TMAX / static_cast<double>(c.SF_NOUT - 1));
}

void check_output_instants(validation_run& run) {
  auto& c = cfg();
  bool all_blank = true;
  for (const auto& entry : c.OUTPUT) all_blank = all_blank && entry.is_blank();
  if (all_blank) {
    c.SF_NOUT = 0;
  } else {
    if (c.SF_NOUT < 1)
      refuse(run.unit, {"Error in input file:", "     sf_nout must be positive when spatial output is selected.",
                        "     The output time step is calculated as tmax/(sf_nout-1).",
                        "     Illegal value in input file."});
    if (c.SF_NOUT == 1)
      refuse(run.unit, {"Error in input file:",
                        "     sf_nout must be an integeter larger than 1 when spatial output is selected.",
                        "     The output time step is calculated as tmax/(sf_nout-1).",
                        "     Illegal value in input file."});
    if (run.completed()) {
      note_completed_instants(run);
      return;
    }
    // One instant is added below; the count must still fit.
    if (c.SF_NOUT >= count_limit)
      refuse(run.unit, {"Error in input file:", with_values("     sf_nout must be smaller than", count_limit),
                        "     Illegal value in input file."});
    const std::int64_t n = c.SF_NOUT;
    require_finite_tmax(run, c.TMAX + c.TMAX / static_cast<double>(n - 1));
    c.TMAX = c.TMAX + c.TMAX / static_cast<double>(n - 1);
    c.SF_NOUT = static_cast<std::int32_t>(n + 1);
    io::write_free(run.unit, "Info:");
    io::write_free(run.unit, "      One more time step has been added on tmax to avoid numerical errors");
    io::write_free(run.unit, "      in post analysis tools.");
    io::write_free(run.unit, "      The tmax value after modification is:", c.TMAX);
    io::write_free(run.unit, "      The sf_out value after modification is:", c.SF_NOUT);
    io::write_free(run.unit, "      The output time step is calculated as tmax/(sf_nout-1): ",
                   c.TMAX / static_cast<double>(n));
    io::write_free(run.unit, "      Please check whether this time step is suitable for your applications.");
    io::write_free(run.unit, "      It is worthy to do some quality convergence tests on the wave generated.");
  }
  require_finite_tmax(run, c.TMAX);
}

void check_time_series_instants(validation_run& run) {
  auto& c = cfg();
  if (c.TS_NOUT < 0)
    refuse(run.unit, {"Error in input file:", "     ts_nout must not be negative.", "Illegal value in input file."});
  const auto& series = c.OUTPUT_TIMESERIES;
  const bool series_selected = any_equals(series, "eta") || any_equals(series, "psi") || any_equals(series, "stat") ||
                               any_equals(series, "invariants");
  if (c.TS_NOUT == 0 && series_selected)
    refuse(run.unit, {"Error in input file:",
                      "     ts_nout must be positive when time series are selected in output_timeseries.",
                      "Illegal combination of values in input file."});
}

void check_no_output(const validation_run& run) {
  if (cfg().TS_NOUT == 0 && cfg().SF_NOUT == 0) io::write_free(run.unit, "Warning: No output selected.");
}

// The current wave-data layout writes a step only for layout codes 1 and
// 3; code 2 needs potential spectra below the surface that the kinematics
// do not give. The older layout ("swd_old" without "swd") writes every
// step whatever the code.
void check_wave_data_layout(const validation_run& run) {
  const auto& c = cfg();
  const bool older_layout = any_equals(c.OUTPUT, "swd_old") && !any_equals(c.OUTPUT, "swd");
  if (older_layout) return;
  if (c.SWD_FMT == 2)
    refuse(run.unit,
           {"Error in input file:",
            "     For using swd_fmt = 2, get_psih and get_psih_t must be implemented in kinematics class.",
            "Illegal value in input file."});
  if (c.SWD_FMT != 1 && c.SWD_FMT != 3)
    refuse(run.unit, {"Error in input file:",
                      "     Valid values for swd_fmt are 1 (elevation and potential) or 3 (elevation only).",
                      "Illegal value in input file."});
}

// The event monitor watches the spatial output instants and keeps a ring
// of past states over the output step.
void check_events(const validation_run& run) {
  const auto& c = cfg();
  if (!(c.S_ETAC > 0.0 && c.S_TLAG > 0.0)) return;
  if (c.SF_NOUT == 0)
    refuse(run.unit, {"Error in input file:",
                      "     The event monitor (s_etac > 0 and s_tlag > 0) needs spatial output (output and sf_nout).",
                      "Illegal combination of values in input file."});
  if (c.TMAX < 0.0)
    refuse(run.unit, {"Error in input file:",
                      "     The event monitor (s_etac > 0 and s_tlag > 0) cannot be used with a negative tmax.",
                      "Illegal combination of values in input file."});
}

// ---------------------------------------------------------------------------
// Padding factors, grid sizes and dealiasing.
// ---------------------------------------------------------------------------
void set_padding_factors() {
  auto& c = cfg();
  if (c.FX < 0) c.FX = c.M;
  if (c.FY < 0) {
    if (c.NDIM == 1) c.FY = 1;
    if (c.NDIM == 2) c.FY = c.M;
  }
}

// Points along one direction of the extended grid.
std::int64_t padded_count(std::int32_t n, std::int32_t f) {
  if (f >= 2) return static_cast<std::int64_t>(n) * (static_cast<std::int64_t>(f) + 1) / 2;
  return n;
}

// Grid counts are 32-bit: the points of both grids, the state of the
// integrators (2 nx ny) and the values of two half spectra (4 nxh ny).
void require_countable_grid(const validation_run& run) {
  const auto& c = cfg();
  const std::int64_t nx = c.NX, ny = c.NY;
  const std::int64_t nx_ext = padded_count(c.NX, c.FX);
  const std::int64_t ny_ext = padded_count(c.NY, c.FY);
  const bool too_large = 2 * nx * ny > count_limit || 4 * (nx / 2 + 1) * ny > count_limit ||
                         nx_ext > count_limit || ny_ext > count_limit || nx_ext * ny_ext > count_limit;
  if (too_large)
    refuse(run.unit, {"Error in input file:",
                      with_values("     The grid has too many points: nx =", c.NX, ", ny =", c.NY, ", Fx =", c.FX,
                                  ", Fy =", c.FY),
                      "     2 nx ny and the points of the padded grid must stay below 2147483648.",
                      "Illegal value in input file."});
}

void check_grid_sizes(validation_run& run) {
  auto& c = cfg();
  if (c.NX < 4) refuse(run.unit, {"Error in input file:", "     nx is too small.", "Illegal value in input file."});
  if (c.NDIM == 2 && c.NY < 4)
    refuse(run.unit, {"Error in input file:", "     ny is too small.", "Illegal value in input file."});
  if (c.NDIM == 1) {
    // Arrays of nx by ny values are made from the keys themselves, so an ny
    // below 1 is corrected as well as one above.
    if (c.NY != 1 || c.FY > 1) {
      lines(run.unit, {"Warning: Inconsistent input file:", "     In 1D (ndim = 1) ny and Fy must be equal to one.",
                       "     Continuing with corrected values (ny = Fy = 1)."});
      c.NY = 1;
      c.FY = 1;
    }
    if (c.FX > c.M)
      lines(run.unit, {"Warning: Suspicious input file:", "     Unnecessary dealiasing. Set Fx = M for full dealiasing."});
    else if (c.FX < c.M)
      lines(run.unit,
            {"Warning: Suspicious input file:", "     Not using full dealiasing. Set Fx = M for full dealiasing."});
  } else if (c.NDIM == 2) {
    if (c.FX > c.M || c.FY > c.M)
      lines(run.unit,
            {"Warning: Suspicious input file:", "     Unnecessary dealiasing. Set Fx = Fy = M for full dealiasing."});
    if (c.FX < c.M || c.FY < c.M)
      lines(run.unit,
            {"Warning: Suspicious input file:", "     Not using full dealiasing. Set Fx = Fy = M for full dealiasing."});
  } else {
    refuse(run.unit, {"Error in input file:", "     ndim must be 1 or 2.", "Illegal value in input file."});
  }
  require_countable_grid(run);
}

// ---------------------------------------------------------------------------
// Breaking, time step of the fixed-step integrator and variable depth.
// ---------------------------------------------------------------------------
void check_breaking(const validation_run& run) {
  const auto& c = cfg();
  switch (c.BREAKING) {
    case 0:
    case 3: break;
    case 1:
    case 2:
      if (!(c.ODESOLVER == "rkf45_step"sv))
        refuse(run.unit, {"Error in input file:", "     When breaking = 1 or 2, odesolver must be 'rkf45_step'.",
                          "Illegal combination of values in input file."});
      // The smooth filter exp(-(k / (kpJ beta_1))^beta_2) needs a positive
      // scale; otherwise it is not a number and would fill the sea with it.
      if (c.BREAKING == 2 && !(c.KPJ * c.BETA_1 > 0.0 && std::isfinite(c.KPJ * c.BETA_1)))
        refuse(run.unit, {"Error in input file:", "     When breaking = 2, kpJ and beta_1 must be positive.",
                          "Illegal combination of values in input file."});
      break;
    case 4:
    case 5:
      if (!(c.SOLVER == "HOSM"sv))
        refuse(run.unit, {"Error in input file:", "     breaking = 4 or 5 can only be used with the HOSM solver.",
                          "Illegal combination of values in input file."});
      break;
    default:
      refuse(run.unit, {"Error in input file:", "     Valid values for breaking are 0, 1, 2, 3, 4 or 5.",
                        "Illegal value in input file."});
  }
}

// The fixed-step integrator steps by dt towards tmax.
void check_fixed_time_step(const validation_run& run) {
  const auto& c = cfg();
  if (c.ODESOLVER == "rkf45_step"sv && !(c.DT > 0.0 && std::isfinite(c.DT)))
    refuse(run.unit, {"Error in input file:", with_values("     dt must be positive when odesolver = 'rkf45_step'; it is", c.DT),
                      "Illegal value in input file."});
}

void check_variable_depth(const validation_run& run) {
  const auto& c = cfg();
  if (c.VARDEPTH == 0) return;
  if (c.VARDEPTH == 1 || c.VARDEPTH == 2) {
    if (c.NDIM != 1)
      refuse(run.unit, {"Error in input file:",
                        "     Varible depth (vardepth = 1 or 2) can only be used with ndim = 1.",
                        "Illegal value in input file."});
    if (!io::file_exists(c.BATHYMETRY_FILE.trim_blanks()))
      refuse(run.unit, {"File with bathymetry cannot be found. Check 'bathymetry_file' in input file."});
    return;
  }
  refuse(run.unit, {"Error in input file:", "     Valid values for vardepth are 0, 1 or 2.",
                    "Illegal value in input file."});
}

// The influx boundary and the bathymetry belong to the HOSM model; another
// solver would run calm water or constant depth instead. The influx
// series drives the run forward from t = 0, and its damping zones would
// amplify a backward one.
void check_hosm_only_features(const validation_run& run) {
  const auto& c = cfg();
  if (c.ITYPE == 6 && !(c.SOLVER == "HOSM"sv))
    refuse(run.unit, {"Error in input file:", "     Influxing (itype = 6) can only be used with the HOSM solver.",
                      "Illegal combination of values in input file."});
  if (c.ITYPE == 6 && c.TMAX < 0.0)
    refuse(run.unit, {"Error in input file:", "     Influxing (itype = 6) cannot be used with a negative tmax.",
                      "Illegal combination of values in input file."});
  if ((c.VARDEPTH == 1 || c.VARDEPTH == 2) && !(c.SOLVER == "HOSM"sv))
    refuse(run.unit, {"Error in input file:",
                      "     Variable depth (vardepth = 1 or 2) can only be used with the HOSM solver.",
                      "Illegal combination of values in input file."});
}

// ---------------------------------------------------------------------------
// File names, backward run, run date and time-series points.
// ---------------------------------------------------------------------------

// Removes the last occurrence of ending and everything after it.
void cut_at_last(fixed_text<200>& name, std::string_view ending) {
  const std::string_view text = name.view();
  const std::size_t at = text.rfind(ending);
  if (at != std::string_view::npos) name.assign(text.substr(0, at));
}

// The name a blank INITFILE takes: the output stem (OUTFILE without its
// ".h5" and ".swd" endings) followed by ".dat".
std::string default_initfile(fixed_text<200> outfile) {
  cut_at_last(outfile, ".h5");
  cut_at_last(outfile, ".swd");
  return std::string(outfile.trim_blanks()) + ".dat";
}

// The OUTFILE of a completed group is the stem already (cut again, a.h5.h5
// would lose its second ".h5").
void settle_file_names(const validation_run& run) {
  auto& c = cfg();
  if (c.INITFILE.is_blank())
    c.INITFILE.assign(run.completed() ? std::string(c.OUTFILE.trim_blanks()) + ".dat" : default_initfile(c.OUTFILE));
  if (!run.completed()) {
    cut_at_last(c.OUTFILE, ".h5");
    cut_at_last(c.OUTFILE, ".swd");
  }
}

// Number of leading entries before the first end marker; all of them when
// there is none.
std::int32_t leading_points(const std::array<double, 256>& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (std::abs(list[i] - end_marker) < end_marker_tolerance) return static_cast<std::int32_t>(i);
  return static_cast<std::int32_t>(list.size());
}

void check_points(const validation_run& run) {
  auto& c = cfg();
  c.point_count = leading_points(c.TIME_SERIES_LOCATIONS_X);
  if (c.NDIM == 2) {
    if (leading_points(c.TIME_SERIES_LOCATIONS_Y) != c.point_count)
      refuse(run.unit,
             {"Error in input file:",
              "     'time_series_locations_x' and 'time_series_locations_y' must have same length.",
              "Illegal value in input file."});
  } else if (c.NDIM == 1) {
    if (c.TIME_SERIES_SHIP_SPEED[1] != 0.0)
      refuse(run.unit, {"Error in input file:", "     When ndim = 1, 'time_series_ship_speed(2) should be zero.",
                        "Illegal value in input file."});
  }
  const bool moving = c.TIME_SERIES_SHIP_SPEED[0] != 0.0 || c.TIME_SERIES_SHIP_SPEED[1] != 0.0;
  if (moving && !c.TIME_SERIES_LOCATIONS_EXACT)
    refuse(run.unit,
           {"Error in input file:",
            "     If 'time_series_ship_speed' is nonzero, 'time_series_locations_exact' must be True.",
            "Illegal value in input file."});
}

}  // namespace

void validate_input(int unit, input_group group) {
  validation_run run{unit, group};
  auto& c = cfg();
  check_order(run);
  check_solver(run);
  check_sea_state(run);
  check_wavenumber_range(run);
  check_output_instants(run);
  check_time_series_instants(run);
  check_no_output(run);
  check_wave_data_layout(run);
  check_events(run);
  set_padding_factors();
  check_grid_sizes(run);
  check_breaking(run);
  check_fixed_time_step(run);
  check_variable_depth(run);
  check_hosm_only_features(run);
  settle_file_names(run);
  if (c.TMAX < 0.0) c.negative_tmax = true;
  c.run_date = date_stamp();
  check_points(run);
}
