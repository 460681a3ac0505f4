#pragma once
// Process-wide run-state flags, all 0 at start.

struct run_state_flags {
  int influx_active = 0;       // influx boundary active (ITYPE 6)
  int tolerance_retries = 0;   // tolerance raises of the integrator over the whole run
  int events_active = 0;       // event monitor fed by the run loop
  int run_failed = 0;          // 1 when the run loop ended in failure
};
run_state_flags& run_state();
