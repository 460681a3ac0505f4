/*
 * Checks the reading and writing of the HOSM namelist group against the process-wide `config()`.
 * `read_hosm_text` fills that state from a text and `format_hosm` writes it out, so the tests set
 * `config()`, run one or both, and look at it again. Comparison goes through `differences`, which
 * walks the item tables of two states and names the elements that are not identical. Where a text
 * should give every key, `config()` is first filled by `scrambled`, so a value that was not read
 * cannot pass for a right one. The expected values come from files under `fixtures` and from
 * `gfortran_run`, which have to be kept in step with each other.
 */
#include "driver/hosm_group.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "state/config.hpp"
#include "testing/work_dir.hpp"

namespace {

using namelist::delimiter;
using namelist::read_error;

const std::string fixtures = std::string(KEPLI_SOURCE_DIR) + "/tests/driver/fixtures/";

// Elements of the two states that differ (bits for reals, every character
// for texts), as "KEY(i)".
std::vector<std::string> differences(config_state& a, config_state& b) {
  const auto ia = hosm_items(a);
  // Both tables come from the same function, so entry k is the same key in each and one index
  // serves both. Their base pointers lead into `a` and `b` themselves, which is why the states are
  // taken by non-const reference.
  const auto ib = hosm_items(b);
  std::vector<std::string> diff;
  for (std::size_t k = 0; k < ia.size(); ++k) {
    const auto& x = ia[k];
    // The number of bytes to compare for one element: the full declared width for a text, so
    // padding counts too, and the size of the C++ type for the rest.
    const std::size_t size = x.type == namelist::value_type::text      ? x.width
                             : x.type == namelist::value_type::integer ? sizeof(std::int32_t)
                             : x.type == namelist::value_type::real    ? sizeof(double)
                                                                       : sizeof(bool);
    for (std::size_t i = 0; i < x.count; ++i)
      if (std::memcmp(x.element(x.base, i), ib[k].element(ib[k].base, i), size) != 0)
        diff.push_back(std::string(x.name) + "(" + std::to_string(i + 1) + ")");
  }
  return diff;
}

// A state far from the defaults in every key, so that a read that misses a
// key shows.
config_state scrambled() {
  config_state c;
  for (const auto& it : hosm_items(c))
    for (std::size_t i = 0; i < it.count; ++i) {
      void* p = it.element(it.base, i);
      switch (it.type) {
        case namelist::value_type::integer: *static_cast<std::int32_t*>(p) = 424242; break;
        case namelist::value_type::real: *static_cast<double*>(p) = 4.2e42; break;
        // A logical has no far-off value to take, so it is turned to the opposite of its default.
        case namelist::value_type::logical: *static_cast<bool*>(p) = !*static_cast<bool*>(p); break;
        // Fills the whole width, leaving no padding: a read that stores a short text without
        // padding it leaves a Z behind.
        case namelist::value_type::text: std::memset(p, 'Z', it.width); break;
      }
    }
  return c;
}

// The values that make_hosm_fixtures.f90 writes into gfortran_apostrophe.nml
// and gfortran_quote.nml.
config_state gfortran_run() {
  config_state c;
  c.SOLVER = "SecondOrderODE";
  c.ODESOLVER = "rkf45_step";
  c.NDIM = 2;
  c.NX = 256;
  c.NY = 128;
  c.M = 5;
  c.FX = 4;
  c.FY = -3;
  c.SF_NOUT = 41;
  // The magnitude 2147483648 does not fit a 32-bit integer, so a reader that converts the digits
  // first and applies the sign afterwards fails here.
  c.TS_NOUT = std::numeric_limits<std::int32_t>::min();
  c.KXMAX = 0.1;
  c.KYMAX = -1.0e-300;
  c.OUTPUT[0] = "swd";
  // This entry and the next each hold one of the two delimiters, so whichever delimiter a text is
  // written with, one of them has it inside the value.
  c.OUTPUT[1] = "it's";
  c.OUTPUT[2] = "say \"hi\"";
  c.OUTPUT_TIMESERIES[0] = "eta";
  c.OUTPUT_TIMESERIES[1] = "psi";
  c.OUTPUT_TIMESERIES[14] = "";
  c.TMAX = -3600.5;
  c.G = 9.81;
  c.H = std::numeric_limits<double>::max();
  c.TA = std::numeric_limits<double>::denorm_min();
  c.NA = std::numeric_limits<std::int32_t>::max();
  c.INIT_SECONDORDER = true;
  c.ENERGY_PUMPING = true;
  c.RAND_AMP = false;
  c.ITYPE = 5;
  // Equal to 0.0 under ==; only the bitwise comparison in `differences` shows a lost sign.
  c.GAMMAJ = -0.0;
  // Has no finite binary or decimal form, so it returns bit for bit only if enough digits are
  // written, 17 significant ones at the most.
  c.HS = 1.0 / 3.0;
  c.KPJ = 0.0279;
  c.INITFILE = "data dir/init 7.dat";
  c.OUTFILE = "run1.swd";
  c.TP = 12.5;
  c.XDOM = 4000.0;
  c.THP1 = -1.0e22;
  c.S_LOCATIONS = "structures.txt";
  c.VARDEPTH = 2;
  c.TMA = true;
  c.TIME_SERIES_LOCATIONS_X[0] = 10.0;
  c.TIME_SERIES_LOCATIONS_X[1] = 20.5;
  c.TIME_SERIES_LOCATIONS_X[2] = std::numeric_limits<double>::min();
  // Sets the last of the 256 elements alone; the 255 before it must come back as defaults, each in
  // its own place.
  c.TIME_SERIES_LOCATIONS_Y[255] = 7.0;
  c.TIME_SERIES_LOCATIONS_EXACT = false;
  c.TIME_SERIES_SHIP_SPEED = {0.25, -0.0};
  return c;
}

// `config()` outlives a test, so it is reset on both sides: before, for a known start, and after,
// so that no values reach later tests in the same process.
class hosm_group_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_config(); }
  void TearDown() override { reset_config(); }
};

