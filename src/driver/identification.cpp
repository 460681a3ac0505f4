/*
 * Holds the program's identity in one static object, filled by the setter and read through a const
 * reference, and derives the release date from the build date.
 */
#include "driver/identification.hpp"

#include "frame/frame_text.hpp"

namespace {
program_identification& identity() {
  static program_identification ids;
  return ids;
}
}  // namespace

const program_identification& identification() { return identity(); }

void set_program_identification(std::string_view id, std::string_view title, std::string_view version,
                                std::string_view update, std::string_view notes, std::string_view date) {
  program_identification& ids = identity();
  ids.id.assign(id);
  ids.title.assign(title);
  ids.version.assign(version);
  ids.update.assign(update);
  ids.notes.assign(notes);
  ids.date.assign(date);
}

std::string build_date() {
#ifdef KEPLI_BUILD_DATE
  return KEPLI_BUILD_DATE;
#else
  return __DATE__;
#endif
}

std::string release_date(std::string_view build_date) {
  // Fixing the length at 11 keeps the substr calls below in range. In "Mar  5 2021" the day is at
  // 4 to 5, the month at 0 to 2 and the year at 7 to 10.
  std::string d = text::fit(build_date, 11);
  upper_case(d, 3);
  return d.substr(4, 2) + "-" + d.substr(0, 3) + "-" + d.substr(7, 4);
}
