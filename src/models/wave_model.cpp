/*
 * Holds the state common to the wave models and derives results from the fields they supply. Grid
 * data is copied in once by init_base, after which set_state and record_integration update the
 * time, status and integration record. Statistics and energy fetch fields through the getters on
 * each call. Point values are summed directly from the half spectrum, and snapshots write the
 * surface fields with a header for restarting from them.
 */
#include "models/wave_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "frame/layout.hpp"
#include "models/canonical_amplitudes.hpp"
#include "models/integer_power.hpp"
#include "numerics/wave_energy.hpp"
#include "state/run_error.hpp"

namespace {

// The central moment of order p and the variance of a field, or m2 = -1
// when every value equals the first one (also for an empty field), where
// the standardised moments are taken as 0.
std::pair<double, double> moment_and_variance(const std::vector<double>& f, std::int32_t p) {
  // Equality is tested instead of a zero variance because a rounded mean can leave a constant
  // field with a tiny nonzero variance, and dividing by that would give meaningless ratios. A true
  // variance is never negative, so -1 is a distinct marker. For an empty field all_of is true
  // without calling front.
  if (std::all_of(f.begin(), f.end(), [&](double v) { return v == f.front(); })) return {0.0, -1.0};
  return {wave_model::central_moment(f, p), wave_model::central_moment(f, 2)};
}

}  // namespace

void wave_model::init_base(const grid& sim, const grid& ext) {
  g_ = sim.g;
  h_ = sim.h;
  nx_ = sim.nx;
  ny_ = sim.ny;
  n_ = sim.n;
  nxh_ = sim.nxh;
  ndim_ = sim.ndim;
  nx_ext_ = ext.nx;
  ny_ext_ = ext.ny;
  nxh_ext_ = ext.nxh;
  nyh_ext_ = ext.nyh;
  dkx_ = sim.dkx;
  dky_ = sim.dky;
  sqrt_omega_2g_ = sim.get_sqrt_omega_2g();
  sqrt_2g_omega_ = sim.get_sqrt_2g_omega();
  rhs_call_total_ = 0;
  relerr_ = 0.0;
  abserr_ = 0.0;
}

// The leading :: selects the free function; without it the name would find this member again.
void wave_model::split_amplitudes(std::span<const complex> a, std::span<complex> etah,
                                  std::span<complex> psih) const {
  ::split_amplitudes(a, nx_, ny_, ndim_, sqrt_omega_2g_, sqrt_2g_omega_, etah, psih);
}

void wave_model::set_state(double time, step_outcome outcome, fields fresh) {
  t_ = time;
  status_ = outcome;
  valid_ = fresh;
}

// Evaluations add up over calls while the errors are replaced: calls with 100 and 50 leave a total
// of 150 and the errors of the second.
void wave_model::record_integration(std::int64_t evaluations, double rel, double abs) {
  rhs_call_total_ += evaluations;
  relerr_ = rel;
  abserr_ = abs;
}

double wave_model::energy() const {
  const std::vector<double> psi = get_psi();
  const std::vector<double> eta_t = get_eta_t();
  const std::vector<double> eta = get_eta();
  return wave_energy(eta, psi, eta_t, g_);
}

// Takes two passes, mean first, and divides by the count with no sample correction: {1, 3} has
// mean 2 and second moment 1. An empty field gives 0 / 0, which is NaN.
double wave_model::central_moment(std::span<const double> field, std::int32_t p) {
  const auto count = static_cast<double>(field.size());
  double sum = 0.0;
  for (double v : field) sum += v;
  const double m = sum / count;
  double acc = 0.0;
  for (double v : field) acc += integer_power(v - m, p);
  return acc / count;
}

double wave_model::mean() const {
  const std::vector<double> eta = get_eta();
  double sum = 0.0;
  for (double v : eta) sum += v;
  return sum / static_cast<double>(eta.size());
}

double wave_model::variance(bool unbiased) const {
  const std::vector<double> eta = get_eta();
  const std::size_t n = eta.size();
  double v = central_moment(eta, 2);
  // The factor n / (n - 1) turns the 1 of {1, 3} into 2. A single point keeps its plain value, as
  // the factor would divide by zero.
  if (unbiased && n > 1) {
    const auto nd = static_cast<double>(n);
    v = v * nd / (nd - 1.0);
  }
  return v;
}

double wave_model::skewness(bool corrected) const {
  const std::vector<double> eta = get_eta();
  const std::size_t n = eta.size();
  const auto [m3, m2] = moment_and_variance(eta, 3);
  if (m2 < 0.0) return 0.0;
  double s = m3 / (m2 * std::sqrt(m2));
  if (corrected && n >= 3) {
    const auto nd = static_cast<double>(n);
    // Equals the factor sqrt(n (n - 1)) / (n - 2), hence the need for three points. For {0, 0, 3},
    // m2 = m3 = 2 gives 0.707, corrected to 1.732.
    s = s * std::sqrt((nd - 1.0) / nd) * nd / (nd - 2.0);
  }
  return s;
}

double wave_model::kurtosis(bool corrected) const {
  const std::vector<double> eta = get_eta();
  const std::size_t n = eta.size();
  const auto [m4, m2] = moment_and_variance(eta, 4);
  if (m2 < 0.0) return 0.0;
  double k = m4 / (m2 * m2);
  // The sample correction divides by n - 2 and n - 3; with three points or
  // fewer it is undefined and the plain value stands, as for the skewness.
  if (corrected && n > 3) {
    const auto nd = static_cast<double>(n);
    // The plain value is not reduced by 3, so the correction works on the excess and adds 3 back.
    // For {0, 0, 0, 4}, m2 = 3 and m4 = 21 give 2.333, corrected to 3 + 1.5 * (5 * 2.333 - 9) = 7.
    k = 3.0 + ((nd - 1.0) / (nd - 2.0)) * ((nd + 1.0) * k - 3.0 * (nd - 1.0)) / (nd - 3.0);
  }
  return k;
}

