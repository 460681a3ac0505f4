// Inputs that the validation refuses: each case starts from a sea that
// passes silently, changes what the rule looks at, and must end the run
// (exit status 1) with exactly the listing given, warnings before the error
// block included.

#include <cstdint>
#include <string>
#include <vector>

#include "driver/sea_state_check.hpp"
#include "validation_fixture.hpp"

namespace {

using namespace validation_testing;

// One refused input. The listing is compared line by line as a whole, so leading blanks, spelling
// and the order of warnings and errors all count.
struct refusal_case {
  const char* name;
  std::function<void(config_state&)> setup;
  std::vector<std::string> listing;
};

// Lines shared by several cases. Some rules end with a similar but different line: an order below
// one closes with six leading blanks, and the linear solver with M = 3 says "combination" in the
// singular. Those lines are written out in their cases and must not be replaced by these
// constants.
const std::string stokes_instead = "      Use solver = 'Stokes' instead.";
const std::string combinations = " Illegal combinations in input file.";
const std::string illegal_value = " Illegal value in input file.";
const std::string value_combination = " Illegal combination of values in input file.";

// Makes a file that can be found. Its single number is enough for the validation, which looks for
// the influx and bathymetry files.
void touch(const char* name) { testing_support::write_file(name, "1.0\n"); }

// The quiet sea has M = 1 and the linear solver, so a case that aims at a later rule must first
// satisfy the earlier ones. The Stokes wave with SecondOrder sets M = 2, for example, because with
// M = 1 the order rule would end the run before the wave type is looked at. Warnings do not end
// the run: HOSM with M = 1 only warns and goes on to the next error, while HOSMexlin with M = 1 is
// refused at once.
std::vector<refusal_case> order_and_solver_cases() {
  return {
      {"order below one", [](config_state& c) { quiet_linear_sea(c); c.M = 0; },
       {" Error: Inconsistent input file:", "      Nonlinear order M must be a positive integer.",
        "      Illegal value in input file."}},
      {"linear with M 3", [](config_state& c) { quiet_linear_sea(c); c.M = 3; },
       {" Error: Inconsistent input file:", "        Only M = 1 is valid for solver = 'Linear'.",
        " Illegal combination in input file."}},
      {"linear with second-order start", [](config_state& c) { quiet_linear_sea(c); c.INIT_SECONDORDER = true; },
       {" Error: Inconsistent input file:", "      init_secondorder must be false for solver = Linear.", combinations}},
      {"linear Stokes wave", [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 4; },
       {" Error: Inconsistent input file:",
        "      solver = 'Linear' and itype = 4 (Stokes wave) are not compatible.", stokes_instead, combinations}},
      {"second order with M 3", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "SecondOrder"; c.M = 3; },
       {" Error: Inconsistent input file:", "      Only M = 2 is valid for solver = 'SecondOrder'.", combinations}},
      {"second order Stokes wave",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "SecondOrder"; c.M = 2; c.ITYPE = 4; },
       {" Error: Inconsistent input file:",
        "      solver = 'SecondOrder' and itype = 4 (Stokes wave) are not compatible.", stokes_instead, combinations}},
      {"second-order ODE with M 1", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "SecondOrderODE"; },
       {" Error: Inconsistent input file:", "      Only M = 2 is valid for solver = 'SecondOrderODE'.", combinations}},
      {"second-order ODE Stokes wave",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "SecondOrderODE"; c.M = 2; c.ITYPE = 4; },
       {" Error: Inconsistent input file:",
        "      solver = 'SecondOrderODE' and itype = 4 (Stokes wave) are not compatible.", stokes_instead,
        combinations}},
      {"HOSMexlin with M 1", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSMexlin"; },
       {" Error: Suspicious input file:", "      Usually 'solver = Linear' should be used with M = 1.", combinations}},
      {"HOSMexlin with M 2 and a Stokes wave",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSMexlin"; c.M = 2; c.ITYPE = 4; },
       {" Warning: Suspicious input file:",
        "      Usually 'solver = SecondOrder' or 'solver = SecondOrderODE' should be used with M = 2.",
        " Error: Inconsistent input file:",
        "      solver = 'HOSMexlin' and itype = 4 (Stokes wave) are not compatible.", stokes_instead, combinations}},
      {"HOSM with M 1 and second-order start",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSM"; c.INIT_SECONDORDER = true; },
       {" Warning: Suspicious input file:", "      Usually 'solver = Linear' should be used with M = 1.",
        " Error: Inconsistent input file:", "      init_secondorder must be false for M = 1.", combinations}},
      {"HOSM Stokes wave of order 2",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.SOLVER = "HOSM";
         // Order 3 keeps clear of the warning for M = 1 and is not below the Stokes order, so the
         // rule that M must reach stokes_order has nothing to say here.
         c.M = 3;
         c.ITYPE = 4;
         // One below the smallest order that HOSM accepts for a Stokes wave, which is 3.
         c.STOKES_ORDER = 2;
       },
       {" Warning: Suspicious input file:",
        "      'solver = HOSM' with 'itype = 4' will use HOSM to solve for a Stokes wave.",
        "      Usually it is better to use 'solver = Stokes' instead.", " Error: Inconsistent input file:",
        "      When using solver = 'HOSM' and itype = 4 (Stokes wave) stokes_order must be at least 3.",
        "      Use solver = 'Stokes' instead (or increase stokes_order).", combinations}},
      {"solver in lower case", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "linear"; },
       {" Error in input file:", "      Solver must be one of the following:",
        "      'Linear' | 'SecondOrder' | 'SecondOrderODE' | 'HOSM' | 'HOSMexlin'", illegal_value}},
  };
}

