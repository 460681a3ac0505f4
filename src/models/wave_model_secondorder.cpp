/*
 * Gives the second-order wave state at a requested time by turning the free amplitudes, adding
 * their bound waves through coefficients_ and splitting the sum into two half spectra. Fields are
 * transformed from these spectra on demand. Time derivatives take a separate path: they start
 * again from the free waves at t(), go through the transformation's derivative and fill both
 * spectral caches at once, from which the physical derivatives are transformed.
 */
#include "models/wave_model_secondorder.hpp"

#include <cmath>
#include <cstddef>
#include <new>

#include "frame/io.hpp"
#include "models/canonical_amplitudes.hpp"
#include "models/second_order_factory.hpp"
#include "state/run_error.hpp"

wave_model_secondorder::wave_model_secondorder(const grid& sim, const grid& ext, std::span<const complex> b0,
                                               fft_layer& fft)
    : fft_(fft) {
  init_base(sim, ext);
  b0_.assign(b0.begin(), b0.end());
  omega_ = sim.get_omega_full();
  const auto full = static_cast<std::size_t>(n());
  const auto half = static_cast<std::size_t>(nxh() * ny());
  eta_.resize(full);
  psi_.resize(full);
  eta_t_.resize(full);
  psi_t_.resize(full);
  etah_.resize(half);
  psih_.resize(half);
  etah_t_.resize(half);
  psih_t_.resize(half);

  bool precalc = true;
  // The limit itself still counts as small: 128 x 128 = 16384 points are precalculated, 256 x 128
  // = 32768 are not.
  if (n() > precalc_limit) {
    io::console_free("Not sufficient memory to precalculate all second-order coefficients.");
    io::console_free("Using slower method without precalculation. Not all kinematics will be calculated.");
    io::console_free("Consider using the SecondOrderODE solver instead.");
    precalc = false;
  }
  try {
    coefficients_ = make_second_order(sim, b0_, precalc);
  } catch (const std::bad_alloc&) {
    throw run_error({listing_free("Error detected in wave_model_secondorder::contructor"),
                     listing_free("Not able to allocate second_order object."),
                     listing_free(": Program exited with error.")});
  }
  if (precalc) coefficients_->precalculate();

  std::vector<complex> a(full);
  coefficients_->add_second_order(b0_, a);
  split_amplitudes(a, etah_, psih_);
  set_state(0.0, step_outcome::done, fields::etah | fields::psih);
}

std::vector<complex> wave_model_secondorder::free_amplitudes(double time) const {
  std::vector<complex> b(b0_.size());
  rotate_amplitudes(b0_, omega_, time, b);
  return b;
}

void wave_model_secondorder::step(double time) {
  // Below the single-precision 1e-14 the free waves are b0 itself, so a step
  // to (about) zero reproduces the constructor's spectra bit for bit.
  constexpr double small_time = 9.9999998245167e-15;
  std::vector<complex> a(b0_.size());
  // The test covers small negative times too. Only the amplitudes are taken from time zero;
  // set_state below still records the time that was asked for.
  if (std::abs(time) < small_time)
    coefficients_->add_second_order(b0_, a);
  else
    coefficients_->add_second_order(free_amplitudes(time), a);
  split_amplitudes(a, etah_, psih_);
  set_state(time, step_outcome::done, fields::etah | fields::psih);
}

std::vector<double> wave_model_secondorder::get_eta() const {
  return cached(fields::eta, eta_, [&](std::vector<double>& out) { fft_.backward(etah_, out); });
}

std::vector<double> wave_model_secondorder::get_psi() const {
  return cached(fields::psi, psi_, [&](std::vector<double>& out) { fft_.backward(psih_, out); });
}

std::vector<double> wave_model_secondorder::get_eta_t() const {
  // Filling this cache also fills both spectral derivative caches, so a get_psi_t that follows
  // costs just one more transform. The nested fill only adds flags, so it does not disturb the one
  // that cached sets afterwards.
  return cached(fields::eta_t, eta_t_, [&](std::vector<double>& out) { fft_.backward(get_etah_t(), out); });
}

std::vector<double> wave_model_secondorder::get_psi_t() const {
  return cached(fields::psi_t, psi_t_, [&](std::vector<double>& out) { fft_.backward(get_psih_t(), out); });
}

std::vector<complex> wave_model_secondorder::get_etah() const { return etah_; }

std::vector<complex> wave_model_secondorder::get_psih() const { return psih_; }

// The split is linear with weights fixed in time, so splitting da/dt gives the time derivatives of
// etah and psih directly. It reads t(), so the result belongs to the time last passed to
// set_state.
void wave_model_secondorder::fill_time_derivatives() const {
  std::vector<complex> dadt(b0_.size());
  coefficients_->amplitudes_time_derivative(free_amplitudes(t()), dadt);
  split_amplitudes(dadt, etah_t_, psih_t_);
  mark_valid(fields::etah_t | fields::psih_t);
}

std::vector<complex> wave_model_secondorder::get_etah_t() const {
  // Both derivative flags are set together, so whichever of the two getters runs first does the
  // work for both.
  if (!is_valid(fields::etah_t)) fill_time_derivatives();
  return etah_t_;
}

std::vector<complex> wave_model_secondorder::get_psih_t() const {
  if (!is_valid(fields::psih_t)) fill_time_derivatives();
  return psih_t_;
}
