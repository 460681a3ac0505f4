#pragma once
// The abstract wave model: the interface through which the program steps a
// wave theory and reads its state, with the operations every theory shares.
//
//  - step(t) brings the model to time t; the eight getters return the
//    fields eta, psi, eta_t, psi_t (nx, ny) and their half spectra
//    (nxh, ny) at the model time t. Each model defines these nine.
//  - Shared: init_base (grid constants and canonical weights, called once
//    by every constructor), split_amplitudes, the wave energy, the surface
//    statistics, the point evaluation of a half spectrum and the snapshot
//    file.
//
// Cache protocol: getter k (1..8) that caches owns flag k of a fields set;
// when the flag is clear it computes from the state at t, stores, sets the
// flag and returns a copy. The getters are const: their caches are the
// object's mutable part. Every step (and every constructor) ends with
// set_state, which sets t, the step's outcome and the flags of what the
// state itself holds, clearing every other cache. The outcome is done (2)
// after a step that reached its target; the integrator-based models report
// their integrator's flag: 3 (tolerances_raised) after a tolerance raise,
// other values for integrator failures, with the integrator's numbers.
//
// Arrays are x fastest: field(i, j) at i + nx j, half spectra at i + nxh j,
// with ky rows in FFT order.

#include <complex>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "models/bit_flags.hpp"
#include "numerics/complex.hpp"
#include "numerics/grid.hpp"

class wave_model {
 public:
  // The caches of the eight getters, one flag each, in getter order.
  enum class fields : std::uint8_t {
    none = 0,
    eta = 1 << 0,
    psi = 1 << 1,
    eta_t = 1 << 2,
    psi_t = 1 << 3,
    etah = 1 << 4,
    psih = 1 << 5,
    etah_t = 1 << 6,
    psih_t = 1 << 7,
    physical = eta | psi | eta_t | psi_t,      // the four fields
    spectral = etah | psih | etah_t | psih_t,  // their half spectra
  };
  friend constexpr bool enable_bit_flags(fields) { return true; }

  // The outcome of the last step. Besides the named values an
  // integrator-based model reports its integrator's failure flags as they
  // are (their numbers are those of the integrator's messages).
  enum class step_outcome : std::int32_t {
    not_stepped = 0,        // an integrator-based model before its first step
    done = 2,               // the target time was reached
    tolerances_raised = 3,  // the integrator raised its tolerances before reaching it
  };

  virtual ~wave_model() = default;

  virtual void step(double t) = 0;
  virtual std::vector<double> get_eta() const = 0;
  virtual std::vector<double> get_psi() const = 0;
  virtual std::vector<double> get_eta_t() const = 0;
  virtual std::vector<double> get_psi_t() const = 0;
  virtual std::vector<complex> get_etah() const = 0;
  virtual std::vector<complex> get_psih() const = 0;
  virtual std::vector<complex> get_etah_t() const = 0;
  virtual std::vector<complex> get_psih_t() const = 0;

  // Canonical amplitudes a (nx, ny) to half spectra etah, psih (nxh, ny).
  void split_amplitudes(std::span<const complex> a, std::span<complex> etah, std::span<complex> psih) const;

  // Writes name (trailing blanks dropped) + ".dat": a header of "!" lines
  // with the input keys that read it back as a stored-field initial
  // condition, then x, y, eta, psi of every grid point. A file that cannot
  // be opened or closed throws the I/O ending's run_error naming it.
  void write_snapshot(std::string_view name, const grid& sim, std::int32_t M) const;

  // E = 0.5 / (nx ny) sum (psi eta_t + g eta^2).
  double energy() const;
  // Statistics of the elevation over the grid points. mean and variance are
  // NaN on an empty grid; skewness and kurtosis are 0 for a constant (or
  // empty) field. The corrections apply the sample-size factors where the
  // grid has enough points and leave the value uncorrected otherwise.
  double mean() const;
  double variance(bool unbiased = false) const;
  double skewness(bool corrected = false) const;
  double kurtosis(bool corrected = false) const;
  // Largest elevation; the most negative finite double on an empty grid.
  double max_eta() const;

