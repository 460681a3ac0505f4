#pragma once
// Wave-data writer of one-dimensional runs: header shape 1 (infinite depth)
// or 2 (finite depth), each array nx/2 + 1 amplitudes c(j) of the
// wavenumbers j dkx, j = 0..nx/2.
//
// Header tail after the order: int32 nx/2, f32 dkx, and for shape 2 f32 depth.
//
// Half spectrum X to amplitudes: c(0) = Re X(0) (the mean), c(j) = 2 conj X(j)
// for 0 < j < nx/2, and c(nx/2) = Re X(nx/2) for even nx (the Nyquist term,
// not doubled) or 2 conj X(nx/2) for odd nx.

#include <optional>

#include "output/swd_writer.hpp"

class swd_write_shape_1_or_2 : public swd_writer {
 public:
  swd_write_shape_1_or_2();

  // Opens file_name (replacing it) and writes the header. producer is the
  // producing-program text ("Kepli " and the version), cnml the completed
  // input group; dt is the spatial-output interval and nsteps the announced
  // step count. A depth greater than 0 gives shape 2, none or h <= 0 shape 1.
  // Half spectra handed to the steps then hold nx/2 + 1 values.
  void init(std::string_view file_name, std::string_view producer, std::string_view cnml, double g, double lscale,
            std::int32_t swd_fmt, std::int32_t nx, std::int32_t m, double dkx, double dt, std::int32_t nsteps,
            std::optional<double> depth = std::nullopt);

  std::int32_t nx_half = 0;  // nx/2

 protected:
  std::size_t spectrum_values() const override;
  std::size_t amplitude_values() const override;
  void convert(spectrum x, std::span<std::complex<float>> amplitudes) const override;
};
