#pragma once
// Namelist input and output of one group.
//
// A group is described by a table of items: name, value type, element count,
// text width and where the values live. The reader and the writer know
// nothing of the keys beyond that table.
//
// Input form (list-directed namelist input):
//  - records before the group are skipped; the group starts with '&' and the
//    group name (any case) as the first non-blank characters of a record;
//  - assignments name = value, value, ... separated by commas, blanks or
//    record ends; names match without regard to case; the last value wins;
//  - name(i) starts the list at element i, name(i:j) or name(i:j:s) names a
//    section; elements the list does not reach keep their values;
//  - r*value stands for r copies, r* and an empty value between two commas
//    leave an element unchanged;
//  - integers in decimal; reals with or without decimal point and exponent
//    (E or D); logicals by the first letter after an optional period (T or
//    F, any case); texts between apostrophes or quotation marks, a doubled
//    delimiter standing for one, cut or blank-padded to the element width;
//  - '!' outside a text starts a comment to the end of the record;
//  - '/' ends the group; what follows it is not read.
// Refused: unknown names, values that do not fit the type (out of range
// integers, reals that overflow, NaN and infinities), undelimited texts,
// more values than the elements named, subscripts outside the array or on
// a scalar, and input that ends before the slash.
//
// Output form: '&' and the group name, one record per item with all its
// elements (runs of equal elements as r*value), texts between the chosen
// delimiter with NUL characters kept and trailing blanks dropped, reals in
// their shortest form that reads back to the same double, logicals as T or
// F, and a closing slash. The reader reads it back to identical values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "frame/fixed_text.hpp"

namespace namelist {

enum class value_type { integer, real, logical, text };

// One item of a group. element(base, i) returns the address of element i
// (std::int32_t*, double*, bool*, or the first of width chars of a text).
struct item {
  std::string_view name;
  value_type type;
  std::size_t count;
  std::size_t width;
  void* base;
  void* (*element)(void* base, std::size_t i);
};

inline item entry(std::string_view name, std::int32_t& v) {
  return {name, value_type::integer, 1, 0, &v, [](void* b, std::size_t) { return b; }};
}
inline item entry(std::string_view name, double& v) {
  return {name, value_type::real, 1, 0, &v, [](void* b, std::size_t) { return b; }};
}
inline item entry(std::string_view name, bool& v) {
  return {name, value_type::logical, 1, 0, &v, [](void* b, std::size_t) { return b; }};
}
template <std::size_t N>
item entry(std::string_view name, fixed_text<N>& v) {
  return {name, value_type::text, 1, N, &v,
          [](void* b, std::size_t) -> void* { return static_cast<fixed_text<N>*>(b)->data(); }};
}
template <std::size_t M>
item entry(std::string_view name, std::array<std::int32_t, M>& v) {
  return {name, value_type::integer, M, 0, &v,
          [](void* b, std::size_t i) -> void* { return &(*static_cast<std::array<std::int32_t, M>*>(b))[i]; }};
}
template <std::size_t M>
item entry(std::string_view name, std::array<double, M>& v) {
  return {name, value_type::real, M, 0, &v,
          [](void* b, std::size_t i) -> void* { return &(*static_cast<std::array<double, M>*>(b))[i]; }};
}
template <std::size_t M>
item entry(std::string_view name, std::array<bool, M>& v) {
  return {name, value_type::logical, M, 0, &v,
          [](void* b, std::size_t i) -> void* { return &(*static_cast<std::array<bool, M>*>(b))[i]; }};
}
template <std::size_t N, std::size_t M>
item entry(std::string_view name, std::array<fixed_text<N>, M>& v) {
  return {name, value_type::text, M, N, &v, [](void* b, std::size_t i) -> void* {
            return (*static_cast<std::array<fixed_text<N>, M>*>(b))[i].data();
          }};
}

// Read status: 0 the group was read, > 0 a failure, < 0 the input ended
// before the group was complete (or held no group).
enum class read_error : int {
  none = 0,
  end_of_input = -1,
  unknown_name = 1,     // a name that is not in the group
  bad_value = 2,        // a value that does not fit its item's type
  too_many_values = 3,  // more values than the elements named
  bad_subscript = 4,    // a subscript outside the array, or on a scalar
  syntax = 5,           // anything else that is not namelist input
  input_error = 6,      // the unit could not be read
};

struct read_result {
  read_error error = read_error::none;
  std::size_t record = 0;  // record (from where reading began, 1-based) where the read stopped
  std::string reason;      // short description of a failure
  int status() const { return static_cast<int>(error); }
  bool ok() const { return error == read_error::none; }
};

// Supplies the next record: 0 and the record, -1 at the end, or an error
// number.
using record_source = std::function<int(std::string& record)>;

read_result read_group(const record_source& next_record, std::string_view group, std::span<const item> items);
// Reads from the unit's current position on.
read_result read_group(int unit, std::string_view group, std::span<const item> items);
// Reads from a text; '\n' separates its records.
read_result read_group_text(std::string_view text, std::string_view group, std::span<const item> items);

enum class delimiter : char { apostrophe = '\'', quote = '"' };

// The group in output form, records separated by '\n' (none after the slash).
std::string format_group(std::string_view group, std::span<const item> items, delimiter delim);
// Writes the group to the unit, one record per line. Failures end the run.
void write_group(int unit, std::string_view group, std::span<const item> items, delimiter delim);

// The shortest text that reads back to exactly v, with a decimal point or an
// exponent ("1200.0", "1e-14", "0.10000000149011612").
std::string format_real(double v);

}  // namespace namelist
