#pragma once
// The option lists of the input group (OUTPUT, OUTPUT_TIMESERIES): fifteen
// entries of ten characters, and the test whether one of them names an
// option.

#include <array>
#include <string_view>

#include "frame/fixed_text.hpp"

using option_list = std::array<fixed_text<10>, 15>;

// True when one of the fifteen entries equals text, both padded with blanks
// to the longer length; case counts and NUL is not a blank.
bool any_equals(const option_list& list, std::string_view text);