// One listing for several situations: no period at all, two keys that describe different peaks,
// and the same for either system of crossing seas. The text names kpJ, Tp and Tz even where the
// keys at fault are KP1 or TP2. Keys that agree are accepted together, so a case has to make them
// disagree.
const std::vector<std::string> one_period_only = {
    " Error in input file:", "      One and only one of kpJ, Tp and Tz of JONSWAP spectrum should be specified.",
    combinations};

// The quiet sea gives Tp = 10, and -1 stands for a period not given. The statement order inside a
// setup matters where wavenumber_from_period is called, as it uses the depth set at that moment.
// For a period of 10 s and g near 9.81 the deep-water wavenumber is about 0.0402, but in 20 m of
// water it is about 0.0518. Computing KPJ before H is set therefore gives the mismatch that the
// deep-water case needs, while the case before it sets H first and differs by the period alone.
std::vector<refusal_case> sea_state_cases() {
  return {
      {"group with defaults only", [](config_state&) {}, one_period_only},
      {"two periods", [](config_state& c) { quiet_linear_sea(c); c.TZ = 8.0; }, one_period_only},
      {"no period", [](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; }, one_period_only},
      // Keys given together must describe the same peak to 1e-9.
      {"peak wavenumber of a period 2e-8 away",
       [](config_state& c) { quiet_linear_sea(c); c.H = 20.0; c.KPJ = wavenumber_from_period(10.0 * (1 + 2e-8)); },
       one_period_only},
      {"peak wavenumber of the deep-water period in finite depth",
       [](config_state& c) { quiet_linear_sea(c); c.KPJ = wavenumber_from_period(10.0); c.H = 20.0; },
       one_period_only},
      {"zero-crossing period and peak wavenumber of other peaks",
       [](config_state& c) {
         quiet_linear_sea(c);
         // Takes away the period of the quiet sea, so that Tz and kpJ are the only two keys left
         // to disagree.
         c.TP = -1.0;
         c.TZ = 8.0;
         // With gamma 3.3, Tz = 8 means Tp = 8 / 0.77768 = 10.287. A peak at 10.3 is about 0.13
         // percent away, close enough to look right but far outside the tolerance of 1e-9.
         c.KPJ = wavenumber_from_period(10.3);
       },
       one_period_only},
      {"all three, the zero-crossing period off by 1e-5 s",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.TP = 8.0 / 0.7776828507383602;  // the peak period of Tz = 8 with gamma 3.3
         // Derived from the Tp just set, so these two keys agree with each other and Tz alone is
         // out of line.
         c.KPJ = wavenumber_from_period(c.TP);
         // The offset is 1e-5 / 8, about 1.3e-6 in relative terms, which is above the tolerance of
         // 1e-9. Without it the three keys would describe the same peak.
         c.TZ = 8.0 + 1e-5;
       },
       one_period_only},
      {"gravity zero", [](config_state& c) { quiet_linear_sea(c); c.G = 0.0; },
       {" Error in input file:", "      g must be a positive number; it is 0.0", illegal_value}},
      {"negative height", [](config_state& c) { quiet_linear_sea(c); c.HS = -1.0; },
       {" Error in input file:", "      The significant wave height Hs must not be negative.", illegal_value}},
      {"zero peak enhancement", [](config_state& c) { quiet_linear_sea(c); c.GAMMAJ = 0.0; },
       {" Error in input file:", "      The JONSWAP peak enhancement factor gammaJ must be positive; it is 0.0",
        "      (a negative gammaJ is derived from Hs and Tp).", illegal_value}},
      // The period ratio of gamma = 1e300 is infinite: Tp becomes 0 and no
      // peak wavenumber follows from it.
      {"no peak wavenumber from the period",
       [](config_state& c) { quiet_linear_sea(c); c.TP = -1.0; c.TZ = 8.0; c.GAMMAJ = 1e300; },
       {" Warning:", "      JONSWAP gamma is larger than 7. Approximate relationship between",
        "      Tz and Tp from Vestrel-RP-C205 may be inaccurate.", " Error in input file:",
        "      The peak wavenumber kpJ must be a positive finite number; it is -1.0", illegal_value}},
      {"negative spreading in 2-D",
       [](config_state& c) { quiet_linear_sea(c); c.NDIM = 2; c.NJ = -2; },
       {" Error in input file:", "      The directional spreading exponent nJ must not be negative.",
        illegal_value}},
      {"Stokes solver with second-order start",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "Stokes"; c.INIT_SECONDORDER = true; },
       {" Error: Inconsistent input file:",
        "      init_secondorder must be false for solver = 'Stokes' or itype = 4.", combinations}},
      {"HOSM order below the Stokes order",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "HOSM"; c.M = 3; c.ITYPE = 4; },
       {" Warning: Suspicious input file:",
        "      'solver = HOSM' with 'itype = 4' will use HOSM to solve for a Stokes wave.",
        "      Usually it is better to use 'solver = Stokes' instead.", " Error: Inconsistent input file:",
        "      HOSM order M must be at least stokes_order.", combinations}},
      {"Stokes order 6", [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "Stokes"; c.STOKES_ORDER = 6; },
       {" Error in input file:", "      stokes_order must be 1, 2, 3, 4 or 5; it is 6", illegal_value}},
      {"crossing seas without periods", [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 5; }, one_period_only},
      {"crossing seas, second system without period",
       [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 5; c.TP1 = 10.0; }, one_period_only},
      {"crossing seas, second system with the wavenumber of another period",
       [](config_state& c) {
         quiet_linear_sea(c);
         // Crossing seas take their periods from the keys ending in 1 and 2. The Tp of the quiet
         // sea does not count for them, as the case without periods shows.
         c.ITYPE = 5;
         c.TP1 = 10.0;
         // The first system is consistent, with period and wavenumber both for 10 s, so the
         // refusal must come from the second one.
         c.KP1 = wavenumber_from_period(10.0);
         c.TP2 = 12.0;
         // The wavenumber belongs to 11 s while TP2 says 12 s.
         c.KP2 = wavenumber_from_period(11.0);
       },
       one_period_only},
      {"crossing seas with negative height",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.ITYPE = 5;
         // Both systems get a period so that the period rule is met and the height is what remains
         // to be refused.
         c.TP1 = 10.0;
         c.TP2 = 12.0;
         // Only the second height is negative, which shows that the check covers the second system
         // and names its key in the message.
         c.HS2 = -0.5;
       },
       {" Error in input file:", "      The significant wave height Hs2 must not be negative.", illegal_value}},
      {"crossing seas with zero peak enhancement",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.ITYPE = 5;
         c.TP1 = 10.0;
         c.TP2 = 12.0;
         // Zero is the one value between the two accepted kinds: a positive factor is used as
         // given and a negative one asks for it to be derived.
         c.GAMMA1 = 0.0;
       },
       {" Error in input file:", "      The JONSWAP peak enhancement factor gamma1 must be positive; it is 0.0",
        "      (a negative gamma1 is derived from Hs and Tp).", illegal_value}},
      {"influx in 2-D", [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 6; c.NDIM = 2; },
       {" Error in input file:", "      Influxing (itype = 6) can only be used with ndim = 1."}},
      {"influx without its file",
       [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 6; c.INFLUX_FILE = "validation_no_such_influx.dat"; },
       {" File with influxing data cannot be found. Check 'influx_file' in input file."}},
      {"itype 7", [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 7; },
       {" Error in input file:", "      Only itype = 1,2,3,4,5 or 6 are valid initial conditions.", illegal_value}},
      {"itype 0", [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 0; },
       {" Error in input file:", "      Only itype = 1,2,3,4,5 or 6 are valid initial conditions.", illegal_value}},
  };
}

