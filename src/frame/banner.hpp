#pragma once
// The banner page that opens the listing file.

#include <string_view>

// Writes the banner of the size keyword (for example "SHORT") on unit.
void print_banner(int unit, std::string_view id, std::string_view title, std::string_view version,
                  std::string_view update, std::string_view notes, std::string_view date, std::string_view size);
