#pragma once
// Laid-out fields of formatted lines.
//
//  A      a text unchanged
//  Aw     a text right-aligned in w columns, or its first w characters
//  Iw     integer right-aligned in w columns
//  Iw.m   the same with at least m digits (leading zeros); I0.m takes as
//         many columns as the number needs
//  Fw.d   fixed point, d decimals, right-aligned in w columns
//  Ew.d   0.ddddE+xx form, d digits of mantissa, right-aligned in w columns
//
// A number that does not fit its field gives w asterisks. In Ew.d an
// exponent beyond 99 in magnitude drops the letter E and takes three digits
// (0.10+100). The zero before the decimal point is left out when the field
// has no room for it.

#include <string>
#include <string_view>

namespace layout {

std::string A(std::string_view text, int w);
std::string I(long long v, int w);
std::string I(long long v, int w, int min_digits);
std::string F(double v, int w, int d);
std::string E(double v, int w, int d);

}  // namespace layout