TEST_F(hosm_group_test, keys_left_out_keep_their_values) {
  config_state before = scrambled();
  config() = before;
  ASSERT_TRUE(read_hosm_text("&HOSM\n/\n").ok());
  EXPECT_EQ(differences(config(), before), std::vector<std::string>{});
  reset_config();
  ASSERT_TRUE(read_hosm_text("&HOSM /").ok());
  for (const auto& entry : config().OUTPUT) EXPECT_EQ(entry.view(), std::string(10, '\0'));
}

// gfortran's namelist writer, fed with the defaults of the key table, writes
// a file that reads to exactly our defaults, key by key.
TEST_F(hosm_group_test, gfortran_defaults_read_to_our_defaults) {
  config() = scrambled();
  const auto r = read_hosm_text(testing_support::read_file(fixtures + "gfortran_defaults.nml"));
  ASSERT_TRUE(r.ok()) << r.reason << " at record " << r.record;
  config_state defaults;
  EXPECT_EQ(differences(config(), defaults), std::vector<std::string>{});
}

TEST_F(hosm_group_test, gfortran_output_reads_to_the_values_written) {
  for (const char* file : {"gfortran_apostrophe.nml", "gfortran_quote.nml"}) {
    SCOPED_TRACE(file);
    config() = scrambled();
    const auto r = read_hosm_text(testing_support::read_file(fixtures + file));
    ASSERT_TRUE(r.ok()) << r.reason << " at record " << r.record;
    config_state expected = gfortran_run();
    EXPECT_EQ(differences(config(), expected), std::vector<std::string>{});
  }
}

// The echo lists the keys in the order of the key table, which the Fortran
// program's namelist statement gives independently.
TEST_F(hosm_group_test, echo_lists_the_keys_in_the_group_order) {
  // Collects the text between a line start of newline and blank and the next equals sign. A
  // continuation line of values runs on into the following key, as in "2.0,\n NX=", so its
  // candidate holds a comma, blank or quote and is dropped; the search then finds NX at its own
  // line. Only the first key of a line is seen.
  auto key_order = [](const std::string& text) {
    std::vector<std::string> keys;
    std::size_t pos = 0;
    while ((pos = text.find("\n ", pos)) != std::string::npos) {
      pos += 2;
      const std::size_t eq = text.find('=', pos);
      const std::string key = text.substr(pos, eq - pos);
      if (eq != std::string::npos && key.find_first_of(" ,'\"") == std::string::npos) keys.push_back(key);
    }
    return keys;
  };
  const auto ours = key_order(format_hosm(delimiter::apostrophe));
  // Without the count, two empty lists would compare equal and the order check would prove
  // nothing.
  EXPECT_EQ(ours.size(), 82u);
  EXPECT_EQ(ours, key_order(testing_support::read_file(fixtures + "gfortran_defaults.nml")));
}