// Follows the messages for kxmax and kymax alike, and explains how an input can lead to the
// printed value. A 2-D Stokes wave with kcy = 0, for example, gets kymax = ny * 0 / 2 = 0, which
// is not positive.
const std::string kmax_hint =
    "      (a negative value counts in multiples of kpJ; a Stokes wave takes nx |kcx| / 2 and ny |kcy| / 2)";

// The message shows the wavenumber after it has been derived, not the key as given: an extremely
// short domain overflows to inf. With kxmax = 1 a wave is 2 pi long, so a domain of 1 holds about
// a sixth of a wave and cannot have four points. A domain of 1e12 needs far more than 2^30 points
// and ends with the same message. In the last two cases nx itself is accepted and the products are
// too large: 2 * 2^30 reaches 2^31, whereas 2 * 2^20 fits and it is the padding with Fx = 4096
// that exceeds the limit.
std::vector<refusal_case> grid_cases() {
  return {
      // Stored fields keep kpJ = -1, so kxmax = -8 becomes -8 again.
      {"stored fields with the default kpJ", [](config_state& c) { quiet_linear_sea(c); c.ITYPE = 2; c.TP = -1.0; },
       {" Error in input file:", "      kxmax must be a positive finite number; it is -8.0", kmax_hint,
        illegal_value}},
      {"zero kxmax without a domain", [](config_state& c) { quiet_linear_sea(c); c.KXMAX = 0.0; },
       {" Error in input file:", "      kxmax must be a positive finite number; it is 0.0", kmax_hint,
        illegal_value}},
      {"domain too short for a wavenumber",
       [](config_state& c) { quiet_linear_sea(c); c.KXMAX = 0.0; c.XDOM = 1e-306; },
       {" Error in input file:", "      kxmax must be a positive finite number; it is inf", kmax_hint,
        illegal_value}},
      {"1-D Stokes wave without a wavenumber",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "Stokes"; c.KCX = 0.0; },
       {" Error in input file:", "      kxmax must be a positive finite number; it is 0.0", kmax_hint,
        illegal_value}},
      {"2-D Stokes wave along x",
       [](config_state& c) { quiet_linear_sea(c); c.SOLVER = "Stokes"; c.NDIM = 2; c.KCY = 0.0; },
       {" Error in input file:", "      kymax must be a positive finite number; it is 0.0", kmax_hint,
        illegal_value}},
      {"domain too small for four points",
       [](config_state& c) { quiet_linear_sea(c); c.KXMAX = 1.0; c.XDOM = 1.0; },
       {" Error in input file:", "      nx is too small.", illegal_value}},
      {"domain of more than 2^30 points",
       [](config_state& c) { quiet_linear_sea(c); c.KXMAX = 1.0; c.XDOM = 1e12; },
       {" Error in input file:", "      nx is too small.", illegal_value}},
      {"nx 2", [](config_state& c) { quiet_linear_sea(c); c.NX = 2; },
       {" Error in input file:", "      nx is too small.", illegal_value}},
      {"2-D with ny 1", [](config_state& c) { quiet_linear_sea(c); c.NDIM = 2; },
       {" Error in input file:", "      ny is too small.", illegal_value}},
      {"ndim 3", [](config_state& c) { quiet_linear_sea(c); c.NDIM = 3; },
       {" Error in input file:", "      ndim must be 1 or 2.", illegal_value}},
      {"state longer than a count", [](config_state& c) { quiet_linear_sea(c); c.NX = 1 << 30; },
       {" Error in input file:", "      The grid has too many points: nx = 1073741824, ny = 1, Fx = 1, Fy = 1",
        "      2 nx ny and the points of the padded grid must stay below 2147483648.", illegal_value}},
      {"padded grid longer than a count",
       [](config_state& c) { quiet_linear_sea(c); c.NX = 1 << 20; c.FX = 1 << 12; },
       {" Warning: Suspicious input file:", "      Unnecessary dealiasing. Set Fx = M for full dealiasing.",
        " Error in input file:", "      The grid has too many points: nx = 1048576, ny = 1, Fx = 4096, Fy = 1",
        "      2 nx ny and the points of the padded grid must stay below 2147483648.", illegal_value}},
  };
}

