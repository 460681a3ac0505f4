#pragma once
// The program as a child process, for tests of what a run does with the
// machine and of how it ends when stopped from outside.
//
// run_watched runs a program under watch: the child is killed (SIGKILL) when
// it outlives its time, grows past a resident-memory ceiling, or when the
// test's own condition says so, so a run that hangs or fills the memory fails
// the test instead of stalling the suite or the machine. Standard output and
// standard error go to stdout.txt and stderr.txt in the working directory;
// standard input is empty.
//
// child_run starts KEPLI_BINARY on one input file in the current directory
// and lets the test stop it: with a signal, a file-size limit, a closed pipe
// or a small file system. Its standard output and error go to stdout.txt and
// stderr.txt unless the set-up action redirects them; that action runs in the
// child just before the program starts (limits, descriptors). Every signal
// starts with its default action, whatever the test process inherited. A
// child still running when the object goes is killed.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/work_dir.hpp"

namespace testing_support {

struct child_watch {
  double seconds = 3.0;                           // killed after this long
  std::uint64_t max_resident = std::uint64_t{512} << 20;  // killed above this resident size
  std::uint64_t address_space = 0;                // RLIMIT_AS of the child; 0: none
  std::function<bool()> kill_when;                // polled; true kills the child
};

struct child_result {
  bool exited = false;       // ended by itself, with status
  int status = -1;
  int signal = 0;            // the signal that ended it
  bool killed_by_watch = false;
  std::string why_killed;    // "time", "memory" or "condition"
  std::string out, err;
};

// Resident size of a process in bytes (0 when it cannot be read).
inline std::uint64_t resident_bytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

inline child_result run_watched(const std::string& program, const std::vector<std::string>& arguments,
                                const child_watch& watch = {}) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (watch.address_space != 0) {
      const rlimit limit{watch.address_space, watch.address_space};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  child_result r;
  if (pid < 0) return r;
  const auto start = std::chrono::steady_clock::now();
  int raw = 0;
  for (;;) {
    if (::waitpid(pid, &raw, WNOHANG) == pid) break;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string why;
    if (elapsed > watch.seconds)
      why = "time";
    else if (resident_bytes(pid) > watch.max_resident)
      why = "memory";
    else if (watch.kill_when && watch.kill_when())
      why = "condition";
    if (!why.empty()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      r.killed_by_watch = true;
      r.why_killed = why;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  r.exited = WIFEXITED(raw);
  r.status = r.exited ? WEXITSTATUS(raw) : -1;
  r.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  r.out = read_file("stdout.txt");
  r.err = read_file("stderr.txt");
  return r;
}

// False, with a failure of the test, when the watch had to kill the child.
inline bool ended_by_itself(const child_result& r) {
  if (r.killed_by_watch) ADD_FAILURE() << "the watch killed the run for its " << r.why_killed;
  return !r.killed_by_watch;
}

class child_run {
 public:
  explicit child_run(const std::string& input, const std::function<void()>& before_start = {}) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (before_start) before_start();
    ::execl(KEPLI_BINARY, KEPLI_BINARY, input.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  child_run(const child_run&) = delete;
  child_run& operator=(const child_run&) = delete;
  ~child_run() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Polls until ready() holds (true) or the child has ended or the time is
  // up (false).
  bool wait_until(const std::function<bool()>& ready, double seconds = 3.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      if (!running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void send(int signal) const { ::kill(pid_, signal); }

  // Waits at most the given seconds for the end: the exit status, -signal
  // when a signal ended the child, or -1000 when it still runs (it is then
  // killed).
  int finish(double seconds = 3.0) {
    if (!wait_until([this] { return !running(); }, seconds) && running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      done_ = true;
      return -1000;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
  }

 private:
  bool running() {
    if (done_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return !done_;
  }

  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
};

}  // namespace testing_support
