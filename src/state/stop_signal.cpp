/*
 * Turns an asynchronous signal into an exception thrown from ordinary code. The handler and
 * check_stop_signal share only the variable received, and nothing resets it, so every check after
 * a signal throws again.
 */
#include "state/stop_signal.hpp"

#include <signal.h>

#include <csignal>
#include <string>

namespace {

// A handler may store to this type without a torn value; 0 can mean "none" because no signal has
// that number.
volatile std::sig_atomic_t received = 0;

constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void record_stop_signal(int signal) {
  // SIGTERM followed by SIGINT leaves SIGTERM, so the first cause is reported.
  if (received == 0) received = signal;
}

}  // namespace

void install_stop_signal_handlers() {
  for (int signal : stop_signals) {
    struct sigaction previous {};
    // A null new action only queries the current one, so an ignored signal is left untouched.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = record_stop_signal;
    ::sigemptyset(&action.sa_mask);
    // Interrupted reads and writes resume: the run stops between steps, not
    // inside a write.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void check_stop_signal() {
  if (received != 0) throw stop_signalled{received};
}

std::string signal_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "number " + std::to_string(signal);
  }
}