// What the validation prints for the quiet sea with sf_nout = 11. Its tmax of 1200 is divided into
// 10 steps of 120; one more step gives tmax = 1320 and sf_nout = 12, and 1320 / 11 is again 120. A
// case with another tmax or sf_nout needs its own text.
const std::vector<std::string> sf_nout_info_11 = {
    " Info:",
    "       One more time step has been added on tmax to avoid numerical errors",
    "       in post analysis tools.",
    "       The tmax value after modification is: 1320.0",
    "       The sf_out value after modification is: 12",
    "       The output time step is calculated as tmax/(sf_nout-1): 120.0",
    "       Please check whether this time step is suitable for your applications.",
    "       It is worthy to do some quality convergence tests on the wave generated.",
};

// Builds the listing of a case that passes the spatial output rules and is refused by a later one.
// The extra time step is reported as soon as it is added, so its block comes before the error. The
// shared block is copied and stays unchanged.
std::vector<std::string> after_info(std::vector<std::string> tail) {
  std::vector<std::string> all = sf_nout_info_11;
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// Call this after quiet_linear_sea, which would otherwise be applied on top of it. The count of 11
// and the tmax of the quiet sea are the values that sf_nout_info_11 is written for.
void spatial_output(config_state& c) {
  c.OUTPUT[0] = "swd";
  c.SF_NOUT = 11;
}

// The limits of sf_nout follow from the extra output step. With 1 the step tmax / (sf_nout - 1)
// would divide by zero, and INT32_MAX leaves no room to add one. With sf_nout = 2 and tmax =
// 1.5e308 the step is as long as the run, so the new tmax would be 3e308, which is beyond the
// double range and becomes inf. This is refused before the information block is printed, hence the
// short listing. Selections in later entries, such as OUTPUT[3], count as much as one in the
// first. The wave-data layout is checked even when no such file is selected.
std::vector<refusal_case> output_cases() {
  return {
      // Entries never set are not blank, so a group without OUTPUT selects
      // spatial output.
      {"output never given, no sf_nout",
       [](config_state& c) { quiet_linear_sea(c); c.OUTPUT = unset_options(); },
       {" Error in input file:", "      sf_nout must be positive when spatial output is selected.",
        "      The output time step is calculated as tmax/(sf_nout-1).", "      Illegal value in input file."}},
      {"sf_nout 1", [](config_state& c) { quiet_linear_sea(c); c.OUTPUT[3] = "swd"; c.SF_NOUT = 1; },
       {" Error in input file:", "      sf_nout must be an integeter larger than 1 when spatial output is selected.",
        "      The output time step is calculated as tmax/(sf_nout-1).", "      Illegal value in input file."}},
      {"sf_nout without room for one more",
       [](config_state& c) { quiet_linear_sea(c); c.OUTPUT[0] = "swd"; c.SF_NOUT = INT32_MAX; },
       {" Error in input file:", "      sf_nout must be smaller than 2147483647", "      Illegal value in input file."}},
      {"tmax infinite after one more step",
       [](config_state& c) { quiet_linear_sea(c); c.OUTPUT[0] = "swd"; c.SF_NOUT = 2; c.TMAX = 1.5e308; },
       {" Error in input file:", "      tmax must be a finite number; it is inf", illegal_value}},
      {"negative ts_nout", [](config_state& c) { quiet_linear_sea(c); c.TS_NOUT = -1; },
       {" Error in input file:", "      ts_nout must not be negative.", illegal_value}},
      {"point series without instants",
       [](config_state& c) { quiet_linear_sea(c); c.TS_NOUT = 0; c.OUTPUT_TIMESERIES[2] = "eta"; },
       {" Error in input file:", "      ts_nout must be positive when time series are selected in output_timeseries.",
        value_combination}},
      {"statistics without instants",
       [](config_state& c) { quiet_linear_sea(c); c.TS_NOUT = 0; c.OUTPUT_TIMESERIES[0] = "stat"; },
       {" Error in input file:", "      ts_nout must be positive when time series are selected in output_timeseries.",
        value_combination}},
      {"wave-data layout 2", [](config_state& c) { quiet_linear_sea(c); c.SWD_FMT = 2; },
       {" Error in input file:",
        "      For using swd_fmt = 2, get_psih and get_psih_t must be implemented in kinematics class.",
        illegal_value}},
      {"wave-data layout 2 with swd output",
       [](config_state& c) { quiet_linear_sea(c); spatial_output(c); c.SWD_FMT = 2; },
       after_info({" Error in input file:",
                   "      For using swd_fmt = 2, get_psih and get_psih_t must be implemented in kinematics class.",
                   illegal_value})},
      {"wave-data layout 0", [](config_state& c) { quiet_linear_sea(c); c.SWD_FMT = 0; },
       {" Error in input file:", "      Valid values for swd_fmt are 1 (elevation and potential) or 3 (elevation only).",
        illegal_value}},
      {"wave-data layout 4", [](config_state& c) { quiet_linear_sea(c); c.SWD_FMT = 4; },
       {" Error in input file:", "      Valid values for swd_fmt are 1 (elevation and potential) or 3 (elevation only).",
        illegal_value}},
      {"events without spatial output",
       [](config_state& c) { quiet_linear_sea(c); c.S_ETAC = 1.0; c.S_TLAG = 5.0; },
       {" Error in input file:",
        "      The event monitor (s_etac > 0 and s_tlag > 0) needs spatial output (output and sf_nout).",
        value_combination}},
      {"events backwards in time",
       [](config_state& c) {
         quiet_linear_sea(c);
         spatial_output(c);
         // A negative tmax is valid for spatial output: -1200 / 10 gives steps of -120 and a new
         // tmax of -1320. The refusal comes only from the event monitor, after the information
         // block. That block is written out in this case because the signs differ from
         // sf_nout_info_11.
         c.TMAX = -1200.0;
         c.S_ETAC = 1.0;
         // The monitor is on only when both s_etac and s_tlag are positive, so both have to be set
         // to reach its rules.
         c.S_TLAG = 5.0;
       },
       {" Info:", "       One more time step has been added on tmax to avoid numerical errors",
        "       in post analysis tools.", "       The tmax value after modification is: -1320.0",
        "       The sf_out value after modification is: 12",
        "       The output time step is calculated as tmax/(sf_nout-1): -120.0",
        "       Please check whether this time step is suitable for your applications.",
        "       It is worthy to do some quality convergence tests on the wave generated.", " Error in input file:",
        "      The event monitor (s_etac > 0 and s_tlag > 0) cannot be used with a negative tmax.",
        value_combination}},
  };
}

// The quiet sea uses ode113, the linear solver and one dimension, so changing a single key is
// often enough to break a rule. Where two rules could apply, the setup satisfies the first.
// Variable depth in 2-D sets ny = 64, for example, because the ny = 1 of the quiet sea would
// already be refused as too small.
std::vector<refusal_case> numerics_and_point_cases() {
  return {
      {"filter breaking with ode113", [](config_state& c) { quiet_linear_sea(c); c.BREAKING = 2; },
       {" Error in input file:", "      When breaking = 1 or 2, odesolver must be 'rkf45_step'.", value_combination}},
      {"smooth filter without a scale",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.BREAKING = 2;
         // Filter breaking needs this integrator. With the one of the quiet sea the run would end
         // at that earlier rule, and the scale would not be looked at.
         c.ODESOLVER = "rkf45_step";
         // Zero is the nearest value that is not positive. The peak wavenumber follows from the
         // period of the quiet sea and is positive, so beta_1 alone causes the refusal.
         c.BETA_1 = 0.0;
       },
       {" Error in input file:", "      When breaking = 2, kpJ and beta_1 must be positive.", value_combination}},
      {"breaking 4 with the linear solver", [](config_state& c) { quiet_linear_sea(c); c.BREAKING = 4; },
       {" Error in input file:", "      breaking = 4 or 5 can only be used with the HOSM solver.", value_combination}},
      {"breaking -1", [](config_state& c) { quiet_linear_sea(c); c.BREAKING = -1; },
       {" Error in input file:", "      Valid values for breaking are 0, 1, 2, 3, 4 or 5.", illegal_value}},
      {"fixed step of zero", [](config_state& c) { quiet_linear_sea(c); c.ODESOLVER = "rkf45_step"; c.DT = 0.0; },
       {" Error in input file:", "      dt must be positive when odesolver = 'rkf45_step'; it is 0.0", illegal_value}},
      {"variable depth in 2-D",
       [](config_state& c) { quiet_linear_sea(c); c.NDIM = 2; c.NY = 64; c.VARDEPTH = 1; },
       {" Error in input file:", "      Varible depth (vardepth = 1 or 2) can only be used with ndim = 1.",
        illegal_value}},
      {"variable depth without bathymetry",
       [](config_state& c) { quiet_linear_sea(c); c.VARDEPTH = 2; c.BATHYMETRY_FILE = "validation_no_such.dat"; },
       {" File with bathymetry cannot be found. Check 'bathymetry_file' in input file."}},
      {"vardepth 3", [](config_state& c) { quiet_linear_sea(c); c.VARDEPTH = 3; },
       {" Error in input file:", "      Valid values for vardepth are 0, 1 or 2.", illegal_value}},
      {"2-D point lists of different lengths",
       [](config_state& c) {
         quiet_linear_sea(c);
         c.NDIM = 2;
         // A 2-D grid needs at least four points in y, and the quiet sea has one.
         c.NY = 64;
         // Three x positions against four y positions. The length of a list follows from the
         // entries that are set, and the rest of both lists is left as it was.
         for (int i = 0; i < 3; ++i) c.TIME_SERIES_LOCATIONS_X[i] = 10.0 * i;
         for (int i = 0; i < 4; ++i) c.TIME_SERIES_LOCATIONS_Y[i] = 10.0 * i;
       },
       {" Error in input file:",
        "      'time_series_locations_x' and 'time_series_locations_y' must have same length.", illegal_value}},
      {"1-D ship moving in y",
       [](config_state& c) { quiet_linear_sea(c); c.TIME_SERIES_SHIP_SPEED = {0.0, 1.0}; },
       {" Error in input file:", "      When ndim = 1, 'time_series_ship_speed(2) should be zero.", illegal_value}},
      {"moving points at grid nodes",
       [](config_state& c) {
         quiet_linear_sea(c);
         // Motion along x is allowed in one dimension, so this speed passes the rule for the y
         // component and leaves the rule about exact locations to refuse the run.
         c.TIME_SERIES_SHIP_SPEED = {2.0, 0.0};
         c.TIME_SERIES_LOCATIONS_EXACT = false;
       },
       {" Error in input file:",
        "      If 'time_series_ship_speed' is nonzero, 'time_series_locations_exact' must be True.", illegal_value}},
  };
}

