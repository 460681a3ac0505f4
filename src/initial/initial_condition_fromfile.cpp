#include "initial/initial_condition_fromfile.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "state/run_error.hpp"

namespace {

// 1e-5 held in single precision: how far a record's coordinate may lie from
// its grid position or wavenumber.
constexpr double position_tolerance = 9.999999747378752e-06;

constexpr std::string_view xy_mismatch =
    "The grid (x,y) in the initial-condition file does not correspond to HOSM grid for the given namelist input.";
constexpr std::string_view kxky_mismatch =
    "The grid (kx,ky) in the initial-condition file does not correspond to HOSM grid for the given namelist "
    "input.";

// The stored file, open for reading past its comment lines.
class stored_file {
 public:
  explicit stored_file(const std::string& name) : name_(name), unit_(io::new_unit()), reader_(unit_) {
    io::open_options options;
    options.status = io::file_status::old_file;
    options.read_only = true;
    options.regular_only = true;
    io::open_or_fail(unit_, name_, options);
    skip_comments();
  }
  ~stored_file() {
    if (open_) io::close(unit_);
  }
  stored_file(const stored_file&) = delete;
  stored_file& operator=(const stored_file&) = delete;

  // One record of values.size() values.
  void record(std::span<double> values) {
    reader_.begin() >> values;
    check(reader_.status());
    for (double v : values)
      if (!std::isfinite(v)) fail("a value is not a finite number");
  }
  // One record of count values, appended as they are read, so that a count
  // larger than the file holds ends at the file's end.
  void list(std::size_t count, std::vector<double>& out) {
    reader_.begin();
    for (std::size_t k = 0; k < count; ++k) {
      double v = 0.0;
      reader_ >> v;
      check(reader_.status());
      if (!std::isfinite(v)) fail("a value is not a finite number");
      out.push_back(v);
    }
  }
  long long integer() {
    long long n = 0;
    reader_.begin() >> n;
    check(reader_.status());
    return n;
  }
  // After the last record: whether a further line begins with a number, a
  // record that the layout has no place for (a file written for a larger
  // grid, say). Blank lines and lines of text may follow the records.
  bool more_records() {
    for (;;) {
      double v = 0.0;
      reader_.begin() >> v;
      const int status = reader_.status();
      if (status == 0) return true;
      if (status == -1) return false;
      if (status != not_a_number)
        throw run_error::io_failure("read", name_, io::last_errno() != 0 ? io::last_errno() : EIO);
    }
  }
  void close() {
    open_ = false;
    const int rc = io::close(unit_);
    if (rc != 0) throw run_error::io_failure("close", name_, io::last_error_reason());
  }
  [[noreturn]] void fail(std::string_view reason) const { throw run_error::io_failure("read", name_, reason); }

 private:
  // Lines whose first item begins with "!" are comments; the first other
  // line is read again as the first record.
  void skip_comments() {
    for (;;) {
      std::string word;
      reader_.begin() >> word;
      check(reader_.status());
      if (!word.starts_with('!')) break;
    }
    const int rc = io::backspace(unit_);
    if (rc != 0)
      throw run_error::io_failure("read", name_, "cannot step back to the first record: " + io::last_error_reason());
  }
  void check(int status) const {
    if (status == -1) fail("the file ends before the last record");
    if (status == io::input_conversion_error) fail("a value cannot be read as a number");
    if (status != 0) fail(io::last_error_reason());
  }

  // Status of a list read whose item is not a number.
  static constexpr int not_a_number = 64;

  std::string name_;
  int unit_;
  io::list_reader reader_;
  bool open_ = true;
};

// The error stop of a file that does not fit the run: the lines that say
// why, then the file's name.
[[noreturn]] void stop_naming(const std::string& file, std::vector<message_line> lines) {
  lines.push_back(listing_free("File: ", file));
  throw run_error(std::move(lines));
}

// Closes the file after its expected records, or stops the run when further
// records follow; grid_line, when not empty, tells which grid the file does
// not fit.
void close_after_records(stored_file& file, const std::string& name, std::size_t expected,
                         std::string_view grid_line) {
  if (file.more_records()) {
    std::vector<message_line> lines{
        listing_free("The initial-condition file holds more records than the ", expected, " expected.")};
    if (!grid_line.empty()) lines.push_back(listing_free(grid_line));
    stop_naming(name, std::move(lines));
  }
  file.close();
}

enum class placement { grid_point, half_plane, full_plane };

// Reads count records of N values, locates each by its first two values and
// hands store the 0-based position and the record. A position named twice
// stops the run.
template <std::size_t N, class Store>
void read_records(const initial_condition_fromfile& ic, placement where, std::size_t count, Store store) {
  const std::int64_t columns = where == placement::half_plane ? ic.nxh : ic.nx;
  stored_file file(ic.initfile);
  std::vector<bool> named(static_cast<std::size_t>(columns * ic.ny), false);
  std::array<double, N> r{};
  for (std::size_t k = 0; k < count; ++k) {
    file.record(r);
    std::int64_t i = 0, j = 0;
    if (where == placement::grid_point)
      ic.check_xy_grid(r[0], r[1], i, j);
    else
      ic.check_kxky_grid(r[0], r[1], i, j, where == placement::full_plane);
    const auto q = static_cast<std::size_t>((i - 1) + columns * (j - 1));
    if (named[q]) {
      if (where == placement::grid_point)
        stop_naming(ic.initfile,
                    {listing_free("Grid point named twice in the initial-condition file: x = ", r[0], ", y = ", r[1]),
                     listing_free(xy_mismatch)});
      stop_naming(ic.initfile,
                  {listing_free("Wavenumber named twice in the initial-condition file: kx = ", r[0], ", ky = ", r[1]),
                   listing_free(kxky_mismatch)});
    }
    named[q] = true;
    store(q, r);
  }
  close_after_records(file, ic.initfile, count, where == placement::grid_point ? xy_mismatch : kxky_mismatch);
}

}  // namespace

