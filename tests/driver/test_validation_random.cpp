// Random inputs over the numeric keys: validation either completes the
// configuration into one the models can run (no NaN, a grid with points
// and positive finite wavenumbers, a finite end time) or raises the error
// stop. It never crashes, hangs or raises anything else. The echo of every
// completed configuration validates back to the same configuration.

#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/hosm_group.hpp"
#include "validation_fixture.hpp"

namespace {

using namespace validation_testing;

// What completed_status and echo_status find wrong (0: nothing).
constexpr int exit_nan = 3;
constexpr int exit_unrunnable = 4;
// echo_status returns this both when the echo cannot be read as a group and when the group read
// back formats to different text.
constexpr int exit_echo_differs = 5;

using real_key = double config_state::*;
using int_key = std::int32_t config_state::*;

// Pairs a key's printed name with a pointer to member, so draw can pick a key before there is a
// configuration and apply it later as c.*key.
struct named_real {
  const char* name;
  real_key key;
};
struct named_int {
  const char* name;
  int_key key;
};

// The order matters: draw consumes random numbers key by key, so inserting or moving an entry
// changes the inputs that follow from the seed. A key added here also belongs in all_reals, or a
// NaN in it goes unnoticed.
const std::vector<named_real> random_reals = {
    {"TMAX", &config_state::TMAX},     {"G", &config_state::G},           {"H", &config_state::H},
    {"KXMAX", &config_state::KXMAX},   {"KYMAX", &config_state::KYMAX},   {"GAMMAJ", &config_state::GAMMAJ},
    {"HS", &config_state::HS},         {"KPJ", &config_state::KPJ},       {"KCX", &config_state::KCX},
    {"KCY", &config_state::KCY},       {"TZ", &config_state::TZ},         {"TP", &config_state::TP},
    {"XDOM", &config_state::XDOM},     {"YDOM", &config_state::YDOM},     {"DT", &config_state::DT},
    {"BETA_1", &config_state::BETA_1}, {"GAMMA1", &config_state::GAMMA1}, {"GAMMA2", &config_state::GAMMA2},
    {"KP1", &config_state::KP1},       {"KP2", &config_state::KP2},       {"HS1", &config_state::HS1},
    {"HS2", &config_state::HS2},       {"TZ1", &config_state::TZ1},       {"TZ2", &config_state::TZ2},
    {"TP1", &config_state::TP1},       {"TP2", &config_state::TP2},       {"S_ETAC", &config_state::S_ETAC},
    {"S_TLAG", &config_state::S_TLAG},
};

const std::vector<named_int> random_ints = {
    {"NDIM", &config_state::NDIM},       {"NX", &config_state::NX},
    {"NY", &config_state::NY},           {"M", &config_state::M},
    {"FX", &config_state::FX},           {"FY", &config_state::FY},
    {"SF_NOUT", &config_state::SF_NOUT}, {"TS_NOUT", &config_state::TS_NOUT},
    {"ITYPE", &config_state::ITYPE},     {"STOKES_ORDER", &config_state::STOKES_ORDER},
    {"SWD_FMT", &config_state::SWD_FMT}, {"BREAKING", &config_state::BREAKING},
    {"VARDEPTH", &config_state::VARDEPTH}, {"NJ", &config_state::NJ},
    {"N1", &config_state::N1},           {"N2", &config_state::N2},
};

// Every real key, for the NaN check of the completed configuration.
const std::vector<real_key> all_reals = {
    &config_state::KXMAX,  &config_state::KYMAX,       &config_state::TMAX,          &config_state::RELT,
    &config_state::ABST,   &config_state::G,           &config_state::H,             &config_state::TA,
    &config_state::GAMMAJ, &config_state::HS,          &config_state::KPJ,           &config_state::AC,
    &config_state::KCX,    &config_state::KCY,         &config_state::LSCALE,        &config_state::TZ,
    &config_state::TP,     &config_state::XDOM,        &config_state::YDOM,          &config_state::FC,
    &config_state::DT,     &config_state::BETA_1,      &config_state::BETA_2,        &config_state::GAMMA1,
    &config_state::GAMMA2, &config_state::KP1,         &config_state::KP2,           &config_state::THP1,
    &config_state::THP2,   &config_state::HS1,         &config_state::HS2,           &config_state::TZ1,
    &config_state::TZ2,    &config_state::TP1,         &config_state::TP2,           &config_state::S_ETAC,
    &config_state::S_TLAG, &config_state::INFLUX_POS,  &config_state::DAMPING_LENGTH, &config_state::NLADJUST_LENGTH,
    &config_state::ALPHA_DEPTH, &config_state::UCRATIO, &config_state::BR_THRESH_BR4, &config_state::ALPHA_BR5,
};

// Zero, both signs and magnitudes near the ends of the double range, where products overflow to
// infinity or underflow to zero. No entry is NaN or infinite, so such a value in a completed
// configuration was not put there by the draw.
const double real_pool[] = {-1e300, -1e6, -666.0, -8.0, -1.0, -0.5, 0.0,  1e-300, 1e-6, 0.05, 0.5,
                            1.0,    3.3,  7.0,    10.0, 12.0, 100.0, 5000.0, 1e6,  1e300};
// 1 << 30 is the first power of two that the grid limit refuses: with ny = 1, 2 nx ny is 2^31, one
// more than INT32_MAX.
const std::int32_t int_pool[] = {INT32_MIN, -5, -1, 0, 1, 2, 3, 4, 5, 6, 7, 11, 64, 1024, 1 << 30, INT32_MAX};
// The lower-case "linear" is a name the validation refuses, so the draw also covers an unknown
// solver.
const char* const solvers[] = {"Linear", "SecondOrder", "SecondOrderODE", "HOSM", "HOSMexlin", "Stokes", "linear"};
const char* const integrators[] = {"ode113", "rkf45", "rkf45_step"};

// The description spells out what setup does, so that a failing trial can be repeated by hand from
// the test output.
struct random_input {
  std::function<void(config_state&)> setup;
  std::string description;
};

// All random choices are made here and setup only replays them. The generator is shared by the
// trials, so an input depends on all draws before it. The standard fixes the numbers of mt19937
// but not the algorithm of uniform_int_distribution, so another standard library may draw other
// inputs from the same seed.
random_input draw(std::mt19937& gen) {
  std::uniform_int_distribution<int> coin(0, 1);
  // Each key is changed with probability 1/8, so that many inputs get far
  // into the rules.
  std::uniform_int_distribution<int> change(0, 7);
  std::ostringstream d;
  // Seventeen significant digits are enough to read a double back unchanged.
  d.precision(17);
  std::vector<std::pair<real_key, double>> reals;
  std::vector<std::pair<int_key, std::int32_t>> ints;
  const bool quiet_start = coin(gen);
  d << (quiet_start ? "quiet start" : "defaults");
  for (const auto& r : random_reals)
    if (change(gen) == 0) {
      // The bounds of the distribution are inclusive, hence the size minus one.
      const double v = real_pool[std::uniform_int_distribution<std::size_t>(0, std::size(real_pool) - 1)(gen)];
      reals.emplace_back(r.key, v);
      d << ", " << r.name << " = " << v;
    }
  for (const auto& i : random_ints)
    if (change(gen) == 0) {
      const std::int32_t v = int_pool[std::uniform_int_distribution<std::size_t>(0, std::size(int_pool) - 1)(gen)];
      ints.emplace_back(i.key, v);
      d << ", " << i.name << " = " << v;
    }
  const char* solver = solvers[std::uniform_int_distribution<std::size_t>(0, std::size(solvers) - 1)(gen)];
  const char* integrator = integrators[std::uniform_int_distribution<std::size_t>(0, std::size(integrators) - 1)(gen)];
  const int output = std::uniform_int_distribution<int>(0, 3)(gen);
  const int points = std::uniform_int_distribution<int>(0, 3)(gen);
  d << ", SOLVER = " << solver << ", ODESOLVER = " << integrator << ", output kind " << output << ", points "
    << points;
  // Captures by value, because the lists and choices are locals of draw and setup runs after it
  // has returned.
  auto setup = [=](config_state& c) {
    if (quiet_start) quiet_linear_sea(c);
    c.SOLVER = solver;
    c.ODESOLVER = integrator;
    if (output == 1) c.OUTPUT.fill(fixed_text<10>());
    if (output == 2) c.OUTPUT[0] = "swd";
    if (output == 3) c.OUTPUT[0] = "swd_old";
    for (int p = 0; p < points; ++p) {
      c.TIME_SERIES_LOCATIONS_X[p] = 10.0 * p;
      c.TIME_SERIES_LOCATIONS_Y[p] = 5.0 * p;
    }
    // The drawn keys come last so that they win over the values of quiet_linear_sea; the
    // description would otherwise be wrong.
    for (const auto& [key, v] : reals) c.*key = v;
    for (const auto& [key, v] : ints) c.*key = v;
  };
  return {setup, d.str()};
}

// The fault of a configuration that validated to the end, or 0.
int completed_status() {
  const auto& c = config();
  for (real_key key : all_reals)
    if (std::isnan(c.*key)) return exit_nan;
  for (double x : c.TIME_SERIES_LOCATIONS_X)
    if (std::isnan(x)) return exit_nan;
  const bool two_d = c.NDIM == 2;
  // A negative end time is allowed, only an infinite one is not. SF_NOUT cannot end at 1 or 2,
  // because the validation refuses 1 and adds one to larger counts, so that 2 becomes 3. The
  // factor 2LL comes first to make the product 64 bits wide: even two counts of INT32_MAX then
  // give less than 2^63.
  const bool runnable = (c.NDIM == 1 || two_d) && c.NX >= 4 && c.KXMAX > 0.0 && std::isfinite(c.KXMAX) &&
                        (two_d ? c.NY >= 4 && c.KYMAX > 0.0 && std::isfinite(c.KYMAX) : c.NY == 1 && c.FY <= 1) &&
                        c.FX >= 0 && c.FY >= 0 && std::isfinite(c.TMAX) && c.M >= 1 && c.TS_NOUT >= 0 &&
                        (c.SF_NOUT == 0 || c.SF_NOUT >= 3) &&
                        2LL * c.NX * c.NY <= INT32_MAX;
  return runnable ? 0 : exit_unrunnable;
}

// The completed configuration's echo, read back as a completed group,
// validates to the same group; 0 when it does (a refusal of the echo
// raises the error stop instead).
int echo_status() {
  // Both texts must be taken before reset_config clears the configuration they are formatted from.
  // The quoted one is kept for the comparison, the one with apostrophes is read back.
  const std::string completed = format_hosm(namelist::delimiter::quote);
  const std::string echo = format_hosm(namelist::delimiter::apostrophe);
  reset_config();
  if (!read_hosm_text(echo).ok()) return exit_echo_differs;
  // The group is marked as completed because it already holds derived values: an sf_nout of 11 has
  // become 12, and a second extra step would make the texts differ.
  validate_input(io::output_unit, input_group::completed);
  return format_hosm(namelist::delimiter::quote) == completed ? 0 : exit_echo_differs;
}

// Text that is not a number gives 0 trials. The test then fails on its last check, as it does for
// any count up to 10.
int trials() {
  const char* n = std::getenv("KEPLI_RANDOM_TRIALS");
  return n ? std::atoi(n) : 400;
}

TEST_F(validation_test, random_numeric_inputs_complete_or_stop) {
  testing_support::write_file("init.dat", "n_freq\n2\nn_dir\n1\nfreqs\n0.05 0.1\ndirs\n0.0\nspectrum\n1.0\n2.0\n");
  testing_support::write_file("influx.dat", "0.0 0.0\n");
  testing_support::write_file("bathymetry.dat", "0.0 10.0\n");
  // With a fixed seed each run repeats the same inputs, and a larger trial count extends the
  // sequence instead of replacing it.
  std::mt19937 gen(20260331);
  int completed = 0;
  for (int trial = 0; trial < trials(); ++trial) {
    const random_input input = draw(gen);
    // The configuration is shared state, so values left by the previous trial must go before the
    // new input is applied.
    reset_config();
    input.setup(config());
    connect_listing("random_listing.txt");
    const auto refusal = testing_support::report_of([] { validate_input(io::output_unit); });
    if (refusal.status != 0) {
      EXPECT_EQ(refusal.status, 1) << input.description;  // the error stop, never the I/O ending
      continue;
    }
    const int fault = completed_status();
    EXPECT_EQ(fault, 0) << input.description;
    if (fault != 0) continue;
    ++completed;
    // A refused echo leaves this at -1, so the second check fails as well instead of passing on a
    // stale 0.
    int echoed = -1;
    EXPECT_EQ(testing_support::report_of([&] { echoed = echo_status(); }).status, 0)
        << "the echo is refused: " << input.description;
    EXPECT_EQ(echoed, 0) << "the echo does not validate to the same configuration: " << input.description;
  }
  // The draw must reach the end of the validation often enough to mean
  // something.
  EXPECT_GT(completed, 10);
}

}  // namespace
