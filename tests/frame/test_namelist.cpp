/*
 * Exercises reading and writing of namelist groups, from strings and through I/O units. The tests
 * share a small group object whose item list ties names to its own fields: reading assigns into
 * those fields and formatting takes the values from them. One table lists input that must be
 * accepted with its effect on the fields, another lists input that must be refused with its error.
 * Round trips with random values and runs over damaged text then cover what the tables cannot
 * list.
 */
#include "frame/namelist.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/io.hpp"
#include "testing/work_dir.hpp"

namespace {

using namelist::read_error;

// A small group with one item of every kind the reader knows.
struct sample {
  // The starting values matter: many cases check that a field still holds 7, 1.5 or -1 to show
  // that the reader left it alone.
  std::int32_t count = 7;
  double level = 1.5;
  bool flag = false;
  fixed_text<8> label{"none"};
  std::array<double, 5> xs{-1.0, -1.0, -1.0, -1.0, -1.0};
  // NULs mark a word that was never assigned. An assigned empty text is all blanks, so the two can
  // be told apart.
  std::array<fixed_text<4>, 3> words{fixed_text<4>::filled('\0'), fixed_text<4>::filled('\0'),
                                     fixed_text<4>::filled('\0')};
  std::array<std::int32_t, 3> ns{0, 0, 0};

