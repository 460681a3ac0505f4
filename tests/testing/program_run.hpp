#pragma once
// Test support: a whole run of the program, as a user starts it, in the
// working directory, with its console in stdout.txt and stderr.txt.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace testing_support {

// The exit status of `KEPLI input`, or -1 when it did not exit.
inline int run_kepli(const std::string& input) {
  const std::string command = std::string("'") + KEPLI_BINARY + "' " + input + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
