/*
 * Opens, closes and backs up files for the frame on top of the unit layer in io. Both frame
 * openers take a file name from the key store and end in open_file, which joins the name, turns
 * the mode and form words into open options, moves an existing file aside for "NEW" and "PRINT",
 * and only then opens the unit. An opening that fails comes back as a status number, which the two
 * frame openers turn into message boxes and the end of the process. The one state kept between
 * calls is the listing name.
 */
#include "frame/files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "frame/io_errors.hpp"
#include "frame/message_box.hpp"
#include "frame/run_arguments.hpp"

namespace {

// A function-local static: it is built, all blank, at first use and so does not depend on the
// order in which other statics are set up.
fixed_text<90>& listing_name_field() {
  static fixed_text<90> name;
  return name;
}

// A failed opening of the listing or input file: an error box with the
// name, a second one with the error text (left out in batch mode), status 1.
[[noreturn]] void opening_failed(std::string_view name, std::size_t message_length, int status) {
  // The prefix takes 14 characters, so with a length of 90 the box shows the first 76 of the name.
  const std::string message = text::fit("Error opening " + std::string(name), message_length);
  show_message_box(message_error, message);
  if (!is_batch_mode()) show_message_box(message_error, io_error_text(status, message_length));
  io::exit_with_code(1);
}

// Record length of a form such as "UNFORMATTED=0512": the four characters
// after the "=", blanks ignored.
int record_length_of(std::string_view form, std::size_t equals) {
  // In "UNFORMATTED=0512" equals is 11 and the field is "0512". A shorter tail such as "=80" gives
  // a shorter field, since substr stops at the end of the form.
  const std::string field(form.substr(equals + 1, 4));
  std::string digits;
  for (char c : field)
    if (c != ' ') digits += c;
  if (digits.empty()) return 0;
  char* end = nullptr;
  // Base 10 keeps a leading zero from meaning octal: "0512" is 512. The end pointer must reach the
  // last character, so "51A2" ends the run instead of passing as 51.
  const long v = std::strtol(digits.c_str(), &end, 10);
  if (end != digits.c_str() + digits.size())
    io::fail("read the record length of form", form, "\"" + field + "\" is not an integer");
  return static_cast<int>(v);
}

enum class stat_result { missing, file, directory, unknown };
stat_result look_up(const std::string& name) {
  struct stat st {};
  // ENOTDIR counts as missing too: a part of the path is no directory, so the file cannot exist.
  // Other errors, such as a denied search permission, leave the question open.
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? stat_result::missing : stat_result::unknown;
  return S_ISDIR(st.st_mode) ? stat_result::directory : stat_result::file;
}

}  // namespace

const fixed_text<90>& listing_name() { return listing_name_field(); }

// A blank OUTNAME falls back to the id with ".MLG" appended, so id "RUN1" opens RUN1.MLG. "NOOPEN"
// opens nothing and leaves the listing name as it was.
void open_listing_file(std::string_view id, int unit) {
  int status = 0;
  fixed_text<90> outname;
  frame_keys("GET", "OUTNAME", outname);
  if (outname.is_blank()) {
    open_print_file(unit, " ", id, ".MLG", "NEW", status);
    // Set before the status is looked at, because the error box takes its name from this field.
    listing_name_field().assign(make_file_name(" ", id, ".MLG", 90));
  } else if (!(outname == "NOOPEN")) {
    // A listing file that some unit already has open stays as it is.
    if (io::unit_of_file(outname.trimmed())) return;
    open_print_file(unit, " ", outname.view(), " ", "NEW", status);
    listing_name_field() = outname;
  }
  if (status != 0) opening_failed(listing_name_field().view(), 90, status);
}

void open_input_file(std::string_view, int unit) {
  int status = 0;
  // Wider than the 90 characters a key holds; GET pads the rest with blanks, and an unset key
  // comes back as 256 blanks.
  std::string inpname(256, ' ');
  frame_keys("GET", "INPNAME", inpname);
  if (text::blank_trimmed_length(inpname) == 0) return;
  open_file(unit, " ", inpname, " ", "READ", "FORMATTED", status);
  if (status != 0) opening_failed(inpname, 256, status);
}

// Joining " ", "RUN1" and ".MLG" to length 90 gives "RUN1.MLG" and 82 blanks. Blanks at the front
// of a piece or inside it are kept.
std::string make_file_name(std::string_view directory, std::string_view name, std::string_view extension,
                           std::size_t length) {
  std::string result;
  for (std::string_view piece : {directory, name, extension}) {
    const std::string_view p = text::trimmed(piece);
    if (p.empty() || result.size() >= length) continue;
    result += p.substr(0, length - result.size());
  }
  result.resize(length, ' ');
  return result;
}

