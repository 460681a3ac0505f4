#pragma once
// readConfig: reads the input group HOSM into the configuration state,
// locates the first bad line when the group cannot be read, validates and
// completes the configuration, writes its echo (OUTFILE + ".log_nml") and
// keeps the same text in cnml. The echo file closes with a comment line that
// marks it as a completed input: run again from it, the program takes the
// group as it stands and writes the same wave-data file.

#include <cstddef>
#include <optional>
#include <string_view>

// Reads the group from the named file (trailing blanks of the name do not
// count), or, when namelist_text is given, from that text. Messages go to
// the listing file (unit 6). Returns only on success; every failure raises
// a run_error: the error stop with its message, or the I/O ending of a file
// that cannot be read or written (a file that cannot be opened ends the
// process in the I/O layer at once).
void readConfig(std::string_view input_file_name, std::optional<std::string_view> namelist_text = std::nullopt);

// Is name the file that the input was read from (under any name, a link
// included)? The files a run writes never replace the user's input.
bool is_the_input_file(std::string_view name, std::string_view input_name);

namespace read_config_detail {
// Fills cnml with the group in echo form (texts between quotation marks);
// a text longer than capacity raises the error stop with the length report.
void store_cnml(std::size_t capacity);
}  // namespace read_config_detail
