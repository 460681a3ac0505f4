/*
 * Maps unit numbers to C streams through one static table and does the opening, positioning,
 * reading, writing and closing on them. Opening, positioning, reading and closing return a number,
 * 0 for success, and keep the reason of an error for last_errno and last_error_reason. A failed
 * write does not return: it ends the process through fail. The input and output units fall back to
 * the console streams whenever their file is closed. Both ways out of the process, fail and
 * exit_with_code, close the units first, so buffered lines reach their files.
 */
#include "frame/io.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace io {
namespace {

// Error numbers of the I/O error-text table used by the layer itself.
constexpr int err_record_too_long = 22;
constexpr int err_file_not_found = 29;
constexpr int err_open_failure = 30;
constexpr int err_invalid_unit = 32;
constexpr int err_input_conversion = input_conversion_error;
constexpr int err_access_not_allowed = 600;
constexpr int err_file_exists = 601;
constexpr int err_too_many_files = 603;
constexpr int err_read_only = 607;
constexpr int err_no_space = 608;
constexpr int err_not_open_for_reading = 612;
constexpr int err_name_spec = 43;
// System error numbers without a table entry are shown offset by this, so
// that they never collide with an entry.
constexpr int system_error_base = 1000;

enum class last_operation { none, read, write };

int status_of(int err);
int own_error(int status, std::string reason);

// Nothing here closes the stream by itself: entries are plain copies, and close_entry has to run
// before one is dropped from the table.
struct unit_entry {
  std::FILE* file = nullptr;
  bool owned = false;  // false for standard input and output
  std::string name;    // "" for a console stream or a scratch file
  bool scratch = false;
  bool readable = false;
  bool writable = false;
  file_access access = file_access::sequential;
  // A sequential write at a position before the end makes the written
  // record the last one of the file.
  bool truncate_on_write = false;
  last_operation last = last_operation::none;
  // device and inode mean something only when this is set; unit_of_file compares names otherwise.
  bool has_identity = false;
  // Condition for cutting the file: a pipe or a device is never passed to ftruncate.
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  // Length of the whole records of a stream (mark_whole); -1 while unmarked.
  off_t whole_length = -1;
};

std::map<int, unit_entry>& units() {
  static std::map<int, unit_entry> table;
  return table;
}

std::vector<std::string>& command_line() {
  static std::vector<std::string> args;
  return args;
}

// Any number other than the input unit gets standard output, so callers pass only the two console
// units.
unit_entry console_entry(int unit) {
  unit_entry e;
  if (unit == input_unit) {
    e.file = stdin;
    e.readable = true;
  } else {
    e.file = stdout;
    e.writable = true;
  }
  return e;
}

// For other units this erases the entry, so a pointer obtained from find must not be used
// afterwards.
void restore_console(int unit) {
  if (unit == input_unit || unit == output_unit)
    units()[unit] = console_entry(unit);
  else
    units().erase(unit);
}

void ensure_consoles() {
  auto& t = units();
  if (t.find(input_unit) == t.end()) t[input_unit] = console_entry(input_unit);
  if (t.find(output_unit) == t.end()) t[output_unit] = console_entry(output_unit);
}

// The pointer leads into a std::map and stays valid while other units come and go, until this unit
// itself is erased.
unit_entry* find(int unit) {
  ensure_consoles();
  auto& t = units();
  auto it = t.find(unit);
  return it == t.end() ? nullptr : &it->second;
}

std::string unit_label(int unit, const unit_entry* e) {
  if (e && !e->name.empty()) return e->name;
  if (e && e->file == stdout) return "standard output";
  if (e && e->file == stdin) return "standard input";
  if (e && e->scratch) return "scratch file on unit " + std::to_string(unit);
  return "unit " + std::to_string(unit);
}

// C streams need a positioning call between reading and writing.
void switch_to(unit_entry& e, last_operation op) {
  // A seek by 0 from the current position satisfies that rule without moving. Console streams are
  // left out, as they may not be seekable.
  if (e.last != last_operation::none && e.last != op && e.owned) std::fseek(e.file, 0, SEEK_CUR);
  e.last = op;
}

// Closes the stream of an entry; 0 or an error number.
int close_entry(unit_entry& e) {
  if (!e.file) return 0;
  int status = 0;
  if (e.owned) {
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (std::fclose(e.file) != 0) status = status_of(errno);
  } else if (e.writable) {
    // Standard output is flushed but stays open, so that it can serve as the console again.
    if (std::fflush(e.file) != 0) status = status_of(errno);
  }
  e.file = nullptr;
  return status;
}

bool is_directory(const char* name) {
  struct stat st {};
  return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens name for reading. The open does not wait for a FIFO's writer (the
// descriptor is made blocking again afterwards, so a FIFO without a writer
// reads as ended); with regular_only, a file that is not a regular file is
// closed again before anything is read (not_regular, nullptr).
std::FILE* open_for_reading(const std::string& name, bool regular_only, bool& not_regular) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A negative value stands for a failure of either call and keeps both branches below from being
  // taken.
  const int flags = ::fstat(fd, &st) == 0 ? ::fcntl(fd, F_GETFL) : -1;
  std::FILE* f = nullptr;
  if (flags >= 0 && regular_only && !S_ISREG(st.st_mode))
    not_regular = true;
  else if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
    f = ::fdopen(fd, "r");
  if (!f) {
    // close may change errno, and the caller needs the error of the step that failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return f;
}

// Opens name in the C-stream mode; nullptr with errno on failure.
std::FILE* open_stream(const std::string& name, const open_options& o, bool& writable, bool& not_regular) {
  // False for a directory too, which is why directories are tested separately below.
  const bool exists = file_exists(name);
  writable = !o.read_only;
  switch (o.status) {
    case file_status::new_file: {
      if (o.read_only) {
        errno = EINVAL;
        return nullptr;
      }
      // O_EXCL makes the test for an existing file and the creation one step: a file already there
      // gives EEXIST and keeps its contents.
      const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) return nullptr;
      std::FILE* f = ::fdopen(fd, "w+");
      if (!f) ::close(fd);
      return f;
    }
    case file_status::replace:
      if (o.read_only) {
        errno = EINVAL;
        return nullptr;
      }
      if (is_directory(name.c_str())) {
        errno = EISDIR;
        return nullptr;
      }
      return std::fopen(name.c_str(), "w+");
    case file_status::old_file:
    case file_status::unknown: {
      // Without this test an old-file open of a directory would be reported as a missing file.
      if (is_directory(name.c_str())) {
        errno = EISDIR;
        return nullptr;
      }
      if (!exists) {
        if (o.status == file_status::old_file || o.read_only) {
          errno = ENOENT;
          return nullptr;
        }
        return std::fopen(name.c_str(), "w+");
      }
      if (o.read_only) return open_for_reading(name, o.regular_only, not_regular);
      std::FILE* f = std::fopen(name.c_str(), "r+");
      // An open for appending gets no such fallback, because it is of no use without the right to
      // write.
      if (!f && (errno == EACCES || errno == EROFS) && !o.position_append) {
        // Without an explicit action a file we may only read opens for reading.
        const int saved = errno;
        f = std::fopen(name.c_str(), "r");
        if (f)
          writable = false;
        else
          errno = saved;
      }
      return f;
    }
    case file_status::scratch:
      // The temporary file has no name to report and disappears when its stream is closed.
      return std::tmpfile();
  }
  errno = EINVAL;
  return nullptr;
}

[[noreturn]] void write_failure(int unit, unit_entry* e, const char* operation, int err) {
  fail(operation, unit_label(unit, e), err);
}

// The reference returned has an open, writable stream, since fail does not return. Callers
// therefore need no test of their own.
unit_entry& writable_unit(int unit) {
  unit_entry* e = find(unit);
  if (!e || !e->file) fail("write", unit_label(unit, e), "no file is connected to the unit");
  if (!e->writable) fail("write", unit_label(unit, e), "the file is open for reading only");
  return *e;
}

void prepare_write(int unit, unit_entry& e) {
  switch_to(e, last_operation::write);
  // The cut is made once, at the first write after an open or a positioning. After a rewind of a
  // 300-byte file the position is 0, so that write empties the file and the following ones simply
  // go on.
  if (e.truncate_on_write && e.owned && e.regular) {
    e.truncate_on_write = false;
    const long pos = std::ftell(e.file);
    // The flush comes before the cut, so that no older buffered bytes are written behind it later.
    if (pos < 0 || std::fflush(e.file) != 0 || ::ftruncate(::fileno(e.file), pos) != 0)
      write_failure(unit, &e, "write", errno);
  }
}

// Cuts every marked file back to its whole records. The data buffered
// beyond the mark is dropped first, so closing the stream afterwards cannot
// write it out again behind the cut. Shrinking a file needs no free space
// and is allowed beyond a file-size limit.
void cut_back_marked_files() {
  for (auto& [unit, e] : units()) {
    // Only files given a mark by mark_whole are touched; others keep what they have.
    if (!e.file || !e.owned || !e.regular || e.whole_length < 0) continue;
    ::__fpurge(e.file);
    // The run is ending on a failure already reported; a file that cannot
    // be cut keeps its whole records and the bytes after them.
    [[maybe_unused]] const int cut = ::ftruncate(::fileno(e.file), e.whole_length);
    e.whole_length = -1;
  }
}

// Set by the first fail. A further one then skips the cutting and closing and goes straight to the
// message and the exit.
bool reenter_guard = false;
int last_errno_value = 0;
std::string last_reason;

// The table number of a system error, remembered with its text for
// last_errno and last_error_reason.
int status_of(int err) {
  last_errno_value = err;
  // Copied at once, because a later strerror call may reuse the buffer behind the pointer.
  last_reason = std::strerror(err);
  return iostat_from_errno(err);
}

// An error of the layer's own, with no system error behind it.
int own_error(int status, std::string reason) {
  // 0 says that there is no system error, so a caller that wants the cause has to ask
  // last_error_reason.
  last_errno_value = 0;
  last_reason = std::move(reason);
  return status;
}

}  // namespace

