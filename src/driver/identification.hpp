#pragma once
// The program's identity as the frame shows it: id, title, version, update
// text, notes and release date, fixed-width and blank-padded.

#include <string>
#include <string_view>

#include "frame/fixed_text.hpp"

struct program_identification {
  fixed_text<11> id;
  fixed_text<100> title;
  fixed_text<10> version;
  fixed_text<10> update;
  fixed_text<100> notes;
  fixed_text<11> date;
};

// The version text of the program: the banner shows it and the wave-data
// header names the producing program with it.
inline constexpr std::string_view program_version = "1.0-03";

const program_identification& identification();
void set_program_identification(std::string_view id, std::string_view title, std::string_view version,
                                std::string_view update, std::string_view notes, std::string_view date);

// The date of the build in the layout "Mmm dd yyyy" (a blank before a day
// below 10): KEPLI_BUILD_DATE when the build pins it, else the compiler's.
std::string build_date();

// "Mar 30 2020" gives "30-MAR-2020", "Mar  5 2021" gives " 5-MAR-2021".
std::string release_date(std::string_view build_date);
