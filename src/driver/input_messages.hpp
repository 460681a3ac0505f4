#pragma once
// Message blocks of the input check.
//
// Every line is a free-format line (one leading blank). An error block is a
// head line ("Error in input file:", ...), reason lines indented by five
// blanks and, as a rule, a closing line; the check writes it on its message
// unit, like every other block, and then raises the error stop, a run_error
// that carries no lines of its own, since its message stands written. A
// warning block is a head line and reason lines, after which the check goes
// on.

#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/io.hpp"

namespace input_messages {

// Writes each text as a free-format line on unit.
inline void lines(int unit, std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) io::write_free(unit, t);
}

// The body of a free-format line made of items (without its leading blank),
// for a line of a block that carries values.
template <class... T>
std::string with_values(const T&... items) {
  return io::free_line(items...).substr(1);
}

// Writes the block, then raises the error stop.
[[noreturn]] void refuse(int unit, std::initializer_list<std::string_view> texts);

}  // namespace input_messages