int iostat_from_errno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR: return err_file_not_found;
    case EEXIST: return err_file_exists;
    case EACCES:
    case EPERM: return err_access_not_allowed;
    case EMFILE:
    case ENFILE: return err_too_many_files;
    case ENOSPC:
    case EDQUOT: return err_no_space;
    case EROFS:
    case ETXTBSY: return err_read_only;
    case EISDIR: return err_open_failure;
    case ENAMETOOLONG: return err_name_spec;
    // EIO, which is 5 on Linux, becomes 1005.
    default: return system_error_base + err;
  }
}

// Whatever the unit had is closed first, even if the new opening then fails; the unit is left
// unconnected or back on its console stream.
int open(int unit, std::string_view name, const open_options& options) {
  unit_entry* old = find(unit);
  if (old) {
    const int status = close_entry(*old);
    restore_console(unit);
    // A failed close may mean lost lines of the previous file, so it is reported and the new file
    // is not opened.
    if (status != 0) return status;
  }
  if (unit < 0) return own_error(err_invalid_unit, "the unit number is negative");
  const std::string path = options.status == file_status::scratch ? std::string() : std::string(name);
  if (options.status != file_status::scratch && path.empty()) {
    return status_of(ENOENT);
  }
  bool writable = true;
  bool not_regular = false;
  errno = 0;
  std::FILE* f = open_stream(path, options, writable, not_regular);
  if (not_regular) return own_error(err_open_failure, "not a regular file");
  if (!f) {
    // errno was cleared before the attempt; should it still be 0, EIO stands in, so that a failure
    // never returns the 0 of success.
    return status_of(errno ? errno : EIO);
  }
  unit_entry e;
  e.file = f;
  e.owned = true;
  e.name = path;
  e.scratch = options.status == file_status::scratch;
  e.readable = true;
  e.writable = writable;
  e.access = options.access;
  struct stat st {};
  // Taken from the open stream and not from the name, so it describes the very file that was
  // opened.
  if (::fstat(::fileno(f), &st) == 0) {
    e.has_identity = true;
    e.regular = S_ISREG(st.st_mode);
    e.device = st.st_dev;
    e.inode = st.st_ino;
  }
  if (options.position_append) {
    if (std::fseek(f, 0, SEEK_END) != 0) {
      const int err = errno;
      std::fclose(f);
      return status_of(err);
    }
  } else {
    // A sequential file opened at its start loses its old contents at the first write, but keeps
    // them as long as it is only read.
    e.truncate_on_write = options.access == file_access::sequential;
  }
  // The table is changed only now, after every step that can fail.
  units()[unit] = e;
  return 0;
}

