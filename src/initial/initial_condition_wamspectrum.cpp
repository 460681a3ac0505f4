#include "initial/initial_condition_wamspectrum.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "initial/wam_spectrum_file.hpp"
#include "numerics/interpolation.hpp"
#include "state/run_error.hpp"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
// 1e-12 held in single precision.
constexpr double newton_tolerance = 9.999999960041972e-13;
constexpr int newton_passes = 100;

[[noreturn]] void refuse(std::string_view line) { throw run_error(listing_free(line)); }

// Sorts the directions ascending by selection, swapping each direction's
// column of densities with it (the order of equal directions is not kept).
void sort_directions(wam_spectrum_file& s) {
  const std::size_t nd = s.n_dir();
  bool sorted = true;
  for (std::size_t j = 0; j + 1 < nd; ++j)
    if (s.dirs[j + 1] < s.dirs[j]) sorted = false;
  if (sorted) return;
  io::write_free(io::output_unit, "Directions in input are not sorted.");
  for (std::size_t l = 0; l < nd; ++l) {
    std::size_t m = l;
    for (std::size_t j = l + 1; j < nd; ++j)
      if (s.dirs[j] < s.dirs[m]) m = j;
    if (m == l) continue;
    std::swap(s.dirs[l], s.dirs[m]);
    for (std::size_t i = 0; i < s.n_freq(); ++i) std::swap(s.values[l + nd * i], s.values[m + nd * i]);
  }
}

// A long-crested sea carries the whole variance of each frequency: the
// density per unit kx of wavenumber row r of the table is k times the
// integral over all directions of the density per unit area, F1(k) dk =
// S(f) df with S(f) the integral of S(f, theta) over theta. The integral is
// that of the row's linear interpolant over one turn, from the first
// direction to the first plus 360 degrees, as the plane's bins see it.
double long_crested_density(const std::vector<double>& table, std::size_t nk,
                            const std::vector<double>& theta_axis, std::size_t r, double k) {
  double integral = 0.0;
  for (std::size_t j = 1; j + 1 < theta_axis.size(); ++j)
    integral += 0.5 * (table[r + nk * j] + table[r + nk * (j + 1)]) * (theta_axis[j + 1] - theta_axis[j]);
  return k * integral * pi / 180.0;
}

}  // namespace

initial_condition_wamspectrum::initial_condition_wamspectrum(const grid& sim, fft_layer& fft,
                                                             std::string_view file_name, bool rand_amp_in) {
  init(sim, fft);
  initfile = std::string(text::trim_blanks(file_name));
  rand_amp = rand_amp_in;
  dkx = sim.dkx;
  dky = sim.dky;
  dx = sim.dx;
  dy = sim.dy;
}

double initial_condition_wamspectrum::omega_to_k(double omega, double g, double h) {
  const double k0 = omega * omega / g;
  if (h <= 0.0 || std::abs(k0) <= newton_tolerance) return k0;
  double k = k0;
  double k_new = k0;
  int passes = 0;
  for (;;) {
    ++passes;
    const double t = std::tanh(k * h);
    k_new = std::abs(k - (k * t - k0) / (t + k * h * (1.0 - t * t)));
    if (std::abs(k_new - k) <= newton_tolerance || passes >= newton_passes) break;
    k = k_new;
  }
  if (passes >= newton_passes)
    io::console_free("Suspicious convergence in omega_to_k. Error at completion: ",
                     std::abs(omega - std::sqrt(g * k_new * std::tanh(k_new * h))));
  return k_new;
}

std::vector<double> initial_condition_wamspectrum::get_spectrum() const {
  wam_spectrum_file s = read_wam_spectrum_file(initfile);
  try {
    return spectrum_of(s);
  } catch (run_error& e) {
    // A refusal of the table, here or by the interpolation (which knows
    // nothing of the file), names the file after its message.
    if (e.how_it_ends() == run_error::ending::error_stop) e.add(listing_free("File: ", initfile));
    throw;
  }
}

