// Checks one spectral wave-data file left by a run that ended with status 0:
// the header reads, the number of whole steps after it equals the step count
// of the header, no bytes trail the last step, and no value is NaN or
// infinite. Prints the reason and exits 1 when the file fails a check.
//
//   swd_check file.swd

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "output/swd_file_reader.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: swd_check file.swd\n");
    return 2;
  }
  const std::string name = argv[1];
  try {
    const swd_test::swd_file f = swd_test::read_swd(name);
    const swd_test::swd_header& h = f.header;
    if (h.version != 100) throw std::runtime_error("version field is " + std::to_string(h.version));
    if (h.nx_half < 1 || (h.two_dimensional() && h.ny_half < 0))
      throw std::runtime_error("grid size fields out of range");
    if (h.steps < 1) throw std::runtime_error("header announces " + std::to_string(h.steps) + " steps");
    if (static_cast<std::size_t>(h.steps) != f.steps.size())
      throw std::runtime_error("header announces " + std::to_string(h.steps) + " steps, the file holds " +
                               std::to_string(f.steps.size()));
    const std::size_t step_bytes = h.values_per_array() * h.arrays_per_step() * 8;
    if (f.file_size != h.size + f.steps.size() * step_bytes)
      throw std::runtime_error("bytes trail the last whole step");
    for (float v : {h.g, h.lscale, h.dt, h.dkx, h.dky, h.depth.value_or(0.0f)})
      if (!std::isfinite(v)) throw std::runtime_error("a header value is not finite");
    for (std::size_t s = 0; s < f.steps.size(); ++s)
      for (const auto& array : f.steps[s])
        for (const auto& c : array)
          if (!std::isfinite(c.real()) || !std::isfinite(c.imag()))
            throw std::runtime_error("step " + std::to_string(s + 1) + " holds a value that is not finite");
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", name.c_str(), e.what());
    return 1;
  }
  return 0;
}
