#pragma once
// A reader of older-layout wave-data files ("_old.swd") for tests, written
// from the layout's byte table, independent of the writer: every field is
// read at its own offset as little-endian bytes.
//
//   0 20 bytes tag | 20 20 bytes date | 40 i32 amplitude set | 44 i32 n
//  48 n bytes input text; then at 48+n: f32 g, f32 lscale, i32 nkx, i32 nky,
//  i32 order, f32 depth, f32 dkx, f32 dky, f32 dt, i32 steps (88 + n bytes).
//  Steps follow: four arrays of c32 values (potential, its rate, elevation,
//  its rate), nkx + 1 values each in one dimension and (nkx + 1)(2 nky + 1)
//  in two (jx outer, jy = -nky..nky inner).

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "output/swd_file_reader.hpp"

namespace old_swd_test {

using swd_test::bytes_at;
using swd_test::f32_at;
using swd_test::i32_at;

struct header {
  std::string tag;   // 20 bytes
  std::string date;  // 20 bytes
  std::int32_t amplitude_set = 0;
  std::int32_t text_length = 0;
  std::string text;  // text_length bytes
  float g = 0, lscale = 0;
  std::int32_t nkx = 0, nky = 0, order = 0;
  float depth = 0, dkx = 0, dky = 0, dt = 0;
  std::int32_t steps = 0;
  std::size_t size = 0;  // header bytes
};

struct file {
  header h;
  // steps[s][a][v]: step s, array a (phi, phi_t, eta, eta_t), value v in file order.
  swd_test::step_list steps;
  std::size_t file_size = 0;
  std::size_t trailing_bytes = 0;  // bytes after the last whole step
};

inline header parse_header(const std::vector<unsigned char>& b) {
  header h;
  h.tag = bytes_at(b, 0, 20);
  h.date = bytes_at(b, 20, 20);
  h.amplitude_set = i32_at(b, 40);
  h.text_length = i32_at(b, 44);
  if (h.text_length < 0) throw std::runtime_error("negative text length");
  const std::size_t n = static_cast<std::size_t>(h.text_length);
  h.text = bytes_at(b, 48, n);
  h.g = f32_at(b, 48 + n);
  h.lscale = f32_at(b, 52 + n);
  h.nkx = i32_at(b, 56 + n);
  h.nky = i32_at(b, 60 + n);
  h.order = i32_at(b, 64 + n);
  h.depth = f32_at(b, 68 + n);
  h.dkx = f32_at(b, 72 + n);
  h.dky = f32_at(b, 76 + n);
  h.dt = f32_at(b, 80 + n);
  h.steps = i32_at(b, 84 + n);
  h.size = 88 + n;
  return h;
}

// Reads the header and every whole step that follows it; values per array
// as the header's nkx and nky say for a grid of ndim dimensions.
inline file read(const std::string& name, int ndim) {
  const auto b = swd_test::read_file(name);
  file f;
  f.file_size = b.size();
  f.h = parse_header(b);
  const std::size_t values =
      std::size_t(f.h.nkx + 1) * (ndim == 2 ? std::size_t(2 * f.h.nky + 1) : std::size_t(1));
  const std::size_t end = swd_test::read_steps(b, f.h.size, 4, values, f.steps);
  f.trailing_bytes = b.size() - end;
  return f;
}

}  // namespace old_swd_test
