#pragma once
// Text files of number pairs, one pair a line, as the influx wavemaker
// (time, elevation) and the bathymetry (x, depth) read them.
//
//  - A comment begins at the first "#" or "!" of a line and runs to the end
//    of the line. A line that is blank once its comment is cut is skipped,
//    wherever it stands.
//  - Every other line is a data line: its first two items are the pair, as
//    integers, decimals or exponent forms (e, E, d or D), separated by
//    blanks, tabs or a comma; text after them is ignored.
//  - Lines are read whole, however long.
//
// A file that cannot be opened or read, and a data line whose first two
// items are not two finite numbers, end the run with an I/O error report
// that names the file and the line (run_error::io_failure, exit status 2).
// What the pairs must satisfy (ordering, ranges) is for the caller to check.

#include <cstdint>
#include <string_view>
#include <vector>

struct data_pairs {
  std::vector<double> first;        // first number of each data line, in file order
  std::vector<double> second;       // second number
  std::vector<std::int64_t> line;   // line number in the file (from 1) of each pair
  std::size_t size() const { return first.size(); }
};

data_pairs read_data_pairs(std::string_view file_name);
