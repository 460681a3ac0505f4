/*
 * Writes an error block, then throws a run_error with an empty list, since lines put there would
 * be printed a second time.
 */
#include "driver/input_messages.hpp"

#include <vector>

#include "state/run_error.hpp"

namespace input_messages {

void refuse(int unit, std::initializer_list<std::string_view> texts) {
  lines(unit, texts);
  throw run_error(std::vector<message_line>{});
}

}  // namespace input_messages
