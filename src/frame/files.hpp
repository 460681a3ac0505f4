#pragma once
// Opening and closing the frame's files.
//
// open_file joins directory, name and extension (no separator is added) and
// opens the result on a unit in one of the modes "OLD", "READ", "APPEND",
// "NEW", "PRINT", "SCRATCH" and "UNKNOWN". Before "NEW" and "PRINT" create a
// file, an existing file of that name is kept as a backup with ".bak"
// appended: one rename that replaces the older backup, so that a failure
// leaves the previous backup in place.
//
// open_listing_file and open_input_file connect the frame's output and input
// units (keys OUTNAME and INPNAME); when that fails they show two message
// boxes and end the process with status 1.
//
// Status values: 0 success, otherwise the I/O layer's error number.

#include <string>
#include <string_view>

#include "frame/fixed_text.hpp"

inline constexpr std::size_t full_name_length = 255;

// The name under which the listing file was last opened.
const fixed_text<90>& listing_name();

void open_listing_file(std::string_view id, int unit);
void open_input_file(std::string_view id, int unit);

// form: "FORMATTED", "UNFORMATTED" or "IEEE-UNFORMATTED", optionally
// followed by "=" and a record length of up to four digits. An unknown mode
// opens nothing and leaves status as it was.
void open_file(int unit, std::string_view directory, std::string_view name, std::string_view extension,
               std::string_view mode, std::string_view form, int& status);
// open_file with form "FORMATTED" and mode "NEW" replaced by "PRINT".
void open_print_file(int unit, std::string_view directory, std::string_view name, std::string_view extension,
                     std::string_view mode, int& status);

// directory, name and extension without their trailing blanks and NULs,
// joined and cut or blank-padded to length characters.
std::string make_file_name(std::string_view directory, std::string_view name, std::string_view extension,
                           std::size_t length = full_name_length);

// Close a unit; the file stays (a scratch file goes). status: the close's.
void close_unit(int unit, int& status);
void close_unit_entry(int unit, int& status);

// Renames name to its backup name, replacing an older backup.
// status: 0 done, 1 no such file, -1 the rename failed, -2 a name too long.
void backup_file(std::string_view name, std::string_view backup_name, int& status);
void rename_replacing(std::string_view from, std::string_view to, int& status);

// Test support.
void reset_files_for_testing();
