#pragma once
// The input group HOSM: the 82 keys of the configuration state in the
// group's order, as a namelist item table, with its reader and echo.

#include <string>
#include <string_view>
#include <vector>

#include "frame/namelist.hpp"
#include "state/config.hpp"

inline constexpr std::string_view hosm_group_name = "HOSM";

// The items of the group, bound to the members of c, in the group's order.
std::vector<namelist::item> hosm_items(config_state& c);

// Reads the group into the process-wide configuration (from the unit's
// current position, or from a text).
namelist::read_result read_hosm(int unit);
namelist::read_result read_hosm_text(std::string_view text);

// The process-wide configuration in echo form.
std::string format_hosm(namelist::delimiter delim);
void write_hosm(int unit, namelist::delimiter delim);