initial_condition_fromfile::initial_condition_fromfile(const grid& sim, fft_layer& fft, std::string_view file_name,
                                                       std::int32_t layout, bool rand_amp_in) {
  init(sim, fft);
  initfile = std::string(text::trim_blanks(file_name));
  init_fmt = layout;
  rand_amp = rand_amp_in;
  dx = sim.dx;
  dy = sim.dy;
  dkx = sim.dkx;
  dky = sim.dky;
}

void initial_condition_fromfile::require_known_layout() const {
  switch (init_fmt) {
    case 0: case 1: case 10: case 11: case 20: case 31: return;
    default: throw run_error(listing_free("Unknown init_fmt."));
  }
}

void initial_condition_fromfile::check_xy_grid(double x, double y, std::int64_t& i, std::int64_t& j) const {
  // Nearest grid index, halves away from zero; compared as reals so that no
  // value can overflow the index.
  const double ri = std::round(x / dx);
  const double rj = std::round(y / dy);
  if (!(ri >= 0.0 && ri < static_cast<double>(nx) && rj >= 0.0 && rj < static_cast<double>(ny)))
    stop_naming(initfile, {listing_free(xy_mismatch)});
  const double xg = ri * dx;
  const double yg = rj * dy;
  if (std::abs(x - xg) > position_tolerance || std::abs(y - yg) > position_tolerance) {
    stop_naming(initfile, {listing_free("Inconsistent grid and inputfile:"), listing_free(x, " VS ", xg),
                           listing_free(y, " VS ", yg), listing_free(xy_mismatch)});
  }
  i = static_cast<std::int64_t>(ri) + 1;
  j = static_cast<std::int64_t>(rj) + 1;
}

void initial_condition_fromfile::check_kxky_grid(double kx_in, double ky_in, std::int64_t& i, std::int64_t& j,
                                                 bool full_plane) const {
  const double mi = std::round(kx_in / dkx);
  const double mj = std::round(ky_in / dky);
  // Signed wavenumber indices of the plane run from -n/2 to nh - 1; one
  // further down would wrap onto another wavenumber.
  const bool on_plane = mi <= static_cast<double>(nxh - 1) && mj <= static_cast<double>(nyh - 1) &&
                        mi >= -static_cast<double>(nx / 2) && mj >= -static_cast<double>(ny / 2);
  std::int64_t ii = 0;
  std::int64_t jj = 0;
  if (on_plane) {
    ii = static_cast<std::int64_t>(mi) + 1;
    jj = static_cast<std::int64_t>(mj) + 1;
    if (ii <= 0) ii += nx;
    if (jj <= 0) jj += ny;
  }
  const std::int64_t columns = full_plane ? nx : nxh;
  if (!on_plane || ii < 1 || ii > columns || jj < 1 || jj > ny) stop_naming(initfile, {listing_free(kxky_mismatch)});
  const double kxg = mi * dkx;
  const double kyg = mj * dky;
  if (std::abs(kx_in - kxg) > position_tolerance || std::abs(ky_in - kyg) > position_tolerance) {
    // The comparison goes to the console, the grid message to the listing.
    stop_naming(initfile, {console_free("Inconsistent grid and inputfile:"), console_free(kx_in, " VS ", kxg),
                           console_free(ky_in, " VS ", kyg), listing_free(kxky_mismatch)});
  }
  i = ii;
  j = jj;
}

