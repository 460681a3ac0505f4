#pragma once
// The lock another run holds on a file, from a descriptor of its own (the
// exclusive lock of a run's output files).

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testing_support {

// The lock another run holds on a file, from a descriptor of its own.
class other_run_lock {
 public:
  explicit other_run_lock(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CREAT, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("cannot lock " + name);
  }
  ~other_run_lock() { ::close(fd_); }
  other_run_lock(const other_run_lock&) = delete;
  other_run_lock& operator=(const other_run_lock&) = delete;

 private:
  int fd_;
};

}  // namespace testing_support