  // Value at (x, y) of the real field whose half spectrum is c (nxh, ny).
  double eval_spectrum_at(double x, double y, std::span<const complex> c) const;
  double eta_at(double x, double y) const;
  double psi_at(double x, double y) const;

  // (1/N) sum (f - mean f)^p over the N values; NaN when N = 0.
  static double central_moment(std::span<const double> field, std::int32_t p);

  // Grid constants (from init_base); h <= 0: infinite depth.
  double g() const { return g_; }
  double h() const { return h_; }
  std::int64_t nx() const { return nx_; }
  std::int64_t ny() const { return ny_; }
  std::int64_t n() const { return n_; }
  std::int64_t nxh() const { return nxh_; }
  int ndim() const { return ndim_; }
  std::int64_t nx_ext() const { return nx_ext_; }
  std::int64_t ny_ext() const { return ny_ext_; }
  std::int64_t nxh_ext() const { return nxh_ext_; }
  std::int64_t nyh_ext() const { return nyh_ext_; }
  double dkx() const { return dkx_; }
  double dky() const { return dky_; }
  // Canonical weights on the half plane, both 0 at k = 0.
  std::span<const double> sqrt_omega_2g() const { return sqrt_omega_2g_; }
  std::span<const double> sqrt_2g_omega() const { return sqrt_2g_omega_; }

  // Model time and the outcome of the last step.
  double t() const { return t_; }
  step_outcome status() const { return status_; }
  // Integrator bookkeeping of the ODE-based models: right-hand-side
  // evaluations of the whole run, the tolerances after the last step.
  std::int64_t rhs_call_total() const { return rhs_call_total_; }
  double relerr() const { return relerr_; }
  double abserr() const { return abserr_; }

  // The getters whose caches hold the state at t; is_valid: all of f.
  fields valid_fields() const { return valid_; }
  bool is_valid(fields f) const { return (valid_ & f) == f; }

 protected:
  wave_model() = default;
  wave_model(const wave_model&) = default;
  wave_model& operator=(const wave_model&) = default;
  wave_model(wave_model&&) = default;
  wave_model& operator=(wave_model&&) = default;

  // Copies the grid constants of the simulation grid and the sizes of the
  // extended grid, and fills the canonical weights. Called once per object,
  // by its constructor.
  void init_base(const grid& sim, const grid& ext);
  // The end of a step or of a constructor: the model is at time t with the
  // outcome, and the caches of fresh hold the state; every other is clear.
  void set_state(double time, step_outcome outcome, fields fresh);
  // An integrator's flag as a step's outcome, its number kept.
  static step_outcome integrator_outcome(std::int32_t flag) { return static_cast<step_outcome>(flag); }
  // The bookkeeping of one integrated step: its evaluations added to the
  // run's total, the integrator's tolerances kept.
  void record_integration(std::int64_t evaluations, double rel, double abs);

  // The getter protocol of one cache: fill(cache) unless field's flag is
  // set, then the flag set and a copy returned.
  template <class T, class Fill>
  std::vector<T> cached(fields field, std::vector<T>& cache, Fill&& fill) const {
    if (!is_valid(field)) {
      fill(cache);
      mark_valid(field);
    }
    return cache;
  }
  // Sets the flags of caches a getter filled.
  void mark_valid(fields f) const { valid_ = valid_ | f; }

 private:
  double g_ = 0.0;
  double h_ = 0.0;
  std::int64_t nx_ = 0;
  std::int64_t ny_ = 0;
  std::int64_t n_ = 0;
  std::int64_t nxh_ = 0;
  int ndim_ = 0;
  std::int64_t nx_ext_ = 0;
  std::int64_t ny_ext_ = 0;
  std::int64_t nxh_ext_ = 0;
  std::int64_t nyh_ext_ = 0;
  double dkx_ = 0.0;
  double dky_ = 0.0;
  double t_ = 0.0;
  step_outcome status_ = step_outcome::not_stepped;
  std::vector<double> sqrt_omega_2g_;
  std::vector<double> sqrt_2g_omega_;
  std::int64_t rhs_call_total_ = 0;
  double relerr_ = 0.0;
  double abserr_ = 0.0;
  mutable fields valid_ = fields::none;
};