  // The entries refer to the fields of this object, which is how a read through a temporary list
  // still changes them. The sample must therefore outlive any list taken from it, and a list
  // belongs to one sample only.
  std::vector<namelist::item> items() {
    using namelist::entry;
    return {entry("COUNT", count), entry("LEVEL", level), entry("FLAG", flag), entry("LABEL", label),
            entry("XS", xs),       entry("WORDS", words), entry("NS", ns)};
  }
  namelist::read_result read(std::string_view text) { return namelist::read_group_text(text, "GRP", items()); }
  std::string format(namelist::delimiter d = namelist::delimiter::apostrophe) {
    return namelist::format_group("GRP", items(), d);
  }
};

// Comparing bit patterns tells -0.0 from 0.0, which the == operator treats as equal.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string nuls(std::size_t n) { return std::string(n, '\0'); }

struct accepted_case {
  const char* what;
  std::string input;
  // Receives the sample after a successful read and checks both what changed and what had to stay.
  std::function<void(const sample&)> check;
};

TEST(namelist_reader, applies_every_rule_of_the_input_form) {
  const accepted_case cases[] = {
      {"records before the group are skipped, header in any case",
       "junk line\n  ! a comment\n&other count=1 /\n   &grp count = 3 /",
       [](const sample& s) { EXPECT_EQ(s.count, 3); }},
      {"a name that only starts with the group name is another group", "&grpx count=1 /\n&GRP count=2 /",
       [](const sample& s) { EXPECT_EQ(s.count, 2); }},
      {"names match without regard to case", "&grp Count=1, lEvEl=2.5 /",
       [](const sample& s) {
         EXPECT_EQ(s.count, 1);
         EXPECT_EQ(s.level, 2.5);
       }},
      {"the last value wins, untouched keys keep theirs", "&grp count=1\ncount=2 count=3/",
       [](const sample& s) {
         // The three assignments are applied in order, so 3 remains. LEVEL does not occur in the
         // input and keeps its starting value.
         EXPECT_EQ(s.count, 3);
         EXPECT_EQ(s.level, 1.5);
       }},
      {"commas, blanks, tabs and record ends separate", "&grp xs=1,2\t3\n4 ,\n 5 /",
       [](const sample& s) { EXPECT_EQ(s.xs, (std::array<double, 5>{1, 2, 3, 4, 5})); }},
      {"a list fills from the first element, the rest keep theirs", "&grp xs = 10.0, 20.0 /",
       [](const sample& s) { EXPECT_EQ(s.xs, (std::array<double, 5>{10, 20, -1, -1, -1})); }},
      {"a subscript starts the list there", "&grp xs(4) = 8, 9 /",
       [](const sample& s) { EXPECT_EQ(s.xs, (std::array<double, 5>{-1, -1, -1, 8, 9})); }},
      {"a section and a strided section", "&grp xs(2:3)=6,7 ns(1:3:2)=4,5 /",
       [](const sample& s) {
         // xs(2:3) covers elements 2 and 3. The stride in ns(1:3:2) selects elements 1 and 3, so 5
         // lands in the last element and the middle one stays 0.
         EXPECT_EQ(s.xs, (std::array<double, 5>{-1, 6, 7, -1, -1}));
         EXPECT_EQ(s.ns, (std::array<std::int32_t, 3>{4, 0, 5}));
       }},
      {"repeat counts and empty values", "&grp xs = 2*4.5, , 3* / ",
       [](const sample& s) { EXPECT_EQ(s.xs, (std::array<double, 5>{4.5, 4.5, -1, -1, -1})); }},
      {"an empty value between commas leaves the element", "&grp xs = 1,,3 ns=,,9 /",
       [](const sample& s) {
         // An empty value uses up a position without assigning it: 3 goes to the third element of
         // XS, and 9 comes after two empty positions in NS.
         EXPECT_EQ(s.xs, (std::array<double, 5>{1, -1, 3, -1, -1}));
         EXPECT_EQ(s.ns, (std::array<std::int32_t, 3>{0, 0, 9}));
       }},
      {"empty values past the end change nothing", "&grp count=4,, level=2,  , /",
       [](const sample& s) {
         // COUNT has room for one value, yet the empty values after 4 are no error. A second real
         // value, as in "count=1 2", is refused with too_many_values.
         EXPECT_EQ(s.count, 4);
         EXPECT_EQ(s.level, 2.0);
       }},
      {"a name with nothing after '=' keeps its value", "&grp count= level=3 /",
       [](const sample& s) {
         // The reader has to recognise "level" as the next name, not as a value for COUNT, which
         // is an integer and would fail on it.
         EXPECT_EQ(s.count, 7);
         EXPECT_EQ(s.level, 3.0);
       }},
      {"integers with signs", "&grp ns = +4 -0 -2147483648 /",
       [](const sample& s) { EXPECT_EQ(s.ns, (std::array<std::int32_t, 3>{4, 0, -2147483648})); }},
      {"reals in the usual forms, E and D exponents", "&grp xs = 5 .5 5. -1.5e2 2.5D-1 /",
       [](const sample& s) { EXPECT_EQ(s.xs, (std::array<double, 5>{5, 0.5, 5, -150, 0.25})); }},
      {"logicals by the first letter after an optional period", "&grp flag=.true. /",
       [](const sample& s) { EXPECT_TRUE(s.flag); }},
      {"logical words", "&grp flag = True flag = .f /", [](const sample& s) { EXPECT_FALSE(s.flag); }},
      {"a logical value followed by a name that starts with T or F", "&grp flag=t\n ns=1 flag=f /",
       [](const sample& s) { EXPECT_FALSE(s.flag); }},
      {"texts in apostrophes or quotation marks, doubled delimiters", "&grp words = 'it''s', \"a\"\"b\" /",
       [](const sample& s) {
         // A doubled delimiter stands for one character, and the other kind of delimiter needs no
         // doubling. The second text has three characters and is padded to four; the third word
         // was not given and keeps its NULs.
         EXPECT_EQ(s.words[0].view(), "it's");
         EXPECT_EQ(s.words[1].view(), "a\"b ");
         EXPECT_EQ(s.words[2].view(), nuls(4));
       }},
      {"long texts are cut, short ones blank-padded", "&grp label='abcdefghijk' words(3)='x' /",
       [](const sample& s) {
         // LABEL holds eight characters, so "ijk" is lost without an error. The word takes four,
         // so "x" gets three blanks.
         EXPECT_EQ(s.label.view(), "abcdefgh");
         EXPECT_EQ(s.words[2].view(), "x   ");
       }},
      {"an empty text is blank, not an empty value", "&grp words = 3*'' /",
       [](const sample& s) {
         // Were '' taken as an empty value, the words would still hold NULs here.
         for (const auto& w : s.words) EXPECT_EQ(w.view(), "    ");
       }},
      {"delimiters, slashes, commas and '!' inside a text are text", "&grp label = '/,! \"' /",
       [](const sample& s) { EXPECT_EQ(s.label.view(), "/,! \"   "); }},
      {"a text goes on in the next record", "&grp label = 'ab\ncd' /",
       [](const sample& s) { EXPECT_EQ(s.label.view(), "abcd    "); }},
      {"comments run to the end of the record", "&grp ! count=1 /\n count=2 ! / level=9\n /",
       [](const sample& s) {
         // The slash in the comment does not close the group and level=9 is not read; the slash in
         // the following record ends it.
         EXPECT_EQ(s.count, 2);
         EXPECT_EQ(s.level, 1.5);
       }},
      {"a comment right after a value", "&grp count=5! x\n/", [](const sample& s) { EXPECT_EQ(s.count, 5); }},
      {"text after the closing slash and later groups are not read", "&grp count=1 / count=2\n&grp count=3 /",
       [](const sample& s) { EXPECT_EQ(s.count, 1); }},
      {"blanks around subscripts and '=' across records", "&grp xs ( 2 ) \n = 3 /",
       [](const sample& s) { EXPECT_EQ(s.xs[1], 3.0); }},
      {"a group on the header record, slash directly after the name", "&grp/",
       [](const sample& s) { EXPECT_EQ(s.count, 7); }},
      {"carriage returns of CRLF files are blanks", "&grp\r\ncount=2\r\n/\r\n",
       [](const sample& s) { EXPECT_EQ(s.count, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from a fresh sample, so the expected untouched values do not depend on the
    // rows before it.
    sample s;
    const auto r = s.read(c.input);
    // A refused row ends the whole test, because the checks mean nothing for a group that was not
    // read to its end.
    ASSERT_TRUE(r.ok()) << r.reason;
    c.check(s);
  }
}

TEST(namelist_reader, reals_are_read_exactly) {
  // Decimal forms at the edges of the double range, each to the double that
  // correct rounding gives.
  struct real_case {
    const char* text;
    double value;
  };
  // The limits are written with enough digits to name one double each, and one row uses a
  // lower-case d exponent. The last number is 2^53 + 1, midway between the neighbouring doubles
  // 2^53 and 2^53 + 2.
  const real_case cases[] = {
      {"0.1", 0.1},
      {"1.7976931348623157E+308", std::numeric_limits<double>::max()},
      {"2.2250738585072014d-308", std::numeric_limits<double>::min()},
      {"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
      {"1.0000000474974513E-003", 0.0010000000474974513},
      {"-0.0", -0.0},
      {"9007199254740993", 9007199254740992.0},  // halfway: rounds to even
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sample s;
    ASSERT_TRUE(s.read(std::string("&grp level=") + c.text + " /").ok());
    EXPECT_EQ(bits(s.level), bits(c.value));
  }
}

TEST(namelist_reader, refuses_what_is_not_namelist_input) {
  struct refused_case {
    const char* input;
    read_error error;
  };
  // Each kind of error has its borderline rows. 2147483648 is one more than a 32-bit integer
  // holds, and 2*1 counts as two values for a single item. A section limits the number of values
  // even if the array has more room, as in xs(2:3)=1,2,3. A group opened with $ is not recognised,
  // so the search runs to the end of the input. An unclosed text swallows the slash and ends the
  // same way.
  const refused_case cases[] = {
      {"&grp counts=1 /", read_error::unknown_name},
      {"&grp count=1 bogus=2 /", read_error::unknown_name},
      {"&grp count=1O24 /", read_error::bad_value},
      {"&grp count=10.0 /", read_error::bad_value},
      {"&grp count=2147483648 /", read_error::bad_value},
      {"&grp count=1 2 /", read_error::too_many_values},
      {"&grp count=2*1 /", read_error::too_many_values},
      {"&grp count=abc /", read_error::bad_value},
      {"&grp level=1.0e /", read_error::bad_value},
      {"&grp level=e5 /", read_error::bad_value},
      {"&grp level=1.0+5 /", read_error::bad_value},
      {"&grp level=0x10 /", read_error::bad_value},
      {"&grp level=1e400 /", read_error::bad_value},
      {"&grp level=nan /", read_error::bad_value},
      {"&grp level=inf /", read_error::bad_value},
      {"&grp flag=1 /", read_error::bad_value},
      {"&grp flag=.x. /", read_error::bad_value},
      {"&grp label=abc /", read_error::bad_value},
      {"&grp label='abc'x /", read_error::bad_value},
      {"&grp xs=1,2,3,4,5,6 /", read_error::too_many_values},
      {"&grp xs(5)=1,2 /", read_error::too_many_values},
      {"&grp xs(2:3)=1,2,3 /", read_error::too_many_values},
      {"&grp xs=6*0 /", read_error::too_many_values},
      {"&grp xs=0*1 /", read_error::bad_value},
      {"&grp xs(0)=1 /", read_error::bad_subscript},
      {"&grp xs(6)=1 /", read_error::bad_subscript},
      {"&grp xs(-1)=1 /", read_error::bad_subscript},
      {"&grp xs(2:9)=1 /", read_error::bad_subscript},
      {"&grp xs(3:2)=1 /", read_error::bad_subscript},
      {"&grp xs(1:2:0)=1 /", read_error::bad_subscript},
      {"&grp xs()=1 /", read_error::bad_subscript},
      {"&grp xs(1=1 /", read_error::bad_subscript},
      {"&grp count(1)=1 /", read_error::bad_subscript},
      {"&grp words(1)(1:2)='ab' /", read_error::bad_subscript},
      {"&grp count 1 /", read_error::syntax},
      {"&grp , count=1 /", read_error::syntax},
      {"&grp =1 /", read_error::syntax},
      {"&grp &end", read_error::syntax},
      {"$grp count=1 $end", read_error::end_of_input},
      {"", read_error::end_of_input},
      {"no group here\n", read_error::end_of_input},
      {"&grp count=1", read_error::end_of_input},
      {"&grp label='abc /", read_error::end_of_input},
      {"&grp xs=1,\n", read_error::end_of_input},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    sample s;
    const auto r = s.read(c.input);
    EXPECT_EQ(r.error, c.error) << r.reason;
    // Holds for every row: status() is positive exactly when the numeric value of the expected
    // error is positive.
    EXPECT_EQ(r.status() > 0, static_cast<int>(c.error) > 0);
  }
}

TEST(namelist_reader, keeps_what_was_assigned_before_a_failure) {
  sample s;
  // Values are stored one by one as they are read, and nothing is rolled back. COUNT and two
  // elements are already set when "oops" fails as the third, so a caller cannot assume that a
  // failed read left its variables unchanged.
  EXPECT_EQ(s.read("&grp count=3 xs=1,2,oops /").error, read_error::bad_value);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.xs, (std::array<double, 5>{1, 2, -1, -1, -1}));
}

TEST(namelist_reader, reports_the_record_where_it_stopped) {
  sample s;
  // Records count from 1 and skipped ones are included: "skip" is 1, the header 2, COUNT 3 and the
  // bad LEVEL 4.
  const auto r = s.read("skip\n&grp\n count=1\n level=x\n/");
  EXPECT_EQ(r.error, read_error::bad_value);
  EXPECT_EQ(r.record, 4u);
}

class namelist_unit : public ::testing::Test {
 protected:
  // The reset runs before and after each test because units are state outside the fixture, and the
  // reading test below ends without closing its unit.
  void SetUp() override { io::reset_for_testing(); }
  void TearDown() override { io::reset_for_testing(); }
  // Built before SetUp and destroyed after TearDown, so it spans the whole test, including both
  // resets.
  testing_support::work_dir dir_;
};

TEST_F(namelist_unit, reads_from_a_unit_and_stops_after_the_slash_record) {
  // The group starts in the second record and its slash stands at the end of the third. Reading
  // must consume that record and no more, so that the next plain read returns "after".
  testing_support::write_file("in.nml", "title\n&GRP count=4,\n  xs(2)=3*2.0 /\nafter\n");
  const int u = io::new_unit();
  ASSERT_EQ(io::open(u, "in.nml", {.status = io::file_status::old_file, .read_only = true}), 0);
  sample s;
  // One list serves both reads below, since its entries point at the fields of s and hold no
  // reading position.
  const auto items = s.items();
  ASSERT_TRUE(namelist::read_group(u, "GRP", items).ok());
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(s.xs, (std::array<double, 5>{-1, 2, 2, 2, -1}));
  std::string next;
  ASSERT_EQ(io::read_line(u, next), 0);
  EXPECT_EQ(next, "after");
  // Rewound, the same unit reads the same group again.
  ASSERT_EQ(io::rewind(u), 0);
  // Cleared so that the 4 checked below can only come from the second read.
  s.count = 0;
  ASSERT_TRUE(namelist::read_group(u, "GRP", items).ok());
  EXPECT_EQ(s.count, 4);
}

TEST_F(namelist_unit, writes_the_group_as_records) {
  sample s;
  const int u = io::new_unit();
  ASSERT_EQ(io::open(u, "out.nml", {.status = io::file_status::replace}), 0);
  namelist::write_group(u, "GRP", s.items(), namelist::delimiter::apostrophe);
  io::close(u);
  // The formatted text has no record end after its closing slash; writing to a unit adds it.
  EXPECT_EQ(testing_support::read_file("out.nml"), s.format() + "\n");
}

TEST(namelist_writer, writes_every_item_in_order_with_runs_and_delimiters) {
  sample s;
  s.count = -3;
  s.flag = true;
  s.label = "it's \"x\"";
  // Two equal neighbours, then two zeros that differ only in sign, to show what may be joined into
  // a run.
  s.xs = {0.1, 0.1, -0.0, 0.0, 1e-14};
  s.words[1] = "ab";
  // Equal neighbours become a repeat count, as in 2*0.1 and 3*0. The two zeros stay separate,
  // because a run would lose the sign of one of them. The first and third words are equal but not
  // adjacent, so they are written out singly. Each item ends with a comma, the last one too.
  const std::string apostrophe =
      "&GRP\n"
      " COUNT=-3,\n"
      " LEVEL=1.5,\n"
      " FLAG=T,\n"
      " LABEL='it''s \"x\"',\n"
      " XS=2*0.1,-0.0,0.0,1e-14,\n"
      " WORDS='" + nuls(4) + "','ab','" + nuls(4) + "',\n"
      " NS=3*0,\n"
      "/";
  EXPECT_EQ(s.format(namelist::delimiter::apostrophe), apostrophe);
  const std::string quote = s.format(namelist::delimiter::quote);
  // With the other delimiter the doubling moves to the quotation marks, and the apostrophe stays
  // single.
  EXPECT_NE(quote.find(" LABEL=\"it's \"\"x\"\"\",\n"), std::string::npos) << quote;
  EXPECT_NE(quote.find(" WORDS=\"" + nuls(4) + "\",\"ab\",\"" + nuls(4) + "\",\n"), std::string::npos);
}

TEST(namelist_writer, breaks_long_arrays_into_readable_records) {
  std::array<double, 64> values{};
  // The values 1/3 to 1/66 all differ, so no repeat count can shorten the list and it has to
  // spread over several records.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1.0 / static_cast<double>(i + 3);
  std::vector<namelist::item> items{namelist::entry("VALUES", values)};
  const std::string text = namelist::format_group("G", items, namelist::delimiter::quote);
  std::size_t start = 0;
  while (start < text.size()) {
    // The last record has no line feed; find then returns npos, the minimum turns that into the
    // text size, and the loop ends after it.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    EXPECT_LE(end - start, 80u);
    start = end + 1;
  }
  // Clearing the array first makes sure that the value checked below was read from the text.
  values.fill(0.0);
  ASSERT_TRUE(namelist::read_group_text(text, "G", items).ok());
  EXPECT_EQ(values[63], 1.0 / 66.0);
}

TEST(namelist_writer, shortest_real_forms_read_back_exactly) {
  struct form_case {
    double value;
    const char* text;
  };
  // Whole numbers keep ".0", which marks them as reals. The texts are compared, not the numbers,
  // because NaN is not equal to itself and -0.0 equals 0.0.
  const form_case cases[] = {
      {1200.0, "1200.0"},     {-666.0, "-666.0"},          {0.0, "0.0"},
      {-0.0, "-0.0"},         {0.0010000000474974513, "0.0010000000474974513"},
      {1e-14, "1e-14"},       {1e22, "1e+22"},             {std::nan(""), "NaN"},
      {-INFINITY, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(namelist::format_real(c.value), c.text);
}

// Output read back gives the same bits, for random doubles over the whole
// range (subnormals and signed zeros included) and random texts holding
// delimiters, blanks inside and NUL characters.
TEST(namelist_writer, output_reads_back_bit_for_bit) {
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937_64 rng(20260101);
  // The NUL is appended on its own, because inside the literal it would end the conversion to a
  // string.
  const std::string alphabet = std::string("ab '\"/,!&=*") + '\0';
  for (int round = 0; round < 200; ++round) {
    sample a;
    a.count = static_cast<std::int32_t>(rng());
    // Any 64-bit pattern is a double, but some are infinities or NaNs. Those are drawn again, as
    // the reader refuses such values.
    do a.level = std::bit_cast<double>(rng());
    while (!std::isfinite(a.level));
    a.flag = rng() & 1;
    for (double& x : a.xs) {
      // In about one draw out of eight the shift by 12 clears the sign bit and the 11 exponent
      // bits. Only the 52 fraction bits remain, which makes the value subnormal or zero.
      do x = std::bit_cast<double>(rng() >> (rng() % 64 < 8 ? 12 : 0));  // some subnormals
      while (!std::isfinite(x));
    }
    a.xs[rng() % 5] = -0.0;
    std::string label;
    // The length is drawn once, from 0 to 8, so the label fits its field and nothing is cut before
    // the comparison.
    for (std::size_t i = 0, n = rng() % 9; i < n; ++i) label += alphabet[rng() % alphabet.size()];
    a.label = label;
    a.words[rng() % 3] = std::string(1, alphabet[rng() % alphabet.size()]);
    for (auto d : {namelist::delimiter::apostrophe, namelist::delimiter::quote}) {
      const std::string text = a.format(d);
      sample b;
      // The letter z is not in the alphabet, so a label that the reader failed to assign shows up,
      // even when the written one was blank.
      b.label = "zzzzzzzz";
      ASSERT_TRUE(b.read(text).ok()) << text;
      EXPECT_EQ(b.count, a.count);
      EXPECT_EQ(bits(b.level), bits(a.level));
      EXPECT_EQ(b.flag, a.flag);
      for (std::size_t i = 0; i < a.xs.size(); ++i) EXPECT_EQ(bits(b.xs[i]), bits(a.xs[i])) << text;
      EXPECT_EQ(b.label.view(), a.label.view());
      for (std::size_t i = 0; i < a.words.size(); ++i) EXPECT_EQ(b.words[i].view(), a.words[i].view());
    }
  }
}

// Random garbage, truncated and mutated groups: the reader always comes
// back with a status, and quickly.
TEST(namelist_reader, survives_random_and_damaged_input) {
  std::mt19937 rng(4242);
  sample good;
  good.label = "a'b";
  good.words[0] = "w";
  // The comment after the slash gives truncation and mutation some places that lie outside the
  // group.
  const std::string valid = good.format(namelist::delimiter::apostrophe) + "\n! tail\n";
  const std::string symbols = "&/=,*()!'\" \n\t.:+-eEdD0123456789grpcountlevelxsGRP";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int runs = 0;
  // Ends at 20000 inputs or after two seconds, whichever comes first, so a slow machine does not
  // stretch the test.
  while (std::chrono::steady_clock::now() < deadline && runs < 20000) {
    ++runs;
    std::string input;
    // The kinds of input take turns: a cut group, a group with one to four characters overwritten,
    // a header followed by symbols that occur in groups, and arbitrary bytes.
    switch (runs % 4) {
      case 0:
        // The added 1 lets the cut also fall at the very end, leaving the text whole.
        input = valid.substr(0, rng() % (valid.size() + 1));
        break;
      case 1:
        input = valid;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k)
          input[rng() % input.size()] = symbols[rng() % symbols.size()];
        break;
      case 2:
        input = "&grp ";
        for (int k = 0, n = static_cast<int>(rng() % 120); k < n; ++k) input += symbols[rng() % symbols.size()];
        break;
      default:
        for (int k = 0, n = static_cast<int>(rng() % 200); k < n; ++k) input += static_cast<char>(rng() % 256);
        break;
    }
    sample s;
    const auto r = s.read(input);
    // Damaged input may still form a valid group, so neither outcome is demanded. After a success
    // the sample must still be writable up to its closing slash.
    if (r.ok()) {
      EXPECT_EQ(s.format().back(), '/');
    }
  }
  // Guards the speed as well: a reader that manages 1000 inputs or fewer in the two seconds fails
  // here.
  EXPECT_GT(runs, 1000);
}

}  // namespace
