#include "output/write_swd.hpp"

#include <algorithm>
#include <stdexcept>

#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "numerics/grid.hpp"
#include "output/swd_writer.hpp"

namespace {

constexpr std::size_t tag_bytes = 20;
constexpr std::size_t date_bytes = 20;

}  // namespace

write_swd::write_swd(std::string_view file_name, const grid& g, std::int32_t swd_fmt, std::int32_t m,
                     double lscale, std::string_view cnml, [[maybe_unused]] std::int32_t sf_nout, std::string_view run_date,
                     double dt_sf)
    : nx(static_cast<std::int32_t>(g.nx)),
      ny(static_cast<std::int32_t>(g.ny)),
      nxh(static_cast<std::int32_t>(g.nxh)),
      nyh(static_cast<std::int32_t>(g.nyh)),
      ndim(g.ndim) {
  buffer_.assign(array_values(), {});
  if (text::trim_blanks(file_name).empty()) return;

  file_name_ = std::string(text::trim_blanks(file_name));
  // Values single precision cannot hold stop the run before a file exists.
  swd_writer::check_single_precision_header(
      "write_swd", file_name_,
      {{"g", g.g}, {"lscale", lscale}, {"depth", g.h}, {"dkx", g.dkx}, {"dky", g.dky}, {"dt", dt_sf}});
  unit = open_byte_stream(file_name_);
  open_ = true;

  std::vector<std::byte> h;
  append_padded_text(h, "HOSM 3.2.6", tag_bytes);
  append_padded_text(h, run_date, date_bytes);
  append_i32(h, swd_fmt);
  append_counted_text(h, cnml);
  append_f32(h, g.g);
  append_f32(h, lscale);
  append_i32(h, nkx());
  append_i32(h, nky());
  append_i32(h, m);
  append_f32(h, g.h);
  append_f32(h, g.dkx);
  append_f32(h, g.dky);
  append_f32(h, dt_sf);
  count_offset_ = h.size();
  append_i32(h, 0);  // the steps the file holds, rewritten after each one
  io::write_bytes(unit, h);
  io::mark_whole(unit);
}

write_swd::~write_swd() {
  // Every step and its count are on the system once written.
  if (open_) io::close(unit);
}

std::int32_t write_swd::nkx() const { return std::max(nxh - 2, 0); }
std::int32_t write_swd::nky() const { return std::max(nyh - 2, 0); }
std::size_t write_swd::array_values() const {
  const auto columns = static_cast<std::size_t>(nkx() + 1);
  if (ndim == 1) return columns;
  if (ndim == 2) return columns * static_cast<std::size_t>(2 * nky() + 1);
  return 0;  // no array layout: steps store nothing
}
std::size_t write_swd::spectrum_values() const {
  return static_cast<std::size_t>(nxh) * static_cast<std::size_t>(ny);
}

void write_swd::update(spectrum phih, spectrum phih_t, spectrum etah, spectrum etah_t) {
  if (!open_) throw std::logic_error("write_swd::update: no file is open for the step");
  const std::size_t n = spectrum_values();
  if (phih.size() != n || phih_t.size() != n || etah.size() != n || etah_t.size() != n)
    throw std::invalid_argument("write_swd::update: half spectra of the wrong size for the step");
  ++steps_written_;
  for (spectrum x : {phih, phih_t, etah, etah_t}) write_field(x);
  commit_steps(unit, count_offset_, steps_written_);
}

void write_swd::write_field(spectrum x) {
  if (!open_) throw std::logic_error("write_swd::write_field: no file is open");
  if (x.size() != spectrum_values()) throw std::invalid_argument("write_swd::write_field: half spectrum of the wrong size");
  const auto kx_last = static_cast<std::size_t>(nkx());
  const auto columns = static_cast<std::size_t>(nxh);
  std::size_t k = 0;
  if (ndim == 1) {
    buffer_[k++] = {0.0f, 0.0f};  // the mean is not stored
    for (std::size_t j = 1; j <= kx_last; ++j) buffer_[k++] = std::complex<float>(2.0 * std::conj(x[j]));
  } else if (ndim == 2) {
    // Rows jy = -nky..-1 from the end of the FFT order, then jy = 0..nky.
    // The Nyquist row of an even ny is left out, and so is the row
    // jy = -(ny - 1)/2 of an odd ny, so every column holds the 2 nky + 1
    // rows that the header's nky announces.
    const auto ky_last = static_cast<std::size_t>(nky());
    const auto rows = static_cast<std::size_t>(ny);
    for (std::size_t i = 0; i <= kx_last; ++i) {
      const double w = i == 0 ? 1.0 : 2.0;
      for (std::size_t r = rows - ky_last; r < rows; ++r)
        buffer_[k++] = std::complex<float>(w * std::conj(x[r * columns + i]));
      for (std::size_t r = 0; r <= ky_last; ++r)
        buffer_[k++] = std::complex<float>(w * std::conj(x[r * columns + i]));
    }
  }
  io::write_bytes(unit, std::as_bytes(std::span(buffer_)));
}

void write_swd::close() {
  if (!open_) return;
  open_ = false;
  close_byte_stream(unit, file_name_);
}
