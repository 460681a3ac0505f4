/*
 * Checks the registry that maps procedure names to callbacks, and GETVRS, which finds a callback
 * by name, lets it fill six texts and returns the one chosen by a letter. The outcome of a lookup
 * is left in a status word shared by the calls: 0 when a procedure was found, 1 when not.
 * Registrations and status are global, so the fixture resets them around each test.
 */
#include "frame/version_registry.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frame/fixed_text.hpp"

namespace {

class version_registry_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_version_registry_for_testing(); }
  void TearDown() override { SetUp(); }
};

int status_word() {
  // Neither of the status values, so a read that stored nothing would be noticed.
  int value = -5;
  getvrs_status(1, value);
  return value;
}

// Breaks the widths on purpose: s comes back longer than its field and d shorter, while the others
// are overwritten in place and keep their length. The caller has to fit the texts again
// afterwards.
void fill_texts(std::string& p, std::string& s, std::string& v, std::string& i, std::string& r, std::string& d) {
  p.replace(0, 4, "prog");
  s = "a summary that the procedure made longer than its field of 255 characters" + std::string(300, '!');
  v.replace(0, 6, "1.0-03");
  i.replace(0, 4, "impl");
  r.replace(0, 7, "release");
  d = "30-MAR-2020";  // shorter than its field
}

TEST_F(version_registry_test, without_a_procedure_every_text_is_blank) {
  std::string result(8, 'x');
  GETVRS("KEPLI", "V", result);
  EXPECT_EQ(result, std::string(8, ' '));
  EXPECT_EQ(status_word(), 1);
  GETVRS("KEPLI", "X", result);
  // An unknown letter gives an error text instead of blanks, cut to the 8 characters of the
  // result.
  EXPECT_EQ(result, "Error in");
  std::string wide(20, 'x');
  GETVRS("KEPLI", "", wide);
  EXPECT_EQ(wide, "Error in GETVRS     ");
}

TEST_F(version_registry_test, a_registered_procedure_answers_by_letter) {
  register_procedure("WAVES", 0, fill_texts);
  struct letter_case {
    const char* letter;
    std::string expected;
  };
  // Only the first character counts, so "Version" acts as V, and case matters: "v" gives the error
  // text. The status is 0 even then, because the procedure itself was found.
  const letter_case cases[] = {
      {"P", "prog"}, {"S", "a summary"}, {"Version", "1.0-03"}, {"I", "impl"},
      {"R", "release"}, {"D", "30-MAR-2020"}, {"v", "Error in GETVRS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    int clear = 1;
    // Passes 1 under code 2 before each call, so that the 0 expected below comes from this lookup
    // and not from the previous letter.
    getvrs_status(2, clear);
    std::string result(30, 'x');
    // Trailing blanks in the name are ignored.
    GETVRS("WAVES   ", c.letter, result);
    EXPECT_EQ(text::trim_blanks(result).substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(result.size(), 30u);
    EXPECT_EQ(status_word(), 0);
  }
  // The texts keep their widths whatever the procedure wrote.
  std::string p(20, ' '), s(255, ' '), v(20, ' '), i(20, ' '), r(100, ' '), d(20, ' ');
  getvrs_fetch("WAVES", p, s, v, i, r, d);
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(d, text::fit("30-MAR-2020", 20));
}

TEST_F(version_registry_test, names_match_exactly_or_in_upper_case_when_flagged) {
  register_procedure("Exact", 0, fill_texts);
  // The second argument is the flag: with 1 the name matches in any case, with 0 only as written.
  register_procedure("Loose", 1, fill_texts);
  EXPECT_NE(find_registered_procedure("Exact"), nullptr);
  EXPECT_EQ(find_registered_procedure("EXACT"), nullptr);
  EXPECT_NE(find_registered_procedure("LOOSE"), nullptr);
  EXPECT_NE(find_registered_procedure("loose"), nullptr);
  // Upper-case forms are compared over 95 characters.
  register_procedure(std::string(95, 'a') + "tail", 1, fill_texts);
  // The names differ only after character 95, so they count as equal.
  EXPECT_NE(find_registered_procedure(std::string(95, 'A') + "other"), nullptr);

  // The newest registration of a name is found first.
  register_procedure("Exact", 0, [](std::string& p, std::string&, std::string&, std::string&, std::string&,
                                    std::string&) { p.replace(0, 5, "newer"); });
  std::string result(5, ' ');
  GETVRS("Exact", "P", result);
  // The first "Exact" would have answered "prog ".
  EXPECT_EQ(result, "newer");

  const version_procedure* procedure = nullptr;
  int status = -1;
  lookup_procedure_by_name("Missing  ", procedure, status);
  EXPECT_EQ(procedure, nullptr);
  EXPECT_EQ(status, 1);
  lookup_procedure_by_name("Loose  ", procedure, status);
  EXPECT_NE(procedure, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(registered_procedure_address("Loose"), procedure);

  std::string a, b, c, d, e, f;
  // A null procedure is allowed: nothing is called and the status word reports 1.
  invoke_registered_procedure(nullptr, a, b, c, d, e, f);
  EXPECT_EQ(status_word(), 1);
}

}  // namespace