void open_file(int unit, std::string_view directory, std::string_view name, std::string_view extension,
               std::string_view mode, std::string_view form, int& status) {
  // A joined name that does not fit the field would open some other file.
  const std::size_t joined = text::trimmed(directory).size() + text::trimmed(name).size() +
                             text::trimmed(extension).size();
  const std::string full = make_file_name(directory, name, extension);

  std::string form_field = text::fit(form, 20);
  int record_length = 0;
  if (const std::size_t k = form.find('='); k != std::string_view::npos) {
    record_length = record_length_of(form, k);
    // Blanks out the "=" and what follows, so that "UNFORMATTED=0512" compares equal to
    // "UNFORMATTED" below. A "=" beyond the 20th character was already cut off by the fit.
    if (k < form_field.size()) std::fill(form_field.begin() + static_cast<std::ptrdiff_t>(k), form_field.end(), ' ');
  }
  if (text::padded_equal(form_field, "IEEE-UNFORMATTED")) form_field = text::fit("UNFORMATTED", 20);

  io::open_options options;
  options.record_length = record_length > 0 ? record_length : 0;
  bool backup = false;
  if (mode == "OLD") {
    options.status = io::file_status::old_file;
  } else if (mode == "READ") {
    options.status = io::file_status::old_file;
    options.read_only = true;
  } else if (mode == "APPEND") {
    options.status = io::file_status::old_file;
    options.position_append = true;
  } else if (mode == "NEW" || mode == "PRINT") {
    options.status = io::file_status::new_file;
    backup = true;
  } else if (mode == "SCRATCH") {
    options.status = io::file_status::scratch;
  } else if (mode == "UNKNOWN") {
    options.status = io::file_status::unknown;
  } else {
    // Any other mode word opens no file: it rewinds what the unit has, and only if the caller
    // passed in a status of 0.
    if (status == 0 && io::rewind(unit) != 0) io::fail("rewind", io::file_name(unit), io::last_errno());
    return;
  }

  if (text::padded_equal(form_field, "FORMATTED")) {
    options.form = io::file_form::formatted;
  } else if (text::padded_equal(form_field, "UNFORMATTED")) {
    options.form = io::file_form::unformatted;
  } else {
    status = 45;  // KEYWORD VALUE ERROR IN OPEN STATEMENT
    return;
  }
  if (options.status != io::file_status::scratch && joined > full_name_length) {
    status = 43;  // FILE NAME SPECIFICATION ERROR
    return;
  }

  const std::string_view trimmed_full = text::trimmed(full);
  if (backup) {
    const std::size_t m = trimmed_full.size();
    // The status set here does not last, as the open below overwrites it. If the old file is still
    // in place, the exclusive creation there fails and reports that the file exists.
    if (m >= 1) backup_file(full, std::string(trimmed_full) + ".bak", status);
  }
  status = io::open(unit, trimmed_full, options);
  // Rewinding after "APPEND" would move the unit away from the end of the file, where the records
  // are to go.
  if (mode != "APPEND" && status == 0 && io::rewind(unit) != 0) io::fail("rewind", trimmed_full, io::last_errno());
}

void open_print_file(int unit, std::string_view directory, std::string_view name, std::string_view extension,
                     std::string_view mode, int& status) {
  open_file(unit, directory, name, extension, mode == "NEW" ? "PRINT" : mode, "FORMATTED", status);
}

void close_unit(int unit, int& status) { status = io::close(unit); }
void close_unit_entry(int unit, int& status) { status = io::close(unit); }

// The limit is tested on both names without their padding: a 252-character name passes alone, but
// with ".bak" it has 256 characters and gives -2 without a rename.
void backup_file(std::string_view name, std::string_view backup_name, int& status) {
  if (text::trimmed_length(name) > full_name_length || text::trimmed_length(backup_name) > full_name_length) {
    status = -2;
    return;
  }
  rename_replacing(text::trimmed(name), text::trimmed(backup_name), status);
}

void rename_replacing(std::string_view from, std::string_view to, int& status) {
  if (from.size() >= 256 || to.size() >= 256) {
    status = -2;
    return;
  }
  switch (look_up(std::string(from))) {
    case stat_result::file:
      // One rename replaces the older backup: if it fails, that backup is
      // still there.
      status = io::rename_file(from, to) == 0 ? 0 : -1;
      break;
    case stat_result::missing:
    case stat_result::directory:
      // A directory is left where it is and counts as no such file.
      status = 1;
      break;
    case stat_result::unknown:
      status = 0;
      break;
  }
}

void reset_files_for_testing() { listing_name_field() = fixed_text<90>(); }