std::vector<double> initial_condition_wamspectrum::spectrum_of(wam_spectrum_file& s) const {
  sort_directions(s);
  const std::size_t nf = s.n_freq();
  const std::size_t nd = s.n_dir();

  // Wavenumber axis: 0, then the wavenumber of each frequency. A negative
  // frequency would give a positive wavenumber and a negative variance.
  std::vector<double> k_axis(nf + 1, 0.0);
  std::vector<double> jacobian(nf);
  for (std::size_t i = 0; i < nf; ++i) {
    const double f = s.freqs[i];
    if (f < 0.0) refuse("Frequencies of the frequency/directional spectrum must be positive.");
    const double omega = two_pi * f;
    double k = 0.0;
    double n = 0.5;
    if (h <= 0.0) {
      k = omega * omega / g;
    } else {
      k = omega_to_k(omega, g, h);
      const double t = std::tanh(k * h);
      n = ((1.0 - t * t) * h * k / t + 1.0) * 0.5;
    }
    k_axis[i + 1] = k;
    jacobian[i] = f * n / (k * k);
  }

  // Table over (|k|, direction), |k| fastest: a zero row at k = 0, and the
  // last and first directions repeated one turn below and above.
  const std::size_t nk = nf + 1;
  const std::size_t nt = nd + 2;
  std::vector<double> theta_axis(nt);
  theta_axis[0] = s.dirs[nd - 1] - 360.0;
  for (std::size_t j = 0; j < nd; ++j) theta_axis[j + 1] = s.dirs[j];
  theta_axis[nt - 1] = s.dirs[0] + 360.0;
  std::vector<double> table(nk * nt, 0.0);
  for (std::size_t i = 0; i < nf; ++i) {
    for (std::size_t j = 0; j < nd; ++j) {
      const double density = s.values[j + nd * i];
      if (density < 0.0) refuse("Densities of the frequency/directional spectrum must not be negative.");
      const double v = density * jacobian[i];
      // A frequency of 0 has no Jacobian; the interpolation refuses the
      // repeated wavenumber 0 it gives.
      if (s.freqs[i] != 0.0 && !(std::isfinite(k_axis[i + 1]) && std::isfinite(v)))
        refuse("The frequency/directional spectrum has a value out of range for its conversion to wavenumbers.");
      table[(i + 1) + nk * (j + 1)] = v;
    }
    table[(i + 1)] = table[(i + 1) + nk * nd];
    table[(i + 1) + nk * (nt - 1)] = table[(i + 1) + nk * 1];
    if (ndim == 1) {
      const double v = long_crested_density(table, nk, theta_axis, i + 1, k_axis[i + 1]);
      if (s.freqs[i] != 0.0 && !std::isfinite(v))
        refuse("The frequency/directional spectrum has a value out of range for its conversion to wavenumbers.");
      for (std::size_t j = 0; j < nt; ++j) table[(i + 1) + nk * j] = v;
    }
  }

  const auto nxs = static_cast<std::size_t>(nx);
  const auto nys = static_cast<std::size_t>(ny);
  std::vector<double> k_abs(nxs * nys);
  std::vector<double> direction(nxs * nys);
  for (std::size_t j = 0; j < nys; ++j) {
    for (std::size_t i = 0; i < nxs; ++i) {
      const std::size_t q = i + nxs * j;
      k_abs[q] = std::sqrt(kx[i] * kx[i] + ky[j] * ky[j]);
      double d = std::atan2(ky[j], kx[i]) * 180.0 / pi;
      if (d < 0.0) d += 360.0;
      direction[q] = d;
    }
  }
  std::vector<double> S = interp2(k_axis, theta_axis, table, k_abs, direction);
  const double area = dkx * dky;
  for (double& v : S) v *= area;
  // A long-crested sea runs towards positive x.
  if (ndim == 1)
    for (std::size_t i = 0; i < nxs; ++i)
      if (kx[i] < 0.0) S[i] = 0.0;
  return S;
}
