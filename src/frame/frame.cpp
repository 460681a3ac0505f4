#include "frame/frame.hpp"

#include <array>

#include "frame/banner.hpp"
#include "frame/files.hpp"
#include "frame/io.hpp"

namespace {

struct unit_pair {
  int input = io::input_unit;
  int output = io::output_unit;
};
unit_pair& units() {
  static unit_pair pair;
  return pair;
}

struct key_entry {
  fixed_text<frame_key_length> key;
  fixed_text<frame_key_length> value;
};
struct key_store {
  std::array<key_entry, frame_key_capacity> entries;
  int count = 0;
};
key_store& keys() {
  static key_store store;
  return store;
}

key_entry* find_key(std::string_view key) {
  auto& store = keys();
  const fixed_text<frame_key_length> wanted(key);
  for (int i = 0; i < store.count; ++i)
    if (store.entries[static_cast<std::size_t>(i)].key == wanted) return &store.entries[static_cast<std::size_t>(i)];
  return nullptr;
}

}  // namespace

void frame_units(int mode, int& input_unit, int& output_unit) {
  if (mode == 1) {
    units().input = input_unit;
    units().output = output_unit;
  } else if (mode == 2) {
    input_unit = units().input;
    output_unit = units().output;
  }
}

void frame_keys(std::string_view operation, std::string_view key, std::string& value) {
  if (operation == "PUT") {
    if (key_entry* e = find_key(key)) {
      e->key.assign(key);
      e->value.assign(value);
      return;
    }
    auto& store = keys();
    if (store.count >= static_cast<int>(frame_key_capacity)) return;
    key_entry& e = store.entries[static_cast<std::size_t>(store.count++)];
    e.key.assign(key);
    e.value.assign(value);
  } else if (operation == "GET") {
    const std::size_t length = value.size();
    const key_entry* e = find_key(key);
    value = e ? text::fit(e->value.view(), length) : std::string(length, ' ');
  }
}

int frame_key_count() { return keys().count; }

void frame_start(std::string_view id, std::string_view title, std::string_view version, std::string_view update,
                 std::string_view notes, std::string_view date, std::string_view size, bool& ok) {
  int input_unit = 0;
  int output_unit = 0;
  frame_units(2, input_unit, output_unit);
  open_listing_file(id, output_unit);
  open_input_file(id, input_unit);
  print_banner(output_unit, id, title, version, update, notes, date, size);
  frame_event_hook("START", id, version);
  ok = true;
}

void frame_stop(std::string_view id) {
  frame_event_hook("STOP", id, std::string_view("\0", 1));
  int input_unit = 0;
  int output_unit = 0;
  frame_units(2, input_unit, output_unit);
  int status = 0;
  // Lines of the listing file that cannot be written out make the run a
  // failure, even at its normal end.
  const std::string listing = io::file_name(output_unit);
  close_unit_entry(output_unit, status);
  if (status != 0) io::fail("write", listing.empty() ? "standard output" : listing, io::last_errno());
  std::string input_file(80, ' ');
  frame_keys("GET", "INPFILE", input_file);
  if (text::blank_trimmed_length(input_file) > 0) close_unit(input_unit, status);
}

void frame_event_hook(std::string_view, std::string_view, std::string_view) {}

void upper_case(std::string& text, int n) {
  const std::size_t count = n > 0 ? std::min(static_cast<std::size_t>(n), text.size()) : 0;
  for (std::size_t i = 0; i < count; ++i) text[i] = upper_char(text[i]);
}

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int trailing_blank_length(std::string_view text, int n) {
  if (n <= 0) return 0;
  return static_cast<int>(text::blank_trimmed_length(text.substr(0, static_cast<std::size_t>(n))));
}

std::vector<fixed_text<125>> split_text_lines(std::string_view text) {
  std::vector<fixed_text<125>> records;
  const std::size_t end = std::min(text.find('\0'), text.size());
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n', start); lf < end; lf = text.find('\n', start)) {
    records.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return records;
}

void reset_frame_for_testing() {
  units() = unit_pair{};
  keys().count = 0;
}
