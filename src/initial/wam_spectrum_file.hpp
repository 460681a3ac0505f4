#pragma once
// Reader of the keyword-tagged frequency-direction spectrum file:
//
//   n_freq            (keyword, then on the next line the count)
//   <n_freq>
//   n_dir
//   <n_dir>
//   freqs             (then n_freq frequencies in Hz)
//   dirs              (then n_dir directions in degrees)
//   spectrum          (then n_freq rows of n_dir densities per Hz and radian)
//
// Every keyword, count, list and row begins on a new line; a list or row may
// run over several lines and the rest of its last line is ignored. Keywords
// (at most their first 10 characters, quotes allowed) must match exactly,
// letter case included.
//
// A wrong keyword, or a count below 1, stops the run with "Inputfile with
// frequency/directional spectrum has invalid format." and the file name on
// unit 6 (a run_error). A missing file, an end of file before the last
// value, or a value that is not a finite number ends the run with an I/O
// error report naming the file. Values are kept as they are read, so a count
// larger than the file holds ends at the file's end, not in a huge
// allocation.

#include <cstddef>
#include <string_view>
#include <vector>

struct wam_spectrum_file {
  std::vector<double> freqs;  // n_freq frequencies, as in the file
  std::vector<double> dirs;   // n_dir directions, as in the file
  // Densities, row by row: S(freqs[i], dirs[j]) at j + n_dir i.
  std::vector<double> values;

  std::size_t n_freq() const { return freqs.size(); }
  std::size_t n_dir() const { return dirs.size(); }
};

wam_spectrum_file read_wam_spectrum_file(std::string_view file_name);
