/*
 * Keeps two stores for the whole process: the pair of I/O units, and an array of key and value
 * texts of which the first count entries are in use.
 */
#include "frame/frame_keys.hpp"

#include <array>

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

// The wanted key is cut to 90 characters just as on storing, so longer keys that agree that far
// name the same entry.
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
    // The caller's length decides: a stored text read into 256 characters gains 166 blanks, into
    // 80 it loses its last 10 characters.
    const std::size_t length = value.size();
    const key_entry* e = find_key(key);
    value = e ? text::fit(e->value.view(), length) : std::string(length, ' ');
  }
}

int frame_key_count() { return keys().count; }

void reset_frame_for_testing() {
  units() = unit_pair{};
  // Old entries may stay, as a PUT overwrites both texts before the count covers them.
  keys().count = 0;
}
