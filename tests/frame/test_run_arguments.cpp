/*
 * Covers the lookup of run arguments by full or shortened keyword, the decision between batch and
 * attended runs that rests on it, and the conversion between blank-padded and plain texts.
 * Arguments, frame keys and the batch decision outlive a single call, so tests that touch them use
 * a fixture that resets both modules. Matching and conversion get all they need as parameters and
 * are tested without it.
 */
#include "frame/run_arguments.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frame/frame_keys.hpp"

namespace {

class run_arguments_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both resets are needed, because the batch decision draws on the run arguments as well as on
    // the frame key BATCH.
    reset_run_arguments_for_testing();
    reset_frame_for_testing();
  }
  void TearDown() override { SetUp(); }
};

std::string value_of(std::string_view name, int& status, std::size_t length = 10) {
  // The field starts full of x, so an expected blank proves that the call overwrote the whole
  // field, also when nothing was found.
  std::string value(length, 'x');
  get_argument_value(name, value, status);
  return value;
}

TEST_F(run_arguments_test, without_run_arguments_nothing_is_found_and_the_run_is_attended) {
  int status = 0;
  EXPECT_EQ(value_of("RUN-MODE", status), std::string(10, ' '));
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(is_batch_mode());
  EXPECT_FALSE(is_batch_mode());
  // The keyword tables are built only for a lookup among run arguments.
  EXPECT_TRUE(argument_keywords().empty());
}

TEST(match_argument_keyword, full_names_abbreviations_and_hyphen_parts) {
  struct match_case {
    const char* keyword;
    const char* text;
    int expected;
  };
  // The result is -1 for a full match in any case, 0 for none, and the keyword's length for an
  // abbreviation, so "INT" for INTERFACE gives 9. Each part between hyphens may be shortened: in
  // "R-M" the R stands for RUN and the M for MODE. EXIT on its own has to be written in full.
  const match_case cases[] = {
      {"INTERFACE", "INTERFACE", -1},
      {"INTERFACE", "interface", -1},
      {"INTERFACE", "INT", 9},
      {"interface", "INT", 9},
      {"INPUT-FILE", "IN", 10},
      {"RUN-MODE", "R-M", 8},
      {"RUN-MODE", "RU-MO", 8},
      {"RUN-MODE", "RUN-MODE", -1},
      {"RUN-MODE", "RUNMODE", 0},
      {"RUN-MODE", "R-M-X", 0},   // no third part
      {"RUN-MODE", "-MODE", 0},   // a leading hyphen is a plain mismatch
      {"RUN MODE-X", "R-X", 0},   // no skipping in a keyword with a blank
      {"RUN-MODE", "RUN-MODES", 0},
      {"EXIT", "EX", 0},
      {"EXIT", "EXIT", -1},
      {"FORCED-EXIT", "F-EX", 11},
      {"MODE", "", 0},
      {"", "MODE", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " / " + c.text);
    EXPECT_EQ(match_argument_keyword(c.keyword, c.text), c.expected);
  }
}

TEST(find_argument_keyword, full_match_wins_and_ambiguity_is_reported) {
  // The second "MODE" lies outside first_four and matters only where the whole list is passed.
  const std::vector<std::string> names = {"INTERFACE", "INPUT-FILE", "MODE", "MODEL", "MODE"};
  const std::span<const std::string> first_four(names.data(), 4);
  // A result from 0 up is an index, -1 means several candidates and -2 none. "IN" fits both
  // INTERFACE and INPUT-FILE, while "I-F" needs a second part and so fits only INPUT-FILE.
  EXPECT_EQ(find_argument_keyword(first_four, "INT"), 0);
  EXPECT_EQ(find_argument_keyword(first_four, "I-F"), 1);
  EXPECT_EQ(find_argument_keyword(first_four, "IN"), -1);
  EXPECT_EQ(find_argument_keyword(first_four, "MODE"), 2);  // MODEL is only abbreviated
  EXPECT_EQ(find_argument_keyword(first_four, "MOD"), -1);
  EXPECT_EQ(find_argument_keyword(first_four, "PLOT"), -2);
  EXPECT_EQ(find_argument_keyword(names, "MODE"), -1);  // two full matches
  EXPECT_EQ(find_argument_keyword({}, "MODE"), -2);
}

