#pragma once
// Stop requests from outside the run.
//
// A batch queue at its time limit, an operator or a closed terminal ends a
// run with SIGTERM, SIGINT, SIGHUP or SIGQUIT. The handler only records the
// signal; the run honours it at its next safe point: between two output
// instants in the run loop, and inside a long step or set-up before the
// next right-hand-side evaluation or row of pair sums, where
// check_stop_signal throws stop_signalled. The run then ends through its
// failure ending (status 1), so the wave-data file is closed with its whole
// steps and a true step count. The first signal of a kind also restores its
// default action, so a second one ends the process at once; the header's
// step count is kept true after every step, so that file too tells its
// whole steps. A signal that was ignored when the program started (nohup,
// a background job) stays ignored.
//
// SIGPIPE and SIGXFSZ are ignored: a write to a closed pipe or beyond the
// file-size limit then fails like any other write and ends the run with an
// I/O error report naming the file (status 2).

#include <string>

void install_stop_signal_handlers();

// Thrown by check_stop_signal, at a safe point, once a stop signal has
// arrived; signal is the first one received.
struct stop_signalled {
  int signal;
};
void check_stop_signal();

// "SIGTERM" and the like.
std::string signal_name(int signal);
