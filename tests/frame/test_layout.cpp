/*
 * Checks the formatting of texts, integers, fixed-point and exponent numbers into fields of a
 * given width. Each row calls the formatter while its table is being built, so the result is
 * already stored when the loop passes it to the shared comparison. Numbers that cannot fit fill
 * the field with asterisks, while texts are cut.
 */
#include "frame/layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The descriptor only labels a failure; the width and digits actually tested are the arguments of
// the call in the same row.
struct layout_case {
  const char* descriptor;
  std::string got;
  std::string expected;
};

void check(const layout_case& c) { EXPECT_EQ(c.got, c.expected) << c.descriptor; }

TEST(layout, text_fields) {
  const layout_case cases[] = {
      {"A9 short text is right-aligned", layout::A("tmin", 9), "     tmin"},
      {"A9 exact", layout::A("structure", 9), "structure"},
      {"A9 long text keeps its first characters", layout::A("structures", 9), "structur"
                                                                              "e"},
      {"A9 trailing blanks count", layout::A("    -    ", 9), "    -    "},
      {"A0", layout::A("x", 0), ""},
  };
  for (const auto& c : cases) check(c);
}

TEST(layout, integer_fields) {
  // The optional third argument is a minimum digit count that leaves out the sign, so -42 with
  // five digits is "-00042". Width 0 takes as many columns as needed and so does not overflow. The
  // most negative value is included because its magnitude does not fit in a long long; it needs 20
  // columns and gives asterisks.
  const layout_case cases[] = {
      {"I1", layout::I(2, 1), "2"},
      {"I1 overflow", layout::I(10, 1), "*"},
      {"I1 negative overflow", layout::I(-1, 1), "*"},
      {"I2", layout::I(7, 2), " 7"},
      {"I2 fills", layout::I(12, 2), "12"},
      {"I2 overflow", layout::I(100, 2), "**"},
      {"I3", layout::I(0, 3), "  0"},
      {"I3 negative", layout::I(-12, 3), "-12"},
      {"I5", layout::I(1024, 5), " 1024"},
      {"I5 overflow", layout::I(-12345, 5), "*****"},
      {"I8", layout::I(123456, 8), "  123456"},
      {"I8 negative", layout::I(-42, 8), "     -42"},
      {"I8 most negative", layout::I(std::numeric_limits<long long>::min(), 8), "********"},
      {"I0.5", layout::I(3, 0, 5), "00003"},
      {"I0.5 wider", layout::I(1234567, 0, 5), "1234567"},
      {"I0.5 negative", layout::I(-42, 0, 5), "-00042"},
      {"I5.3", layout::I(7, 5, 3), "  007"},
  };
  for (const auto& c : cases) check(c);
}

TEST(layout, fixed_point_fields) {
  // Rounding comes before the width test: 999999.96 becomes 1000000.0, nine characters, and
  // overflows eight columns. The zero before the point goes only when the field is one column
  // short, as with 0.5 in three columns. A value that rounds to zero loses its minus sign.
  // Infinity is spelled out if it fits; with a sign it needs nine columns, so width 8 shows
  // "-Inf".
  const layout_case cases[] = {
      {"F8.1", layout::F(1234.56, 8, 1), "  1234.6"},
      {"F8.1 negative", layout::F(-3.26, 8, 1), "    -3.3"},
      {"F8.1 small", layout::F(0.04, 8, 1), "     0.0"},
      {"F8.1 negative rounding to zero", layout::F(-0.04, 8, 1), "     0.0"},
      {"F8.1 fills", layout::F(123456.7, 8, 1), "123456.7"},
      {"F8.1 overflow", layout::F(1234567.0, 8, 1), "********"},
      {"F8.1 rounding carry overflows", layout::F(999999.96, 8, 1), "********"},
      {"F9.2", layout::F(600.0, 9, 2), "   600.00"},
      {"F9.2 negative", layout::F(-12.345678, 9, 2), "   -12.35"},
      {"F9.2 overflow", layout::F(1000000.0, 9, 2), "*********"},
      {"F9.2 negative fills", layout::F(-99999.99, 9, 2), "-99999.99"},
      {"F4.2 drops the leading zero", layout::F(0.5, 4, 2), "0.50"},
      {"F3.2 drops the leading zero", layout::F(0.5, 3, 2), ".50"},
      {"F4.2 negative drops the leading zero", layout::F(-0.5, 4, 2), "-.50"},
      {"F25.20", layout::F(0.1, 25, 20), "   0.10000000000000000555"},
      {"F25.20 larger", layout::F(6.283185307179586, 25, 20), "   6.28318530717958623200"},
      {"F25.20 overflow", layout::F(10000.0, 25, 20), "*************************"},
      {"F25.20 fills", layout::F(1000.0, 25, 20), "1000.00000000000000000000"},
      {"F8.1 NaN", layout::F(std::nan(""), 8, 1), "     NaN"},
      {"F8.1 infinity", layout::F(-HUGE_VAL, 8, 1), "    -Inf"},
      {"F9.2 infinity", layout::F(HUGE_VAL, 9, 2), " Infinity"},
  };
  for (const auto& c : cases) check(c);
}

TEST(layout, exponent_fields) {
  // The mantissa lies between 0.1 and 1, so 0.001 is 0.10E-02. When rounding lifts it to 1.00 the
  // exponent goes up instead: 0.0996 is 0.996E-01 and prints as 0.10E+00. A three-digit exponent
  // takes the column of the letter E, as in 0.10+101. For -0.5 the full form needs nine columns,
  // eight suffice without the leading zero, and seven overflow.
  const layout_case cases[] = {
      {"E9.2", layout::E(0.001, 9, 2), " 0.10E-02"},
      {"E9.2 rounding carry", layout::E(0.0996, 9, 2), " 0.10E+00"},
      {"E9.2 rounding carry up a decade", layout::E(9.96, 9, 2), " 0.10E+02"},
      {"E9.2 no carry", layout::E(0.0994, 9, 2), " 0.99E-01"},
      {"E9.2 negative", layout::E(-1.0e-14, 9, 2), "-0.10E-13"},
      {"E9.2 zero", layout::E(0.0, 9, 2), " 0.00E+00"},
      {"E9.2 large", layout::E(12345.0, 9, 2), " 0.12E+05"},
      {"E9.2 exponent 99", layout::E(1.0e98, 9, 2), " 0.10E+99"},
      {"E9.2 three-digit exponent", layout::E(1.0e100, 9, 2), " 0.10+101"},
      {"E9.2 three-digit negative exponent", layout::E(1.0e-100, 9, 2), " 0.10E-99"},
      {"E9.2 three-digit negative exponent", layout::E(1.0e-101, 9, 2), " 0.10-100"},
      {"E9.2 negative three-digit exponent", layout::E(-2.5e200, 9, 2), "-0.25+201"},
      {"E9.2 subnormal", layout::E(4.9406564584124654e-324, 9, 2), " 0.49-323"},
      {"E8.2 drops the leading zero", layout::E(-0.5, 8, 2), "-.50E+00"},
      {"E7.2 overflow", layout::E(-0.5, 7, 2), "*******"},
      {"E9.2 NaN", layout::E(std::nan(""), 9, 2), "      NaN"},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
