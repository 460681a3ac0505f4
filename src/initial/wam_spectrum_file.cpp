#include "initial/wam_spectrum_file.hpp"

#include <cmath>
#include <string>

#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

[[noreturn]] void invalid_format(std::string_view file_name) {
  throw run_error({listing_free("Inputfile with frequency/directional spectrum has invalid format."),
                   listing_free("File: ", file_name)});
}

// A read that did not complete: the end of the file, a value that is not a
// number, or a failed read (with the system's reason).
void check_read(const io::list_reader& reader, std::string_view file_name) {
  switch (reader.status()) {
    case 0: return;
    case -1: throw run_error::io_failure("read", file_name, "the file ends before the spectrum is complete");
    case io::input_conversion_error:
      throw run_error::io_failure("read", file_name, "a value cannot be read as a number");
    default: throw run_error::io_failure("read", file_name, io::last_error_reason());
  }
}

// The unit of the file being read; a read that ends early leaves it closed.
class open_unit {
 public:
  explicit open_unit(int unit) : unit_(unit) {}
  ~open_unit() {
    if (open_) io::close(unit_);
  }
  open_unit(const open_unit&) = delete;
  open_unit& operator=(const open_unit&) = delete;
  // Closes the unit; returns the error number of the close (0 on success).
  int close() {
    open_ = false;
    return io::close(unit_);
  }

 private:
  int unit_;
  bool open_ = true;
};

// Reads a keyword (at most 10 characters count) and stops unless it is the
// expected one; case matters.
void expect_keyword(io::list_reader& reader, std::string_view file_name, std::string_view keyword) {
  std::string word;
  reader.begin() >> word;
  check_read(reader, file_name);
  if (!text::padded_equal(std::string_view(word).substr(0, 10), keyword)) invalid_format(file_name);
}

int read_count(io::list_reader& reader, std::string_view file_name) {
  int n = 0;
  reader.begin() >> n;
  check_read(reader, file_name);
  return n;
}

// Appends count values of one list, which begins on a new line.
void read_list(io::list_reader& reader, std::string_view file_name, int count, std::vector<double>& out) {
  reader.begin();
  for (int k = 0; k < count; ++k) {
    double v = 0.0;
    reader >> v;
    check_read(reader, file_name);
    if (!std::isfinite(v)) throw run_error::io_failure("read", file_name, "a value is not a finite number");
    out.push_back(v);
  }
}

}  // namespace

wam_spectrum_file read_wam_spectrum_file(std::string_view file_name) {
  const int unit = io::new_unit();
  io::open_options options;
  options.status = io::file_status::old_file;
  options.read_only = true;
  options.regular_only = true;
  io::open_or_fail(unit, file_name, options);
  open_unit file(unit);
  io::list_reader reader(unit);

  expect_keyword(reader, file_name, "n_freq");
  const int n_freq = read_count(reader, file_name);
  expect_keyword(reader, file_name, "n_dir");
  const int n_dir = read_count(reader, file_name);
  // A table needs at least one frequency and one direction.
  if (n_freq < 1 || n_dir < 1) invalid_format(file_name);

  wam_spectrum_file spectrum;
  expect_keyword(reader, file_name, "freqs");
  read_list(reader, file_name, n_freq, spectrum.freqs);
  expect_keyword(reader, file_name, "dirs");
  read_list(reader, file_name, n_dir, spectrum.dirs);
  expect_keyword(reader, file_name, "spectrum");
  for (int i = 0; i < n_freq; ++i) read_list(reader, file_name, n_dir, spectrum.values);
  const int rc = file.close();
  if (rc != 0) throw run_error::io_failure("close", file_name, io::last_error_reason());
  return spectrum;
}
