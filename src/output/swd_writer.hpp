#pragma once
// Spectral wave-data file (".swd"): what both writers of the current layout
// share.
//
// The file is a little-endian byte stream without record marks: a header
// that describes the run (gravity, length scale, step count, time step,
// order, grid spacing, optional depth and the completed input group as
// text) and, for every spatial-output instant from t = 0 on, two or four
// arrays of single-precision complex amplitudes: the elevation, its time
// derivative and, when the amplitude set is below 3, the potential at z = 0
// and its time derivative. A field is the real part of the sum over the
// stored amplitudes c(j) e^(-i j dkx x).
//
// Every write is checked; a failed write ends the run with an I/O error
// report that names the file (exit status 2). The file stores single
// precision: a header value that it cannot hold (beyond the float range, or
// a nonzero value that rounds to zero) is refused before the file is
// opened, and a time step with a value that is not finite in single
// precision (a diverged run, or amplitudes beyond the float range) is not
// written; both raise a run_error, an error stop with their message for
// the listing file, the file keeping the whole steps before it. The
// header's step count tells the steps the file holds at every moment: it
// is written as 0 and rewritten in place after each step, once the step's
// bytes have gone to the system, so even a process killed outright leaves
// a count that matches its whole steps. A failed write cuts the file back
// to its last whole step (see io::mark_whole), whose count the header
// already holds. Opening takes the run's lock on the file
// (lock_output_file) before the file is replaced.
//
// close warns on the listing file when the steps differ from the announced
// count: the run calls it at its end, and at an error stop after the fatal
// message. A writer destroyed with its file open closes the file without a
// word (its count is true already) and never throws.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/complex.hpp"

class swd_writer {
 public:
  using spectrum = std::span<const complex>;

  swd_writer(const swd_writer&) = delete;
  swd_writer& operator=(const swd_writer&) = delete;
  virtual ~swd_writer();

  // One time step from half spectra in the FFT layer's layout (x fastest,
  // ky rows in FFT order, coefficients divided by the number of points):
  // the elevation and its time derivative, and, when the amplitude set is
  // below 3, the potential at z = 0 and its time derivative (not read
  // otherwise and may then be empty). Each is converted to the file's
  // amplitudes.
  void add_step_spectrum(spectrum etah, spectrum etah_t, spectrum psih = {}, spectrum psih_t = {});

  // One time step of arrays that already hold the file's amplitudes, in
  // file order; written without conversion, two or four as above.
  void add_step_amplitudes(spectrum eta, spectrum eta_t, spectrum phi = {}, spectrum phi_t = {});

  // Reports a step count that differs from the announced one on the listing
  // file and closes the file, whose header tells the steps it holds. Does
  // nothing when no file is open. A failed close raises the I/O ending.
  void close();

  bool is_open() const { return open_; }
  const std::string& file_name() const { return file_name_; }

  std::int32_t amplitude_set = 0;   // SWD_FMT given at init: below 3 four arrays a step, else two
  std::int32_t unit = 0;            // output unit of the open file
  std::int32_t steps_declared = 0;  // time steps announced in the header
  std::int32_t steps_written = 0;   // time steps appended so far
  std::int32_t nx = 0;              // grid points in x

 protected:
  // type_name names the writer in the close warning ("swd_write_shape_1_or_2").
  explicit swd_writer(std::string_view type_name);

  // A header value that goes into a single-precision field, named as in the
  // report.
  struct header_value {
    std::string_view name;
    double value;
  };
  // Reports the first value that the header of file_name cannot hold and
  // ends the run; call before begin, so that no file is left.
  void check_header_values(std::string_view file_name, std::initializer_list<header_value> values) const {
    check_single_precision_header(type_name_, file_name, values);
  }

 public:
  // The same check for any writer of single-precision headers; type_name
  // names the writer in the message.
  static void check_single_precision_header(std::string_view type_name, std::string_view file_name,
                                            std::initializer_list<header_value> values);

 protected:
  // Header fields 1 to 14 (up to and including the order), shape and amplitude
  // set as given; nsteps is the announced count that close compares with.
  struct header_start {
    std::int32_t shape;
    std::string_view producer;
    std::string_view cnml;
    double g;
    double lscale;
    std::int32_t amplitude_set;
    std::int32_t nsteps;
    double dt;
    std::int32_t order;
  };
  // Closes an open file, resets the counts, opens file_name as a new byte
  // stream (replacing a file of that name) and returns the header bytes up
  // to the order field, for the caller to append its grid fields to.
  std::vector<std::byte> begin(std::string_view file_name, const header_start& start);
  // Writes the finished header.
  void write_header(const std::vector<std::byte>& header);
  bool four_arrays() const { return amplitude_set < 3; }

  // Values of one half spectrum, and amplitudes of one array of the file.
  virtual std::size_t spectrum_values() const = 0;
  virtual std::size_t amplitude_values() const = 0;
  // Converts one half spectrum to the file's amplitudes.
  virtual void convert(spectrum x, std::span<std::complex<float>> amplitudes) const = 0;

 private:
  std::string type_name_;
  std::string file_name_;
  bool open_ = false;
  std::size_t count_offset_ = 0;  // byte offset of the header's step count
  std::vector<std::complex<float>> buffer_;  // the arrays of one step, one after the other

  void begin_step(std::size_t values, spectrum a, spectrum b, spectrum c, spectrum d) const;
  std::span<std::complex<float>> step_array(std::size_t i);
  // Writes the step in the buffer, or reports and stops when it holds a
  // value that is not finite.
  void write_step();
};

// Little-endian header fields, and text fields as their bytes.
void append_f32(std::vector<std::byte>& bytes, double v);
void append_i32(std::vector<std::byte>& bytes, std::int32_t v);
void append_text(std::vector<std::byte>& bytes, std::string_view s);
// A text field of width bytes: the text without trailing blanks (cut to
// width - 1), one NUL, blanks to the width.
void append_padded_text(std::vector<std::byte>& bytes, std::string_view s, std::size_t width);
// The completed input group: i32 length with the NUL, the text without its
// trailing blanks, one NUL.
void append_counted_text(std::vector<std::byte>& bytes, std::string_view s);
// Locks name for this run and opens it as a new byte stream (replacing a
// file of that name) on a new unit; returns the unit. A failure ends the run
// naming the file.
std::int32_t open_byte_stream(const std::string& name);
// Flushes and closes the byte stream of a wave-data file; a failed write of
// buffered data or a failed close ends the run naming the file (the close
// through a run_error).
void close_byte_stream(std::int32_t unit, const std::string& name);
// After a whole step: rewrites the header's step count at count_offset in
// place and marks the file's length as whole; a failure ends the run naming
// the file.
void commit_steps(std::int32_t unit, std::size_t count_offset, std::int32_t steps);