void open_or_fail(int unit, std::string_view name, const open_options& options) {
  last_reason.clear();
  // The report names the file, never the unit; a scratch file has no name
  // and a blank name is said to be one.
  if (open(unit, name, options) != 0) {
    const std::string file = options.status == file_status::scratch ? "a scratch file"
                             : name.empty()                         ? "a file with a blank name"
                                                                    : std::string(name);
    // The text is used and not the error number, because the layer's own errors have no number
    // from the system.
    fail("open", file, last_reason.empty() ? std::string(std::strerror(EIO)) : last_error_reason());
  }
}

int last_errno() { return last_errno_value; }

std::string last_error_reason() { return last_reason; }

// With 10 and 11 in the table the result is 12. The number is not reserved: two calls without an
// open in between return the same one.
int new_unit() {
  ensure_consoles();
  int u = 10;
  while (units().count(u)) ++u;
  return u;
}

bool is_connected(int unit) {
  unit_entry* e = find(unit);
  return e && e->file;
}

// Files are compared by device and inode where both sides have them, so a link or another spelling
// of the path finds the same unit.
std::optional<int> unit_of_file(std::string_view name) {
  ensure_consoles();
  const std::string path(name);
  struct stat st {};
  const bool has_identity = !path.empty() && ::stat(path.c_str(), &st) == 0;
  std::error_code ec;
  // Used when there is no identity to compare: "./x.lst" and "a/../x.lst" both become x.lst in the
  // current directory.
  const auto normal = std::filesystem::absolute(path, ec).lexically_normal();
  for (const auto& [unit, e] : units()) {
    // Console streams and scratch files have no name and can never match.
    if (!e.file || e.name.empty()) continue;
    if (has_identity && e.has_identity) {
      if (e.device == st.st_dev && e.inode == st.st_ino) return unit;
      continue;
    }
    std::error_code ec2;
    if (std::filesystem::absolute(e.name, ec2).lexically_normal() == normal) return unit;
  }
  return std::nullopt;
}

