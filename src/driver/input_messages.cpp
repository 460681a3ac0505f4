#include "driver/input_messages.hpp"

#include "state/error_stop.hpp"

namespace input_messages {

void refuse(int unit, std::initializer_list<std::string_view> texts) {
  lines(unit, texts);
  error_stop();
}

}  // namespace input_messages
