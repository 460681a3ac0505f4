/*
 * Keeps the flags in a function-local static, so all callers share and change one record.
 */
#include "state/run_state.hpp"

run_state_flags& run_state() {
  static run_state_flags flags;
  return flags;
}