std::vector<double> initial_condition_fromfile::get_spectrum() const {
  require_known_layout();
  const auto full = static_cast<std::size_t>(nx * ny);
  std::vector<double> S(full, 0.0);
  if (init_fmt != 20) {
    // 2 (|a| w)^2 undoes spectrum_to_amplitudes without random factors.
    const std::vector<complex> a = get_amplitudes();
    for (std::size_t q = 0; q < full; ++q) {
      const double m = std::abs(a[q]) * sqrt_omega_2g_full[q];
      S[q] = 2.0 * m * m;
    }
    return S;
  }
  // Bins that no record names keep variance zero.
  read_records<3>(*this, placement::full_plane, full, [&](std::size_t q, const std::array<double, 3>& r) {
    if (r[2] < 0.0)
      stop_naming(initfile,
                  {listing_free("Negative variance in the initial-condition file at kx = ", r[0], ", ky = ", r[1])});
    S[q] = r[2];
  });
  return S;
}

std::vector<complex> initial_condition_fromfile::get_amplitudes() const {
  require_known_layout();
  switch (init_fmt) {
    case 0:
    case 10: {
      std::vector<double> eta, psi;
      get_fields(eta, psi);
      return fields_to_amplitudes(eta, psi);
    }
    case 20:
      return spectrum_to_amplitudes(get_spectrum(), rand_amp);
    case 1: {
      std::vector<complex> etah(static_cast<std::size_t>(nxh * ny));
      read_records<4>(*this, placement::half_plane, etah.size(),
                      [&](std::size_t q, const std::array<double, 4>& r) { etah[q] = {r[2], r[3]}; });
      return eta_to_amplitudes(transforms().backward(etah));
    }
    case 11: {
      std::vector<double> eta(static_cast<std::size_t>(nx * ny), 0.0);
      read_records<3>(*this, placement::grid_point, eta.size(),
                      [&](std::size_t q, const std::array<double, 3>& r) { eta[q] = r[2]; });
      return eta_to_amplitudes(eta);
    }
    default:  // 31
      return eta_to_amplitudes(read_components());
  }
}

void initial_condition_fromfile::get_fields(std::vector<double>& eta, std::vector<double>& psi) const {
  require_known_layout();
  if (init_fmt == 10) {
    const auto full = static_cast<std::size_t>(nx * ny);
    eta.assign(full, 0.0);
    psi.assign(full, 0.0);
    read_records<4>(*this, placement::grid_point, full, [&](std::size_t q, const std::array<double, 4>& r) {
      eta[q] = r[2];
      psi[q] = r[3];
    });
    return;
  }
  const auto half = static_cast<std::size_t>(nxh * ny);
  std::vector<complex> etah(half);
  std::vector<complex> psih(half);
  if (init_fmt == 0) {
    read_records<6>(*this, placement::half_plane, half, [&](std::size_t q, const std::array<double, 6>& r) {
      etah[q] = {r[2], r[3]};
      psih[q] = {r[4], r[5]};
    });
  } else {
    split_amplitudes(get_amplitudes(), etah, psih);
  }
  eta = transforms().backward(etah);
  psi = transforms().backward(psih);
}

std::vector<double> initial_condition_fromfile::read_components() const {
  stored_file file(initfile);
  const long long count = file.integer();
  if (count < 0) file.fail("the number of wave components is negative");
  const auto n = static_cast<std::size_t>(count);
  const bool two_d = ndim == 2;
  const auto nxs = static_cast<std::size_t>(nx);
  const auto nys = static_cast<std::size_t>(ny);
  std::array<double, 1> t0{};
  file.record(t0);
  std::vector<double> x, y{0.0}, re, im, omega, kxn, kyn;
  file.list(nxs, x);
  if (two_d) {
    y.clear();
    file.list(nys, y);
  }
  file.list(n, re);
  file.list(n, im);
  file.list(n, omega);
  file.list(n, kxn);
  if (two_d)
    file.list(n, kyn);
  else
    kyn.assign(n, 0.0);
  close_after_records(file, initfile, two_d ? 9 : 7, "");

  // Each component at t0, then its phase along x once per abscissa and along
  // y once per ordinate.
  std::vector<double> eta(nxs * nys, 0.0);
  std::vector<complex> along_y(nys);
  for (std::size_t c = 0; c < n; ++c) {
    const complex b = complex(re[c], im[c]) * std::polar(1.0, -omega[c] * t0[0]);
    for (std::size_t j = 0; j < nys; ++j) along_y[j] = two_d ? std::polar(1.0, kyn[c] * y[j]) : complex(1.0, 0.0);
    for (std::size_t i = 0; i < nxs; ++i) {
      const complex bx = b * std::polar(1.0, kxn[c] * x[i]);
      for (std::size_t j = 0; j < nys; ++j) eta[i + nxs * j] += (bx * along_y[j]).real();
    }
  }
  return eta;
}