// Empty for an unconnected unit, a console stream and a scratch file alike.
std::string file_name(int unit) {
  unit_entry* e = find(unit);
  return e ? e->name : std::string();
}

int close(int unit) {
  unit_entry* e = find(unit);
  if (!e) return 0;
  const int status = close_entry(*e);
  restore_console(unit);
  return status;
}

int rewind(int unit) {
  unit_entry* e = find(unit);
  // A console stream cannot be rewound; this counts as success, as does a unit without a file.
  if (!e || !e->file || !e->owned) return 0;
  // Flushed explicitly so that lines that cannot be written are reported here.
  if (e->writable && std::fflush(e->file) != 0) return status_of(errno);
  if (std::fseek(e->file, 0, SEEK_SET) != 0) return status_of(errno);
  e->last = last_operation::none;
  // Arms the cut again: a write that follows makes its record the last one of the file.
  e->truncate_on_write = e->access == file_access::sequential;
  return 0;
}

int backspace(int unit) {
  unit_entry* e = find(unit);
  if (!e || !e->file) return own_error(err_invalid_unit, "no file is connected to the unit");
  // BACKSPACE ERROR: a console stream cannot step back
  if (!e->owned) return own_error(23, "a console stream cannot step back");
  if (e->writable && std::fflush(e->file) != 0) return status_of(errno);
  // For the bytes "ab\ncd\n" the position is 6. Byte 5 is a line end, and the search then goes
  // down to 3, since byte 2 is the line end before "cd". Without the last line end the position is
  // 5 and the result is 3 as well.
  long pos = std::ftell(e->file);
  if (pos < 0) return status_of(errno);
  e->last = last_operation::none;
  // At the start of the file there is no record to step over.
  if (pos == 0) return 0;
  // Step over the line end of the previous record, then back to the line
  // end before it.
  long p = pos - 1;
  auto byte_at = [&](long at) {
    std::fseek(e->file, at, SEEK_SET);
    return std::fgetc(e->file);
  };
  if (byte_at(p) != '\n') ++p;  // last record without a line end
  while (p > 0 && byte_at(p - 1) != '\n') --p;
  if (std::fseek(e->file, p, SEEK_SET) != 0) return status_of(errno);
  e->truncate_on_write = e->access == file_access::sequential;
  return 0;
}

