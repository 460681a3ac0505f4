#pragma once
// Wave-data writer of two-dimensional runs: header shape 4 (infinite depth)
// or 5 (finite depth), each array (nx/2 + 1)(2 (ny/2) + 1) amplitudes
// c(jx, jy) of the wavenumbers (jx dkx, jy dky), jx = 0..nx/2 outer and
// jy = -ny/2..ny/2 inner.
//
// Header tail after the order: int32 nx/2, int32 ny/2, f32 dkx, f32 dky, and
// for shape 5 f32 depth.
//
// Half spectrum X to amplitudes: c(jx, jy) = wx wy conj X(jx, ky = jy dky),
// with wx = 1 in the column kx = 0 and, for even nx, in the Nyquist column,
// else 2; for even ny the one Nyquist row serves jy = -ny/2 and +ny/2, each
// with wy = 1/2; every other wy is 1.

#include <optional>

#include "output/swd_writer.hpp"

class swd_write_shape_4_or_5 : public swd_writer {
 public:
  swd_write_shape_4_or_5();

  // As swd_write_shape_1_or_2::init, with the y sizes; a depth greater than
  // 0 gives shape 5, none or h <= 0 shape 4. Half spectra handed to the
  // steps then hold (nx/2 + 1) ny values, x fastest; amplitude arrays
  // (2 (ny/2) + 1)(nx/2 + 1) values, jy fastest.
  void init(std::string_view file_name, std::string_view producer, std::string_view cnml, double g, double lscale,
            std::int32_t swd_fmt, std::int32_t nx, std::int32_t ny, std::int32_t m, double dkx, double dky, double dt,
            std::int32_t nsteps, std::optional<double> depth = std::nullopt);

  std::int32_t ny = 0;       // grid points in y
  std::int32_t nx_half = 0;  // nx/2
  std::int32_t ny_half = 0;  // ny/2

 protected:
  std::size_t spectrum_values() const override;
  std::size_t amplitude_values() const override;
  // The conversion of each array of a step.
  void convert(spectrum x, std::span<std::complex<float>> amplitudes) const override;
};