// A NaN never compares larger, so it is passed over; an empty field returns the starting value.
double wave_model::max_eta() const {
  const std::vector<double> eta = get_eta();
  double m = -std::numeric_limits<double>::max();
  for (double v : eta) m = std::max(m, v);
  return m;
}

// Only columns with kx >= 0 are stored. Each one also stands for its conjugate partner at the
// opposite wave vector, which is why twice the real part is summed.
double wave_model::eval_spectrum_at(double x, double y, std::span<const complex> c) const {
  // Phase factors are powers of exp(i dkx x) and exp(i dky y), built by
  // successive multiplication: two complex exponentials per call.
  const std::size_t cols = static_cast<std::size_t>(nxh_);
  const std::size_t rows = static_cast<std::size_t>(ny_);
  const auto mul = [](complex a, complex b) {
    return complex{a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
  };
  std::vector<complex> col_phase(cols);
  const complex ex{std::cos(dkx_ * x), std::sin(dkx_ * x)};
  complex p{1.0, 0.0};
  for (std::size_t i = 0; i < cols; ++i) {
    col_phase[i] = p;
    p = mul(p, ex);
  }
  // The kx = 0 column, and for even nx the Nyquist column, stand for one
  // wavenumber each; the doubling of the real part counts them once.
  const bool nyquist_column = nx_ % 2 == 0;
  const auto weight = [&](std::size_t i) { return (i == 0 || (nyquist_column && i + 1 == cols)) ? 0.5 : 1.0; };

  // With a single row the phase stays 1 and y has no effect.
  std::vector<complex> row_phase(rows, complex{1.0, 0.0});
  if (rows > 1) {
    const complex ey{std::cos(dky_ * y), std::sin(dky_ * y)};
    // For 5 rows this is 3: rows 0 to 2 hold 0, 1, 2 and rows 4 and 3 hold -1 and -2. For 4 rows
    // it is 2, and row 2, the Nyquist row, takes -2.
    const std::size_t positive = rows - rows / 2;  // rows with ky >= 0
    p = complex{1.0, 0.0};
    for (std::size_t j = 0; j < positive; ++j) {
      row_phase[j] = p;
      p = mul(p, ey);
    }
    // Row rows - m holds ky = -m dky.
    const complex ey_conj = std::conj(ey);
    p = ey_conj;
    for (std::size_t m = 1; m <= rows / 2; ++m) {
      row_phase[rows - m] = p;
      p = mul(p, ey_conj);
    }
  }

  double result = 0.0;
  for (std::size_t j = 0; j < rows; ++j) {
    for (std::size_t i = 0; i < cols; ++i) {
      const complex w = weight(i) * c[i + cols * j];
      result += 2.0 * mul(mul(w, col_phase[i]), row_phase[j]).real();
    }
  }
  return result;
}

double wave_model::eta_at(double x, double y) const { return eval_spectrum_at(x, y, get_etah()); }

double wave_model::psi_at(double x, double y) const { return eval_spectrum_at(x, y, get_psih()); }

void wave_model::write_snapshot(std::string_view name, const grid& sim, std::int32_t M) const {
  const std::vector<double> x = sim.get_x();
  const std::vector<double> y = sim.get_y();
  const std::vector<double> eta = get_eta();
  const std::vector<double> psi = get_psi();

  const std::string file = std::string(text::trim_blanks(name)) + ".dat";
  const int unit = io::new_unit();
  // An existing file of the same name is replaced.
  if (io::open(unit, file, io::open_options{.status = io::file_status::replace}) != 0)
    throw run_error::io_failure("open", file, io::last_error_reason());
  io::write_record(unit, "! Time for snapshot: t = " + layout::F(t_, 9, 2));
  io::write_record(unit, "! Namelist input needed to use this file as initial condition:");
  io::write_record(unit, "! M        = " + layout::I(M, 5));
  io::write_record(unit, "! ndim     = " + layout::I(sim.ndim, 5));
  io::write_record(unit, "! nx       = " + layout::I(sim.nx, 5));
  if (ndim_ == 2) io::write_record(unit, "! ny       = " + layout::I(sim.ny, 5));
  io::write_record(unit, "! kxmax    = " + layout::F(sim.kxmax, 25, 20));
  if (ndim_ == 2) io::write_record(unit, "! kymax    = " + layout::F(sim.kymax, 25, 20));
  io::write_record(unit, "! itype    = " + layout::I(2, 5));
  io::write_record(unit, "! initfile = '" + file + "'");
  io::write_record(unit, "! init_fmt = " + layout::I(10, 5));
  io::write_record(unit, "!");
  // All rows of one x column, then the next column.
  const std::size_t cols = static_cast<std::size_t>(nx_);
  for (std::size_t i = 0; i < cols; ++i) {
    for (std::size_t j = 0; j < static_cast<std::size_t>(ny_); ++j) {
      // The fields are stored with x running fastest, so this order strides through them: with nx
      // = 4 and ny = 2 the records take entries 0, 4, 1, 5 and so on.
      const std::size_t q = i + cols * j;
      io::write_record(unit, io::free_line(x[q], y[q], eta[q], psi[q]));
    }
  }
  // Buffered output may fail only when it is flushed, so the result of closing is checked too.
  if (io::close(unit) != 0) throw run_error::io_failure("close", file, io::last_error_reason());
}