int close_all() {
  int first = 0;
  auto& t = units();
  // The numbers are copied first, because close erases entries and would invalidate an iterator
  // over the table.
  std::vector<int> numbers;
  for (const auto& [unit, e] : t) numbers.push_back(unit);
  for (int unit : numbers) {
    const int status = close(unit);
    // The first error is the one returned, but the remaining units are still closed.
    if (status != 0 && first == 0) first = status;
  }
  std::fflush(stdout);
  return first;
}

void write_record(int unit, std::string_view text) {
  unit_entry& e = writable_unit(unit);
  prepare_write(unit, e);
  if (std::fwrite(text.data(), 1, text.size(), e.file) != text.size() || std::fputc('\n', e.file) == EOF)
    write_failure(unit, &e, "write", errno);
  // The console and the listing file are written out record by record, so a
  // run that is killed or crashes leaves every line it wrote, and the listing
  // can be followed while the run goes on.
  if ((!e.owned || unit == output_unit) && std::fflush(e.file) != 0) write_failure(unit, &e, "write", errno);
}

// Adds no line end and does not flush, so a write error may surface only at a later flush or
// close. Even an empty span runs prepare_write, which may cut the file.
void write_bytes(int unit, std::span<const std::byte> bytes) {
  unit_entry& e = writable_unit(unit);
  prepare_write(unit, e);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), e.file) != bytes.size())
    write_failure(unit, &e, "write", errno);
}

void flush(int unit) {
  unit_entry* e = find(unit);
  if (!e || !e->file || !e->writable) return;
  if (std::fflush(e->file) != 0) write_failure(unit, e, "write", errno);
}

// Overwrites bytes at a given offset without disturbing sequential writing: pwrite leaves the file
// position alone, and prepare_write is not called, so nothing is cut.
void write_bytes_at(int unit, std::size_t offset, std::span<const std::byte> bytes) {
  unit_entry& e = writable_unit(unit);
  // Buffered bytes have to reach the file first, or they could later be written over the ones
  // placed here.
  if (std::fflush(e.file) != 0) write_failure(unit, &e, "write", errno);
  const int fd = ::fileno(e.file);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite may take only a part: if 4096 of 10000 bytes go out, the next round writes 5904 from
    // offset + 4096.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 is treated as EIO, as the loop would otherwise never end.
    if (n <= 0) write_failure(unit, &e, "write", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
}

// Records the current length as the point to which fail cuts the file back. Call it only when the
// last record is complete.
void mark_whole(int unit) {
  unit_entry& e = writable_unit(unit);
  if (std::fflush(e.file) != 0) write_failure(unit, &e, "write", errno);
  // After the flush the descriptor stands where the stream does. Where lseek fails, as on a pipe,
  // the earlier mark stays.
  const off_t end = ::lseek(::fileno(e.file), 0, SEEK_CUR);
  if (end >= 0) e.whole_length = end;
}

// Goes to standard output directly, also while the output unit is connected to a listing file.
void write_console(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fputc('\n', stdout) == EOF ||
      std::fflush(stdout) != 0)
    fail("write", "standard output", errno);
}

// Returns 0 for a line, -1 at the end of the input and a positive number for an error. The line
// comes without its line end.
int read_line(int unit, std::string& line) {
  line.clear();
  unit_entry* e = find(unit);
  if (!e || !e->file) return own_error(err_invalid_unit, "no file is connected to the unit");
  if (!e->readable) return own_error(err_not_open_for_reading, "the file is open for writing only");
  switch_to(*e, last_operation::read);
  int c;
  // Tells an empty line from the end of the input: "a\n\nb" gives "a", an empty line and "b", and
  // only the fourth call returns -1.
  bool any = false;
  errno = 0;
  while ((c = std::fgetc(e->file)) != EOF) {
    any = true;
    if (c == '\n') break;
    // A line of exactly the maximum length passes; one more character is the error, and the rest
    // of the line stays unread.
    if (line.size() == max_record_length)
      return own_error(err_record_too_long,
                       "a line is longer than " + std::to_string(max_record_length) + " characters");
    line += static_cast<char>(c);
  }
  if (c == EOF && std::ferror(e->file)) {
    const int err = errno ? errno : EIO;
    std::clearerr(e->file);
    return status_of(err);
  }
  if (!any) {
    // Clears the end mark, so that a later call tries the stream again.
    std::clearerr(e->file);
    return -1;
  }
  // Lets files with CR LF line ends read like those with LF alone.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 0;
}

