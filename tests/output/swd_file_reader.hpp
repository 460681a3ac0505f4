#pragma once
// A reader of spectral wave-data files for tests, written from the file's
// byte table, independent of the writers: every field is read at its own
// offset as little-endian bytes.
//
//   0 f32 magic 37.0221 | 4 i32 100 | 8 i32 shape | 12 i32 amplitude set
//  16 30 bytes producer | 46 20 bytes date | 66 i32 n | 70 n bytes input text
//  then, at 70+n: f32 g, f32 lscale, i32 0, i32 steps, f32 dt, i32 order,
//  i32 nx/2, and for shapes 1/2: f32 dkx [f32 depth for 2];
//  for shapes 4/5: i32 ny/2, f32 dkx, f32 dky [f32 depth for 5].
//  Steps follow: 4 arrays (amplitude set < 3) or 2 of c32 values each:
//  nx/2 + 1 (shapes 1/2) or (nx/2 + 1)(2 ny/2 + 1), jx outer, jy inner.

#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/complex.hpp"

namespace swd_test {

inline std::vector<unsigned char> read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian fields at byte offsets.
inline std::uint32_t u32_at(const std::vector<unsigned char>& b, std::size_t off) {
  if (off + 4 > b.size()) throw std::out_of_range("field beyond the end of the file");
  return std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 | std::uint32_t(b[off + 2]) << 16 |
         std::uint32_t(b[off + 3]) << 24;
}
inline std::int32_t i32_at(const std::vector<unsigned char>& b, std::size_t off) {
  return static_cast<std::int32_t>(u32_at(b, off));
}
inline float f32_at(const std::vector<unsigned char>& b, std::size_t off) {
  const std::uint32_t u = u32_at(b, off);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
inline std::string bytes_at(const std::vector<unsigned char>& b, std::size_t off, std::size_t n) {
  if (off + n > b.size()) throw std::out_of_range("text beyond the end of the file");
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(off), b.begin() + static_cast<std::ptrdiff_t>(off + n));
}

// steps[s][a][v]: step s, array a, value v in file order.
using step_list = std::vector<std::vector<std::vector<std::complex<float>>>>;

// Appends every whole step from byte offset off on, each of arrays arrays
// of values c32 amplitudes; returns the offset after the last whole step.
inline std::size_t read_steps(const std::vector<unsigned char>& b, std::size_t off, std::size_t arrays,
                              std::size_t values, step_list& steps) {
  const std::size_t step_bytes = values * arrays * 8;
  for (; off + step_bytes <= b.size(); off += step_bytes) {
    auto& step = steps.emplace_back(arrays);
    for (std::size_t a = 0; a < arrays; ++a)
      for (std::size_t v = 0; v < values; ++v) {
        const std::size_t p = off + (a * values + v) * 8;
        step[a].emplace_back(f32_at(b, p), f32_at(b, p + 4));
      }
  }
  return off;
}

struct swd_header {
  std::uint32_t magic_bits = 0;
  std::int32_t version = 0, shape = 0, amplitude_set = 0;
  std::string producer;  // 30 bytes
  std::string date;      // 20 bytes
  std::int32_t text_length = 0;
  std::string text;  // text_length bytes
  float g = 0, lscale = 0;
  std::int32_t reserved = 0, steps = 0;
  float dt = 0;
  std::int32_t order = 0, nx_half = 0, ny_half = 0;
  float dkx = 0, dky = 0;
  std::optional<float> depth;
  std::size_t size = 0;  // header bytes

  bool two_dimensional() const { return shape == 4 || shape == 5; }
  std::size_t values_per_array() const {
    return two_dimensional() ? std::size_t(nx_half + 1) * std::size_t(2 * ny_half + 1) : std::size_t(nx_half + 1);
  }
  std::size_t arrays_per_step() const { return amplitude_set < 3 ? 4 : 2; }
};

struct swd_file {
  swd_header header;
  // steps[s][a][v]: step s, array a (eta, eta_t, phi, phi_t), value v in file order.
  step_list steps;
  std::size_t file_size = 0;
};

inline swd_header parse_header(const std::vector<unsigned char>& b) {
  swd_header h;
  h.magic_bits = u32_at(b, 0);
  h.version = i32_at(b, 4);
  h.shape = i32_at(b, 8);
  h.amplitude_set = i32_at(b, 12);
  h.producer = bytes_at(b, 16, 30);
  h.date = bytes_at(b, 46, 20);
  h.text_length = i32_at(b, 66);
  if (h.text_length < 0) throw std::runtime_error("negative text length");
  const std::size_t n = static_cast<std::size_t>(h.text_length);
  h.text = bytes_at(b, 70, n);
  h.g = f32_at(b, 70 + n);
  h.lscale = f32_at(b, 74 + n);
  h.reserved = i32_at(b, 78 + n);
  h.steps = i32_at(b, 82 + n);
  h.dt = f32_at(b, 86 + n);
  h.order = i32_at(b, 90 + n);
  h.nx_half = i32_at(b, 94 + n);
  switch (h.shape) {
    case 1:
    case 2:
      h.dkx = f32_at(b, 98 + n);
      if (h.shape == 2) h.depth = f32_at(b, 102 + n);
      h.size = (h.shape == 2 ? 106 : 102) + n;
      break;
    case 4:
    case 5:
      h.ny_half = i32_at(b, 98 + n);
      h.dkx = f32_at(b, 102 + n);
      h.dky = f32_at(b, 106 + n);
      if (h.shape == 5) h.depth = f32_at(b, 110 + n);
      h.size = (h.shape == 5 ? 114 : 110) + n;
      break;
    default:
      throw std::runtime_error("unknown header shape " + std::to_string(h.shape));
  }
  return h;
}

// Half spectrum (nxh, ny) of a sampled field by a direct discrete Fourier
// sum, divided by the number of points: the reference the writers' output
// is checked against.
inline std::vector<complex> direct_half_spectrum(const std::vector<double>& field, int nx, int ny) {
  const int nxh = nx / 2 + 1;
  std::vector<complex> x(std::size_t(nxh * ny));
  for (int r = 0; r < ny; ++r)
    for (int i = 0; i < nxh; ++i) {
      complex sum = 0;
      for (int l = 0; l < ny; ++l)
        for (int p = 0; p < nx; ++p)
          sum += field[std::size_t(l * nx + p)] *
                 std::polar(1.0, -2 * std::numbers::pi * (double(i * p) / nx + double(r * l) / ny));
      x[std::size_t(r * nxh + i)] = sum / double(nx * ny);
    }
  return x;
}

// Reads the header and every whole step that follows it.
inline swd_file read_swd(const std::string& name) {
  const auto b = read_file(name);
  swd_file f;
  f.file_size = b.size();
  f.header = parse_header(b);
  read_steps(b, f.header.size, f.header.arrays_per_step(), f.header.values_per_array(), f.steps);
  return f;
}

}  // namespace swd_test
