#pragma once
// The fatal-error stop, the run-state flags and the option-list test.
//
// Every subsystem prints its own fatal message first and then calls
// error_stop, which runs the registered stop hooks (writers that must close
// their files), the frame's orderly stop, and ends the process with status 1.

#include <functional>
#include <string_view>

#include "driver/state/config.hpp"

[[noreturn]] void error_stop();

// Registers an action that error_stop runs before the frame stops (most
// recently registered first). Returns a handle for remove_stop_hook.
int add_stop_hook(std::function<void()> hook);
void remove_stop_hook(int handle);

// Process-wide run-state flags, all 0 at start.
struct run_state_flags {
  int influx_active = 0;       // influx boundary active (ITYPE 6)
  int tolerance_retries = 0;   // tolerance raises of the integrator over the whole run
  int events_active = 0;       // event monitor fed by the run loop
  int run_failed = 0;          // 1 when the run loop ended in failure
};
run_state_flags& run_state();

// True when one of the fifteen entries equals text, both padded with blanks
// to the longer length; case counts and NUL is not a blank.
bool any_equals(const option_list& list, std::string_view text);
