/*
 * Builds the wave-data header as a byte vector, then appends time steps to the file and keeps the
 * header's step count current. A derived writer calls begin, adds its grid fields and passes the
 * result to write_header, which also sizes the step buffer. Each step is checked for size, placed
 * in that buffer in single precision, checked for finite values, written and only then counted.
 * The free functions for fields, opening, committing and closing do not depend on the class, so
 * other writers can use them.
 */
#include "output/swd_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "state/file_lock.hpp"
#include "state/run_error.hpp"

// Fields and step arrays are written as their in-memory bytes with no swapping, so a big-endian
// build would produce a different file.
static_assert(std::endian::native == std::endian::little, "the wave-data layout is little-endian");

namespace {

constexpr float magic_number = 37.0221f;
constexpr std::int32_t format_version = 100;
constexpr std::size_t producer_bytes = 30;

template <class T>
void append_raw(std::vector<std::byte>& bytes, const T& v) {
  const auto raw = std::bit_cast<std::array<std::byte, sizeof(T)>>(v);
  bytes.insert(bytes.end(), raw.begin(), raw.end());
}

// YYYY-MM-DD HH:MM:SS of the local time now.
std::string creation_date() {
  const io::date_time d = io::local_date_time();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
  // The pattern gives 19 characters for a four-digit year; begin adds the NUL after them.
  return text::fit(buffer, 19);
}

}  // namespace

// Narrows without any check, so header values have to go through check_single_precision_header
// first.
void append_f32(std::vector<std::byte>& bytes, double v) { append_raw(bytes, static_cast<float>(v)); }
void append_i32(std::vector<std::byte>& bytes, std::int32_t v) { append_raw(bytes, v); }

void append_text(std::vector<std::byte>& bytes, std::string_view s) {
  for (char c : s) bytes.push_back(static_cast<std::byte>(c));
}

void append_padded_text(std::vector<std::byte>& bytes, std::string_view s, std::size_t width) {
  // Keeps one byte for the NUL: a width of 30 holds at most 29 bytes of text. The width must be at
  // least 1, since width - 1 is unsigned and would wrap at 0.
  std::string field(text::trim_blanks(s).substr(0, width - 1));
  field += '\0';
  append_text(bytes, text::fit(field, width));
}

void append_counted_text(std::vector<std::byte>& bytes, std::string_view s) {
  const std::string_view trimmed = text::trim_blanks(s);
  // The length counts the NUL: "abc" followed by blanks is stored as 4, the three letters and the
  // NUL, and an empty text as 1 and the NUL.
  append_i32(bytes, static_cast<std::int32_t>(trimmed.size() + 1));
  append_text(bytes, trimmed);
  bytes.push_back(std::byte{0});
}

std::int32_t open_byte_stream(const std::string& name) {
  lock_output_file(name);  // before the file of another run could be replaced
  const std::int32_t unit = io::new_unit();
  io::open_or_fail(unit, name,
                   {.status = io::file_status::replace,
                    .form = io::file_form::unformatted,
                    .access = io::file_access::stream});
  io::mark_whole(unit);  // a header cut short by a failure leaves an empty file
  return unit;
}

void close_byte_stream(std::int32_t unit, const std::string& name) {
  io::flush(unit);  // a failed write of buffered steps ends the run here, naming the file
  // Cleared so that an older error code is not reported as the cause; EIO stands in when the close
  // fails without setting one.
  errno = 0;
  if (io::close(unit) != 0) throw run_error::io_failure("close", name, errno != 0 ? errno : EIO);
}

void commit_steps(std::int32_t unit, std::size_t count_offset, std::int32_t steps) {
  const auto raw = std::bit_cast<std::array<std::byte, 4>>(steps);
  io::write_bytes_at(unit, count_offset, raw);
  io::mark_whole(unit);
}

swd_writer::swd_writer(std::string_view type_name) : type_name_(type_name) {}

void swd_writer::check_single_precision_header(std::string_view type_name, std::string_view file_name,
                                               std::initializer_list<header_value> values) {
  for (const auto& [name, v] : values) {
    const float stored = static_cast<float>(v);
    // NaN and infinities fail the first test. The last one refuses a nonzero value that would be
    // stored as zero, such as 1e-50, while a true 0 passes.
    const bool fits = std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()) &&
                      (v == 0.0 || stored != 0.0f);
    if (fits) continue;
    throw run_error({listing_free("Error in ", type_name, "::init: the header of ", file_name, " cannot hold ", name,
                                  " = ", v),
                     listing_free("     The field is stored in single precision.")});
  }
}

swd_writer::~swd_writer() {
  // The header already counts the whole steps, and every step is on the
  // system once written: nothing is left to write, nor to report.
  if (open_) io::close(unit);
}

