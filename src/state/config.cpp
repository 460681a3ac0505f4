/*
 * Builds the one record on first use; a reset assigns over it, so references already handed out
 * see the defaults.
 */
#include "state/config.hpp"

namespace {
config_state& instance() {
  static config_state state;
  return state;
}
}  // namespace

config_state& config() { return instance(); }

void reset_config() { instance() = config_state{}; }