TEST_F(run_arguments_test, lookup_statuses) {
  set_run_arguments({{"INTERFACE", "LINE"},
                     {"INPUT-FILE", "waves.nml"},
                     {"HEADER", std::nullopt},
                     {"RUN-MODE", "a-value-longer-than-ten"}});
  struct lookup_case {
    const char* name;
    std::string value;
    int status;
  };
  // Status 0 is a value found, 1 no keyword or no value, and 2 an ambiguous name. The RUN-MODE
  // value has 23 characters; the ten-character field takes the first ten and the status is -4.
  const lookup_case cases[] = {
      {"INTERFACE", "LINE", 0},
      {"INT      ", "LINE", 0},  // trailing blanks of the name do not count
      {"i-f", "waves.nml", 0},
      {"IN", "", 2},
      {"HEADER", "", 1},  // given without a value
      {"PLOT", "", 1},
      {"R-M", "a-value-lo", -4},
      {"   ", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects 99, so a status that was left unset would be noticed.
    int status = 99;
    EXPECT_EQ(value_of(c.name, status), text::fit(c.value, 10));
    EXPECT_EQ(status, c.status);
  }
  int status = 0;
  EXPECT_EQ(lookup_argument_value("INPUT-FILE", status), "waves.nml");
  EXPECT_EQ(status, 0);
  // This form reports a missing value as nullopt and has no field to fill with blanks.
  EXPECT_EQ(lookup_argument_value("", status), std::nullopt);
  EXPECT_EQ(status, 1);
}

TEST_F(run_arguments_test, batch_mode_from_run_arguments_or_key_BATCH) {
  struct batch_case {
    const char* name;
    std::vector<run_argument> arguments;
    std::string key;
    bool batch;
  };
  // RUN-MODE accepts "batch" in any case but not a longer word, whereas the argument BATCH needs
  // "ON" in capitals. The frame key also takes "on", and INTERFACE selects batch with LINE.
  const batch_case cases[] = {
      {"RUN-MODE batch", {{"RUN-MODE", "batch"}}, "", true},
      {"RUN-MODE BATCHES", {{"RUN-MODE", "BATCHES"}}, "", false},
      {"BATCH ON", {{"BATCH", "ON"}}, "", true},
      {"BATCH on", {{"BATCH", "on"}}, "", false},
      {"INTERFACE LINE", {{"INTERFACE", "LINE"}}, "", true},
      {"INTERFACE WINDOWS", {{"INTERFACE", "WINDOWS"}}, "", false},
      {"INTERACTIVE LINE, found as INTER", {{"INTERACTIVE", "LINE"}}, "", true},
      {"key BATCH on", {}, "on", true},
      {"key BATCH OFF", {}, "OFF", false},
      {"nothing", {}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The decision is kept after the first query, so without this reset each row would see the
    // answer of the row before it.
    SetUp();
    set_run_arguments(c.arguments);
    if (!c.key.empty()) {
      std::string key = c.key;
      frame_keys("PUT", "BATCH", key);
    }
    EXPECT_EQ(is_batch_mode(), c.batch);
    // Decided once: later arguments change nothing.
    set_run_arguments({{"BATCH", c.batch ? "OFF" : "ON"}});
    EXPECT_EQ(is_batch_mode(), c.batch);
  }
}

TEST_F(run_arguments_test, keyword_tables_hold_each_keyword_and_its_negation) {
  set_run_arguments({{"MODE", "x"}});
  int status = 0;
  // The first lookup among run arguments builds the tables. Without it they would be empty and the
  // size check below would fail.
  value_of("MODE", status);
  const std::vector<argument_keyword>& tables = argument_keywords();
  // The 34 plain keywords come first, followed by the 15 that have a form with NO in front.
  ASSERT_EQ(tables.size(), 34u + 15u);
  EXPECT_EQ(tables[0].name, "EXECUTABLE");
  EXPECT_EQ(tables[33].name, "INPUT-FILE");
  EXPECT_EQ(tables[34].name, "NOHEADER");
  EXPECT_EQ(tables[48].name, "NOINPUT-FILE");
  for (std::size_t n = 0; n < tables.size(); ++n) {
    // The keyword member is an index into the same table. For a plain entry it leads to its own
    // name, for a negated one to the plain form: entry 34, NOHEADER, leads to HEADER.
    const std::string& keyword = tables[static_cast<std::size_t>(tables[n].keyword)].name;
    EXPECT_EQ(tables[n].name, n < 34 ? keyword : "NO" + keyword);
  }
  const argument_keyword& header = tables[1];
  EXPECT_EQ(header.name, "HEADER");
  EXPECT_EQ(header.values, (std::vector<std::string>{"NONE", "SHORT"}));
  EXPECT_EQ(tables[6].values.size(), 4u);   // INTERFACE
  EXPECT_EQ(tables[8].values.size(), 20u);  // DISPLAY-DEVICE
}

TEST(padded_texts, conversions_both_ways) {
  EXPECT_EQ(padded_to_terminated("abc  "), "abc");
  // An all-blank text keeps one blank, so it stays different from an empty one.
  EXPECT_EQ(padded_to_terminated("   "), " ");
  EXPECT_EQ(padded_to_terminated(""), "");
  // The old content has another length than the target, which shows that the call sets both size
  // and text.
  std::string field = "zzz";
  EXPECT_EQ(terminated_to_padded(std::nullopt, 4, field), 0);
  EXPECT_EQ(field, "    ");
  EXPECT_EQ(terminated_to_padded("ab", 4, field), 0);
  EXPECT_EQ(field, "ab  ");
  // The result is 1 only when characters were lost; the field then holds the first four.
  EXPECT_EQ(terminated_to_padded("abcdef", 4, field), 1);
  EXPECT_EQ(field, "abcd");
}

}  // namespace