std::vector<std::byte> swd_writer::begin(std::string_view file_name, const header_start& start) {
  // Must come before the resets below, because close compares the counts of the previous file and
  // uses its name.
  close();
  amplitude_set = start.amplitude_set;
  steps_declared = start.nsteps;
  steps_written = 0;
  file_name_ = std::string(file_name);

  unit = open_byte_stream(file_name_);
  // Set only after the open has succeeded, so a failed open leaves nothing for close or the
  // destructor to act on.
  open_ = true;

  std::vector<std::byte> h;
  append_raw(h, magic_number);
  append_i32(h, format_version);
  append_i32(h, start.shape);
  append_i32(h, start.amplitude_set);
  append_padded_text(h, start.producer, producer_bytes);
  append_text(h, creation_date());
  h.push_back(std::byte{0});
  append_counted_text(h, start.cnml);
  append_f32(h, start.g);
  append_f32(h, start.lscale);
  append_i32(h, 0);
  // The offset varies with the input group's length: 83 bytes plus the trimmed text, so 183 for
  // 100 characters. It serves as a file position because the header is the first thing written.
  count_offset_ = h.size();
  append_i32(h, 0);  // the steps the file holds, rewritten after each one
  append_f32(h, start.dt);
  append_i32(h, start.order);
  return h;
}

void swd_writer::write_header(const std::vector<std::byte>& header) {
  io::write_bytes(unit, header);
  io::mark_whole(unit);
  // Calls the derived class's sizes, so these and amplitude_set must be final by now. With 25
  // amplitudes an array, four arrays need 300 values fewer than 400, that is 100.
  buffer_.assign(amplitude_values() * (four_arrays() ? 4U : 2U), {});
}

void swd_writer::begin_step(std::size_t values, spectrum a, spectrum b, spectrum c, spectrum d) const {
  if (!open_) throw std::logic_error(type_name_ + ": no file is open for the step");
  // The last two arrays are ignored when only two are stored. The check runs before the buffer or
  // the file is touched, so a refused call changes neither.
  const bool sizes_fit =
      a.size() == values && b.size() == values && (!four_arrays() || (c.size() == values && d.size() == values));
  if (!sizes_fit) throw std::invalid_argument(type_name_ + ": arrays of the wrong size for the step");
}

std::span<std::complex<float>> swd_writer::step_array(std::size_t i) {
  return std::span(buffer_).subspan(i * amplitude_values(), amplitude_values());
}

void swd_writer::write_step() {
  // Tests the values after narrowing, so a double such as 1e39, which becomes infinite as a float,
  // is caught along with NaN.
  const bool finite = std::all_of(buffer_.begin(), buffer_.end(), [](std::complex<float> c) {
    return std::isfinite(c.real()) && std::isfinite(c.imag());
  });
  if (!finite) {
    // The step is left out, so the file ends with the last whole good step.
    throw run_error({listing_free("Error in ", type_name_, "::add_step: time step ", steps_written + 1, " of ",
                                  file_name_, " holds values that are not finite in single precision;"),
                     listing_free("     the wave field has diverged or exceeds the range of the file.")});
  }
  io::write_bytes(unit, std::as_bytes(std::span(buffer_)));
  // Raised only once the step's bytes are written, so the count committed next never includes a
  // step that failed.
  ++steps_written;
  commit_steps(unit, count_offset_, steps_written);
}

void swd_writer::add_step_spectrum(spectrum etah, spectrum etah_t, spectrum psih, spectrum psih_t) {
  begin_step(spectrum_values(), etah, etah_t, psih, psih_t);
  const std::array<spectrum, 4> arrays{etah, etah_t, psih, psih_t};
  // Stops at two arrays when no potential is stored, so the empty default spans never reach
  // convert.
  for (std::size_t i = 0; i < (four_arrays() ? 4U : 2U); ++i) convert(arrays[i], step_array(i));
  write_step();
}

void swd_writer::add_step_amplitudes(spectrum eta, spectrum eta_t, spectrum phi, spectrum phi_t) {
  begin_step(amplitude_values(), eta, eta_t, phi, phi_t);
  const std::array<spectrum, 4> arrays{eta, eta_t, phi, phi_t};
  // std::transform does not check its destination; begin_step has already made sure that each
  // source fits its slice of the buffer.
  for (std::size_t i = 0; i < (four_arrays() ? 4U : 2U); ++i)
    std::transform(arrays[i].begin(), arrays[i].end(), step_array(i).begin(),
                   [](complex c) { return std::complex<float>(c); });
  write_step();
}

void swd_writer::close() {
  if (!open_) return;
  // Cleared before the close that may throw, so the destructor does not close the same unit again.
  open_ = false;
  const bool mismatch = steps_written != steps_declared;
  if (mismatch) {
    io::write_free(io::output_unit, "WARNING: from ", type_name_, " :: close");
    io::write_free(io::output_unit, "Specified number of time steps = ", steps_declared);
    io::write_free(io::output_unit, "Number of provided time steps = ", steps_written);
  }
  close_byte_stream(unit, file_name_);
}