TEST_F(hosm_group_test, echo_reads_back_bit_for_bit_with_nul_entries) {
  for (const bool defaults : {true, false}) {
    for (const auto d : {delimiter::apostrophe, delimiter::quote}) {
      SCOPED_TRACE(std::string(defaults ? "defaults" : "run") + (d == delimiter::quote ? ", quote" : ", apostrophe"));
      config_state written = defaults ? config_state{} : gfortran_run();
      config() = written;
      const std::string text = format_hosm(d);
      EXPECT_EQ(text.back(), '/');
      // Wipes out the state just written, so that what is compared below can only come from the
      // text.
      config() = scrambled();
      const auto r = read_hosm_text(text);
      ASSERT_TRUE(r.ok()) << r.reason;
      EXPECT_EQ(differences(config(), written), std::vector<std::string>{});
    }
  }
}

TEST_F(hosm_group_test, assignments_of_the_input_form) {
  struct assignment_case {
    const char* input;
    std::function<void(const config_state&)> check;
  };
  const std::string nul10(10, '\0');
  const assignment_case cases[] = {
      {"&hosm output(1) = 'swd' /",
       [&](const config_state& c) {
         EXPECT_EQ(c.OUTPUT[0].view(), "swd       ");
         for (std::size_t i = 1; i < 15; ++i) EXPECT_EQ(c.OUTPUT[i].view(), nul10);
       }},
      {"&hosm Time_Series_Locations_X = 10.0, 20.0 /",
       [](const config_state& c) {
         EXPECT_EQ(c.TIME_SERIES_LOCATIONS_X[0], 10.0);
         EXPECT_EQ(c.TIME_SERIES_LOCATIONS_X[1], 20.0);
         // The third element is beyond the two values given and keeps its default.
         EXPECT_EQ(c.TIME_SERIES_LOCATIONS_X[2], -666.0);
       }},
      {"&hosm OUTPUT = 15*'' /",
       [](const config_state& c) {
         for (const auto& e : c.OUTPUT) EXPECT_TRUE(e.is_blank());
       }},
      {"&hosm RAND_AMP = .false. /", [](const config_state& c) { EXPECT_FALSE(c.RAND_AMP); }},
      {"&hosm rand_amp = F /", [](const config_state& c) { EXPECT_FALSE(c.RAND_AMP); }},
      {"&hosm solver = 'Linear', tmax = 3.6D3, nx = 512, m = 1 /",
       [](const config_state& c) {
         EXPECT_TRUE(c.SOLVER.trim_blanks() == "Linear");
         EXPECT_EQ(c.TMAX, 3600.0);
         EXPECT_EQ(c.NX, 512);
         EXPECT_EQ(c.M, 1);
       }},
      {"&hosm time_series_ship_speed(2) = -1.5 output_timeseries(2:3) = 'eta' 'stat' /",
       [&](const config_state& c) {
         EXPECT_EQ(c.TIME_SERIES_SHIP_SPEED[0], 0.0);
         // Subscripts in the text count from 1, so (2) is index 1 here, and the section (2:3)
         // below fills indices 1 and 2.
         EXPECT_EQ(c.TIME_SERIES_SHIP_SPEED[1], -1.5);
         EXPECT_EQ(c.OUTPUT_TIMESERIES[0].view(), nul10);
         EXPECT_TRUE(c.OUTPUT_TIMESERIES[2].view() == "stat      ");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Without this a case could pass on what the one before it left: RAND_AMP = F would find false
    // already stored by .false.
    reset_config();
    const auto r = read_hosm_text(c.input);
    ASSERT_TRUE(r.ok()) << r.reason;
    c.check(config());
  }
}

TEST_F(hosm_group_test, every_failure_kind_of_the_group) {
  struct failure_case {
    const char* input;
    read_error error;
  };
  // The limits are tried one step beyond the end: a third value for 2 elements, 16 for 15,
  // subscript 257 of 256. In 1O24 the second character is the letter O. A group that never closes
  // and a text without the group both count as end of input.
  const failure_case cases[] = {
      {"&hosm SOLVR = 'HOSM' /", read_error::unknown_name},
      {"&hosm NX = 1O24 /", read_error::bad_value},
      {"&hosm TMAX = 'long' /", read_error::bad_value},
      {"&hosm RAND_AMP = 1 /", read_error::bad_value},
      {"&hosm SOLVER = HOSM /", read_error::bad_value},
      {"&hosm TIME_SERIES_SHIP_SPEED = 1, 2, 3 /", read_error::too_many_values},
      {"&hosm OUTPUT = 16*'swd' /", read_error::too_many_values},
      {"&hosm TIME_SERIES_LOCATIONS_X(257) = 1.0 /", read_error::bad_subscript},
      {"&hosm NX(1) = 4 /", read_error::bad_subscript},
      {"&hosm NX = 4", read_error::end_of_input},
      {"&other NX = 4 /", read_error::end_of_input},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    reset_config();
    EXPECT_EQ(read_hosm_text(c.input).error, c.error);
  }
}

}  // namespace
