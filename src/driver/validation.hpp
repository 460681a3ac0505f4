#pragma once
// Input validation: checks the configuration right after readConfig has
// read the HOSM group, completes the values that the input leaves to be
// derived (periods, wavenumbers, peak enhancement, grid from the domain,
// padding factors, output instants) and rewrites those keys in place.
//
// Rules run in a fixed order: order, solver, initial sea state, wavenumber
// range and grid, spatial output instants, outputs, padding and grid sizes,
// breaking, variable depth, file names, backward run, run date and
// time-series points; last, features that this build does not provide are
// refused. A rule passes silently, warns and goes on, rewrites keys, or
// writes an error block and raises the error stop (input_messages::refuse).

// What the group read holds: an input as written, or the echo of a
// completed run, whose derived keys are already in place. A completed group
// is checked by the same rules, but the completions that do not reproduce
// themselves are not made again: the output instant added beyond tmax, the
// grid from the domain lengths and the cut of the output name's endings.
enum class input_group { given, completed };

// Validates and completes config(). Rule messages go to unit (readConfig
// passes 6, the listing file); the sea-state routines write to unit 6.
// Returns only when every rule has passed.
void validate_input(int unit, input_group group = input_group::given);