// Adds the loop over a table of cases to the shared fixture, whose refused supplies the listing of
// a run that must be stopped.
class validation_refusals : public validation_test {
 protected:
  void check(const std::vector<refusal_case>& cases) {
    for (const auto& c : cases) {
      // Puts the name of the case into the failure message, since all cases of a table share the
      // same comparison line.
      SCOPED_TRACE(c.name);
      // A failed EXPECT does not leave the loop, so one run shows all cases whose listing has
      // changed.
      EXPECT_EQ(refused(c.setup), c.listing);
    }
  }
};

// One test for each table, built when the test runs. A new refusal only needs an entry in the
// table that fits its rule.
TEST_F(validation_refusals, order_and_solver) { check(order_and_solver_cases()); }
TEST_F(validation_refusals, initial_sea_state) { check(sea_state_cases()); }
TEST_F(validation_refusals, grid) { check(grid_cases()); }
TEST_F(validation_refusals, outputs) { check(output_cases()); }
TEST_F(validation_refusals, numerics_depth_and_points) { check(numerics_and_point_cases()); }

// The influx boundary and the bathymetry exist in the HOSM model only, and
// the influx boundary drives runs forward in time only.
TEST_F(validation_refusals, influx_and_bathymetry_need_a_forward_hosm_run) {
  // Both files must exist, because a missing one is refused with its own message and the rules
  // about solver and direction would not be seen.
  touch("validation_influx.dat");
  touch("validation_bathymetry.dat");
  // The common start of the influx cases. It leaves the linear solver in place, which is by itself
  // the first refusal below. The peak wavenumber has to be given as a positive number, since a
  // negative kxmax is turned into a wavenumber by multiplying with it.
  const auto influx = [](config_state& c) {
    quiet_linear_sea(c);
    c.ITYPE = 6;
    c.KPJ = 0.05;  // the wavenumber range counts in multiples of it
    c.INFLUX_FILE = "validation_influx.dat";
  };
  // Apply this after influx, which starts from quiet_linear_sea and so brings the linear solver
  // back. Order 3 avoids the warning that HOSM prints for M = 1, which would add lines to the
  // listing.
  const auto hosm = [](config_state& c) {
    c.SOLVER = "HOSM";
    c.M = 3;
  };
  // The second case refers to the two lambdas above by reference. That is valid because the table
  // is used only inside this test, while they still exist.
  const std::vector<refusal_case> cases = {
      {"influx with the linear solver", influx,
       {" Error in input file:", "      Influxing (itype = 6) can only be used with the HOSM solver.",
        value_combination}},
      {"backward influx run",
       [&](config_state& c) {
         influx(c);
         hosm(c);
         // Apart from this sign the input is a forward HOSM run with influx, like the ones
         // accepted at the end of the test, so the direction of time is what gets refused.
         c.TMAX = -100.0;
       },
       {" Error in input file:", "      Influxing (itype = 6) cannot be used with a negative tmax.",
        value_combination}},
      {"variable depth with the linear solver",
       [](config_state& c) { quiet_linear_sea(c); c.VARDEPTH = 1; c.BATHYMETRY_FILE = "validation_bathymetry.dat"; },
       {" Error in input file:", "      Variable depth (vardepth = 1 or 2) can only be used with the HOSM solver.",
        value_combination}},
  };
  check(cases);
  // The counterpart of the refusals: the same influx with the HOSM solver and a positive tmax must
  // pass with both kinds of variable depth. This guards against rules that refuse too much.
  for (const int vardepth : {1, 2}) {
    SCOPED_TRACE(vardepth);
    const std::vector<std::string> listing = validate([&](config_state& c) {
      influx(c);
      hosm(c);
      c.VARDEPTH = vardepth;
      c.BATHYMETRY_FILE = "validation_bathymetry.dat";
    });
    // Warnings and information lines are allowed here. Each line is checked on its own, so that a
    // failure prints the line that reports an error.
    for (const std::string& line : listing) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
  }
}

}  // namespace