std::string format_free_real(double v) {
  char buf[64];
  // Gives the shortest text that reads back as the same value, which fits easily into 64
  // characters.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  // Keeps a whole number recognizable as a real: 3 becomes "3.0", while 1e+20 and infinities stay
  // as they are.
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string format_free_integer(long long v) { return std::to_string(v); }

namespace detail {
void append_number(std::string& line, std::string_view number) {
  if (!line.empty() && line.back() != ' ') line += ' ';
  line += number;
}
}  // namespace detail

// Takes the next word from pending_, reading further lines as needed, so a list may run over
// several lines. Runs of separators count as one: "1,,2" holds two tokens.
bool list_reader::next_token(std::string& token) {
  for (;;) {
    while (pos_ < pending_.size() && (pending_[pos_] == ' ' || pending_[pos_] == ',' || pending_[pos_] == '\t'))
      ++pos_;
    if (pos_ < pending_.size()) break;
    const int status = read_line(unit_, pending_);
    pos_ = 0;
    if (status != 0) {
      status_ = status;
      pending_.clear();
      return false;
    }
  }
  token.clear();
  const char quote = pending_[pos_];
  // Inside quotes separators are ordinary characters and a doubled quote stands for one, so
  // 'it''s' yields it's. A quote left open ends with the line. An empty pair of quotes is a token
  // of length 0.
  if (quote == '\'' || quote == '"') {
    ++pos_;
    while (pos_ < pending_.size()) {
      if (pending_[pos_] == quote) {
        if (pos_ + 1 < pending_.size() && pending_[pos_ + 1] == quote) {
          token += quote;
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      token += pending_[pos_++];
    }
    return true;
  }
  // The remainder of the line stays in pending_ for the next call.
  while (pos_ < pending_.size() && pending_[pos_] != ' ' && pending_[pos_] != ',' && pending_[pos_] != '\t')
    token += pending_[pos_++];
  return true;
}

namespace {
bool parse_real(std::string token, double& v) {
  // strtod does not know the exponent letter D: "1.5D+03" becomes "1.5e+03" and reads as 1500.
  for (char& c : token)
    if (c == 'd' || c == 'D') c = 'e';
  if (token.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(token.c_str(), &end);
  if (end != token.c_str() + token.size()) return false;
  v = x;
  return true;
}

bool parse_integer(const std::string& token, long long& v) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  // from_chars accepts a minus sign but no plus sign, so "+7" is read from the 7 on.
  if (first != last && *first == '+') ++first;
  auto r = std::from_chars(first, last, v);
  // The whole token has to be used up: "7.0" is refused and not read as 7.
  return r.ec == std::errc() && r.ptr == last && first != last;
}
}  // namespace

// An error sticks: once status_ is nonzero, further reads do nothing and leave their variables
// unchanged. A chain of reads can thus be checked once at its end.
list_reader& list_reader::operator>>(double& v) {
  std::string token;
  if (status_ != 0 || !next_token(token)) return *this;
  if (!parse_real(token, v)) status_ = err_input_conversion;
  return *this;
}

list_reader& list_reader::operator>>(long long& v) {
  std::string token;
  if (status_ != 0 || !next_token(token)) return *this;
  if (!parse_integer(token, v)) status_ = err_input_conversion;
  return *this;
}

// Read as long long and then tested for range: 3000000000 sets the conversion error and leaves v
// as it was.
list_reader& list_reader::operator>>(int& v) {
  long long w = 0;
  const int before = status_;
  *this >> w;
  if (status_ == 0 && before == 0) {
    if (w < INT32_MIN || w > INT32_MAX)
      status_ = err_input_conversion;
    else
      v = static_cast<int>(w);
  }
  return *this;
}

list_reader& list_reader::operator>>(std::string& word) {
  std::string token;
  if (status_ != 0 || !next_token(token)) return *this;
  word = token;
  return *this;
}

// Stops at the first failure; the elements before it have already been stored.
list_reader& list_reader::operator>>(std::span<double> values) {
  for (double& v : values) {
    if (status_ != 0) break;
    *this >> v;
  }
  return *this;
}

// The caller owns the stream returned. On nullptr, not_regular tells a file of the wrong kind,
// such as a directory or a FIFO, from one that could not be opened.
std::FILE* open_regular_file(std::string_view name, bool& not_regular) {
  not_regular = false;
  return open_for_reading(std::string(name), true, not_regular);
}

// Follows symbolic links, so a link whose target is gone counts as missing.
bool file_exists(std::string_view name) {
  if (name.empty()) return false;
  struct stat st {};
  return ::stat(std::string(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int rename_file(std::string_view from, std::string_view to) {
  // rename replaces an existing target in one step, but works only within one file system.
  if (std::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return status_of(errno);
  return 0;
}

int delete_file(std::string_view name) {
  if (::unlink(std::string(name).c_str()) != 0) return status_of(errno);
  return 0;
}

std::string system_error_text(int system_errno) {
  return system_errno != 0 ? std::strerror(system_errno) : "unknown error";
}

std::string failure_report(std::string_view operation, std::string_view file, std::string_view reason) {
  return " I/O error: cannot " + std::string(operation) + " " + std::string(file) + ": " + std::string(reason);
}

void fail(std::string_view operation, std::string_view file, int system_errno) {
  fail(operation, file, system_error_text(system_errno));
}

void fail(std::string_view operation, std::string_view file, std::string_view reason) {
  const std::string line = failure_report(operation, file, reason);
  if (!reenter_guard) {
    reenter_guard = true;
    // First, so that the space a half-written record took is free again for
    // the report on the listing file.
    cut_back_marked_files();
    // The listing file gets the report too, unless it is what failed.
    if (unit_entry* e = find(output_unit); e && e->file && e->owned && file != e->name) {
      std::fputs(line.c_str(), e->file);
      std::fputc('\n', e->file);
    }
    close_all();
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  // Ends without running static destructors or exit handlers, which is why the streams are flushed
  // by hand above.
  std::_Exit(2);
}

void exit_with_code(int status) {
  // A unit whose buffered lines cannot be written out is a failed run.
  auto& t = units();
  // Flushing comes before the closing, so that a failure can still be reported with the unit's
  // name and change the exit status.
  for (auto& [unit, e] : t) {
    if (e.file && e.writable && std::fflush(e.file) != 0) {
      // Saved at once, as the steps up to the message may change errno.
      const int err = errno;
      const std::string label = unit_label(unit, &e);
      const std::string line = " I/O error: cannot write " + label + ": " + std::strerror(err);
      close_all();
      std::fprintf(stderr, "%s\n", line.c_str());
      std::fflush(stderr);
      // A nonzero status from the caller is kept; a run that would have ended with 0 ends with 2.
      std::_Exit(status != 0 ? status : 2);
    }
  }
  close_all();
  std::fflush(stderr);
  std::exit(status);
}

double cpu_time() {
  timespec ts{};
  // Both sources give processor time of the whole process, not elapsed time; clock is the coarser
  // fallback.
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

date_time local_date_time() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const std::time_t secs = ts.tv_sec;
  ::localtime_r(&secs, &tm);
  date_time d;
  // tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024.
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return d;
}

void set_command_line(int argc, char** argv) {
  auto& args = command_line();
  args.clear();
  // A null pointer is stored as an empty text, so the arguments after it keep their positions.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

int argument_count() {
  const auto n = static_cast<int>(command_line().size());
  // Element 0 is the program name and is not counted; an empty list gives 0 and not -1.
  return n > 0 ? n - 1 : 0;
}

// Index 0 is the program name and the arguments start at 1. An index out of range gives an empty
// text.
std::string argument(int i) {
  const auto& args = command_line();
  if (i < 0 || i >= static_cast<int>(args.size())) return {};
  return args[static_cast<std::size_t>(i)];
}

void reset_for_testing() {
  // Has to come before the clear, which drops entries without closing their streams.
  close_all();
  units().clear();
  ensure_consoles();
  reenter_guard = false;
}

}  // namespace io
