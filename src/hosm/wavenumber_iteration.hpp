#pragma once
// Newton iteration for the wavenumber k >= 0 of a wave of angular frequency
// omega over the depth h:  omega^2 = g k tanh(k h).
//
// It starts from k = sqrt(omega / (g h)) and stops at the first Newton
// correction smaller than 1e-6 (single precision) relative to k; the result
// is the iterate that correction was computed from, so it lies within about
// 1e-6 of the root (relative). Both the influx wavemaker and the variable
// depth use exactly this iteration, so their wavenumbers agree.
//
//  - h <= 0 means infinite depth: k = omega^2 / g.
//  - omega = 0 gives k = 0; the sign of omega does not matter.
//  - An iteration that does not settle (non-finite arguments) stops the run
//    with a message (a run_error).

double wavenumber_iteration(double omega, double h, double g);
