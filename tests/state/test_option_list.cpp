/*
 * Checks that any_equals finds a text at any position of an option list, ignoring trailing blanks
 * but not case, and refuses a partial match.
 */
#include "state/option_list.hpp"

#include <gtest/gtest.h>

#include "state/config.hpp"

namespace {

TEST(any_equals, pads_with_blanks_and_respects_case_and_NUL) {
  const option_list unset = config_state{}.OUTPUT;
  option_list list = unset;
  list[14] = "stat";
  list[3] = "swd";
  struct match_case {
    const option_list* list;
    const char* text;
    bool expected;
  };
  const match_case cases[] = {
      {&list, "stat", true},  {&list, "stat   ", true}, {&list, "swd", true},     {&list, "SWD", false},
      {&list, "swd_old", false}, {&list, "", false},    {&unset, "", false},      {&unset, " ", false},
      {&unset, "swd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(any_equals(*c.list, c.text), c.expected) << '"' << c.text << '"';
  option_list old = unset;
  old[0] = "swd_old";
  EXPECT_FALSE(any_equals(old, "swd"));
  // Entries of a list built by itself equal a blank text, those of the OUTPUT default do not.
  option_list blanks;
  EXPECT_TRUE(any_equals(blanks, ""));
}

}  // namespace
