/*
 * Visits the whole list even after a match, leaving the comparison to text::padded_equal.
 */
#include "state/option_list.hpp"

bool any_equals(const option_list& list, std::string_view text) {
  bool found = false;
  for (const auto& entry : list) found = text::padded_equal(entry.view(), text) || found;
  return found;
}
