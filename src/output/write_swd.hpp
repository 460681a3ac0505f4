#pragma once
// Wave-data file in the older layout ("_old.swd").
//
// A little-endian byte stream without record marks, like the current layout,
// but with its own header and amplitude convention:
//
//   0 20 bytes tag "HOSM 3.2.6", NUL, blanks | 20 20 bytes validation date, NUL
//  40 i32 SWD_FMT | 44 i32 n | 48 n bytes input group without trailing blanks, NUL
//  then at 48+n: f32 g, f32 lscale, i32 nkx, i32 nky, i32 order, f32 depth,
//  f32 dkx, f32 dky, f32 dt, i32 steps; 88 + n bytes in all.
//
// nkx = max(nx/2 - 1, 0) and nky = max(ny/2 - 1, 0) (0 in one dimension) are
// the highest stored wavenumber indices: the Nyquist modes are never stored.
// Every step holds four arrays, whatever SWD_FMT says: the potential at
// z = 0, its time derivative, the elevation and its time derivative.
//  - one dimension: nkx + 1 values c(j), j = 0..nkx, with c(0) = 0 (the mean
//    is not stored) and c(j) = 2 conj X(j);
//  - two dimensions: (nkx + 1)(2 nky + 1) values, jx = 0..nkx outer and
//    jy = -nky..nky inner, c = w conj X(jx, jy) with w = 1 in the column
//    kx = 0 (the mean included) and 2 elsewhere.
// A field is then the real part of the sum of c e^(-i (jx dkx x + jy dky y)).
//
// Every write is checked; a failure ends the run naming the file (exit
// status 2) and cuts the file back to its last whole step. The header's
// step count tells the steps the file holds at every moment, as in the
// current layout: written as 0 and rewritten in place after each step
// (update), so a run cut short, even by a kill, leaves a file that
// describes itself truly; nothing is printed. The run closes the file at
// its end and at an error stop; a writer destroyed with its file open
// closes it without a word and never throws. Opening takes the run's lock
// on the file.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/complex.hpp"

struct grid;

class write_swd {
 public:
  using spectrum = std::span<const complex>;

  // Takes the sizes of the simulation grid g; when file_name is not blank,
  // opens it as a new byte stream (replacing a file of that name) and writes
  // the header: g, h, dkx and dky of the grid, swd_fmt, the order m, lscale,
  // the completed input group cnml, the validation date run_date
  // (YYYY-MM-DD HH:MM:SS), the time step dt_sf and the step count (the
  // steps written so far; sf_nout, the count of a whole run, once its last
  // step is written). A blank name opens no file.
  write_swd(std::string_view file_name, const grid& g, std::int32_t swd_fmt, std::int32_t m, double lscale,
            std::string_view cnml, std::int32_t sf_nout, std::string_view run_date, double dt_sf);
  write_swd(const write_swd&) = delete;
  write_swd& operator=(const write_swd&) = delete;
  virtual ~write_swd();

  // One time step from four half spectra (nxh, ny) in the FFT layer's
  // layout (x fastest, ky rows in FFT order, coefficients divided by the
  // number of points), in file order: the potential at z = 0 and its time
  // derivative, the elevation and its time derivative.
  void update(spectrum phih, spectrum phih_t, spectrum etah, spectrum etah_t);
  // Writes one half spectrum as one array of the file.
  virtual void write_field(spectrum x);
  // Closes the file. Does nothing when no file is open. A failed close
  // raises the I/O ending.
  void close();

  bool is_open() const { return open_; }
  const std::string& file_name() const { return file_name_; }
  std::int32_t steps_written() const { return steps_written_; }

  std::int32_t unit = 0;  // output unit of the open file
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t nxh = 0;   // nx/2 + 1
  std::int32_t nyh = 0;   // ny/2 + 1; 1 in one dimension
  std::int32_t ndim = 0;

 private:
  std::int32_t nkx() const;
  std::int32_t nky() const;
  std::size_t spectrum_values() const;  // values of one half spectrum
  std::size_t array_values() const;     // amplitudes of one array of the file

  std::string file_name_;
  bool open_ = false;
  std::int32_t steps_written_ = 0;
  std::size_t count_offset_ = 0;  // byte offset of the header's step count
  std::vector<std::complex<float>> buffer_;
};
