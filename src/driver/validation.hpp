#pragma once
// Validation and completion of the input configuration.

// Checks the configuration read by readConfig, derives the values the input
// leaves open and rewrites keys in place; writes its messages to unit and
// ends the run through error_stop when a rule fails. Returns only when every
// rule has passed.
void validate_input(int unit);
