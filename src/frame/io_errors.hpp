#pragma once
// Texts of I/O error numbers, as shown to a person when a file cannot be
// opened: "    29:FILE NOT FOUND" and the like, or for a number without an
// entry "OPERATING SYSTEM MESSAGE NO.:" with the number in columns 31 to 36.

#include <cstddef>
#include <string>

// The text of status, cut or blank-padded to length characters.
std::string io_error_text(int status, std::size_t length);
