#include "state/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "state/run_error.hpp"

namespace {

struct held_lock {
  dev_t device;
  ino_t inode;
};

// The files this process holds; their descriptors stay open to the end.
std::vector<held_lock>& held() {
  static std::vector<held_lock> locks;
  return locks;
}

bool already_held(const struct stat& st) {
  for (const auto& h : held())
    if (h.device == st.st_dev && h.inode == st.st_ino) return true;
  return false;
}

}  // namespace

void lock_output_file(std::string_view name) {
  const std::string path(name);
  // Read access is enough for the lock, and never more than replacing the
  // file needs: an input file under the name is locked as well.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw run_error::io_failure("open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw run_error::io_failure("open", path, err);
  }
  if (already_held(st)) {
    ::close(fd);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    held().push_back({st.st_dev, st.st_ino});
    return;  // fd stays open: closing it would release the lock
  }
  const int err = errno;
  ::close(fd);
  if (err != EWOULDBLOCK) return;  // no locks on this file system
  throw run_error({listing_free("Error: ", path, " is in use by another run."),
                   listing_free("     Two runs cannot write one file: give this run another OUTFILE, or start it "
                                "when the other run has ended.")});
}
