/*
 * Holds the surface state in one packed vector and advances it with an ODE integrator, keeping the
 * matching time derivative beside it. Construction checks the arguments, prepares the influx and
 * depth data, hands them to the right-hand side, evaluates the derivative at t = 0 and only then
 * builds the integrator around a callback to that same right-hand side. A step lets the integrator
 * overwrite state and derivative in place and then records the new time and outcome. Spectra are
 * derived from the stored fields on request.
 */
#include "hosm/wave_model_hosm.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frame/io.hpp"
#include "hosm/wave_geometry.hpp"
#include "numerics/ode_solver_factory.hpp"
#include "state/run_error.hpp"
#include "state/stop_signal.hpp"

namespace {

// Leaves by throwing, so code after a call never runs; the checks below rely on that instead of
// returning.
[[noreturn]] void stop_with(std::string line) { throw run_error(listing_record(std::move(line))); }

// The influx profiles and source, and the bathymetry with what its
// formulation needs; the influx and depth objects live only while they are
// copied.
void fill_boundary_state(hosm_module_state& state, const grid& sim, const grid& ext, bool influx_on,
                         std::int32_t vardepth, std::optional<double> omp, const hosm_settings& settings) {
  // Both optionals sit at function scope because later blocks combine them: the source needs the
  // depth at the influx point, and the second formulation needs the peak frequency of the influx
  // series.
  std::optional<influx> inf;
  if (influx_on) {
    inf.emplace(sim, settings.influx);
    state.hosm_infl_ramp = inf->nonlinear_ramp();
    state.hosm_infl_ramp_ext = inf->nonlinear_ramp(ext);
    state.hosm_infl_damping = inf->damping_profile();
    state.hosm_infl_shape = inf->influx_indicator();
    state.hosm_infl_time = inf->time;
  }
  std::optional<depth> dep;
  if (vardepth != 0) {
    dep.emplace(sim, ext, settings.depth);
    state.hosm_depth_ext = dep->h_ext;
  }
  if (influx_on) {
    // The source radiates waves of the recorded elevation into the depth at
    // the influx point.
    const double h = dep ? dep->h[std::size_t(inf->i_influx)] : sim.h;
    // Waits until the bathymetry exists, since the depth at the influx point comes from it; over
    // constant depth the grid's own h is used.
    state.hosm_infl_signal = inf->source_series(h);
  }
  if (vardepth == 1) {
    state.hosm_h0 = dep->h0;
    const std::vector<double> k = ext.get_k();
    // Only the sech array is sized here, so hosm_tanh_kh must already hold one value per entry of
    // k. With k h0 = 1 the pair is about 0.762 and 0.648; at k = 0 it is 0 and 1. For very large k
    // h0 cosh overflows to infinity and the quotient becomes 0, which is the correct limit.
    state.hosm_sech_kh.resize(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) {
      state.hosm_tanh_kh[i] = std::tanh(k[i] * state.hosm_h0);
      state.hosm_sech_kh[i] = 1.0 / std::cosh(k[i] * state.hosm_h0);
    }
  }
  if (vardepth == 2) {
    // The weights match the local dispersion at one angular frequency: the
    // influx series' peak, else the initial sea state's.
    double omega = 0.0;
    // The influx peak wins even when omp is given as well; omp counts only without influx.
    if (influx_on) {
      omega = inf->omega_peak;
    } else if (omp) {
      omega = *omp;
    } else {
      stop_with(io::free_line(
          "Peak frequency omp must be given to wave model when not using influxing and vardepth = 2."));
    }
    // Must precede the reads of flat, flat_depth and the weight profiles below, which depend on
    // this frequency.
    dep->update(omega);
    if (dep->flat) {
      // A bed the waves cannot tell from a flat one: the constant-depth
      // recursion over its one depth.
      state.hosm_vardepth = 0;
      // Works on a copy, so ext keeps its own depth for the right-hand side built later.
      grid flat = ext;
      flat.h = dep->flat_depth;
      state.hosm_tanh_kh = flat.get_tanh_kh();
    } else {
      // Each reference depth's weight, tanh factor and factor over k go to
      // the arrays that the operator pairs: weights 9, 8, 7 (max, mid, min),
      // tanh factors 6, 5, 4, factors over k 3, 2, 1.
      const std::vector<double>* profiles[9] = {&dep->weight_max,      &dep->weight_mid,      &dep->weight_min,
                                                &dep->tanh_max,        &dep->tanh_mid,        &dep->tanh_min,
                                                &dep->tanh_over_k_max, &dep->tanh_over_k_mid, &dep->tanh_over_k_min};
      // The index runs backwards: p = 0 (weight_max) lands in slot 8, the ninth array, and p = 8
      // (tanh_over_k_min) in slot 0. Reordering the profiles list therefore changes which factor
      // the operator reads.
      for (std::size_t p = 0; p < 9; ++p) state.hosm_vardepth2_coef[8 - p] = *profiles[p];
    }
  }
}

}  // namespace

wave_model_hosm::wave_model_hosm(const grid& sim, const grid& ext, fft_layer& fft, std::int32_t order,
                                 std::span<const double> eta0, std::span<const double> psi0,
                                 std::string_view odesolver, double abst, double relt, double dt,
                                 std::int32_t breaking, std::optional<bool> use_influx,
                                 std::int32_t vardepth, std::optional<double> omp, const hosm_settings& settings) {
  init_base(sim, ext);
  const bool influx_on = use_influx.value_or(false);

  // The influx profiles and the bathymetry vary along x only.
  if (influx_on && sim.ndim != 1)
    stop_with(io::free_line("wave_model_hosm: the influx boundary works on one-dimensional grids only (ny = 1)."));
  if (vardepth < 0 || vardepth > 2)
    stop_with(io::free_line("wave_model_hosm: vardepth must be 0, 1 or 2, not", vardepth, "."));
  if (vardepth != 0 && sim.ndim != 1)
    stop_with(io::free_line("wave_model_hosm: variable depth works on one-dimensional grids only (ny = 1)."));
  if ((breaking == 4 || breaking == 5) && sim.ndim != 1)
    stop_with(io::free_line("wave_model_hosm: breaking model", breaking,
                            " works on one-dimensional grids only (ny = 1)."));
  if (order < 1) stop_with(io::free_line("wave_model_hosm: the order M must be at least 1, not", order, "."));
  // The copies into y_ further down trust these lengths: a longer eta0 would run into the psi half
  // and a longer psi0 past the end of the vector.
  if (std::int64_t(eta0.size()) != n() || std::int64_t(psi0.size()) != n())
    stop_with(io::free_line("wave_model_hosm: the initial fields have", static_cast<long long>(eta0.size()),
                            " and", static_cast<long long>(psi0.size()), " values, expected",
                            static_cast<long long>(n()), "."));

  hosm_module_state state = make_hosm_module_state(ext);
  state.hosm_use_influx = influx_on;
  // Set before fill_boundary_state, which may put it back to 0 when the bed counts as flat;
  // assigning it afterwards would undo that choice.
  state.hosm_vardepth = vardepth;
  fill_boundary_state(state, sim, ext, influx_on, vardepth, omp, settings);
  rhs_ = std::make_unique<hosm_rhs>(sim, ext, fft, std::move(state), order,
                                    hosm_rhs_settings{settings.ramp, breaking, settings.breaking, settings.mb});
  call_count_ = std::make_unique<std::int64_t>(0);

  M = order;
  // With n() = 4, eta takes entries 0 to 3 and psi entries 4 to 7; yp_ is laid out the same way.
  y_.resize(2 * std::size_t(n()));
  yp_.resize(2 * std::size_t(n()));
  std::copy(eta0.begin(), eta0.end(), y_.begin());
  std::copy(psi0.begin(), psi0.end(), y_.begin() + n());
  etah_.resize(std::size_t(nxh() * ny()));
  psih_.resize(etah_.size());
  etah_t_.resize(etah_.size());
  psih_t_.resize(etah_.size());

  // Derivatives at t = 0 (not counted as an integrator call).
  rhs_->rhs(0.0, eta(), psi(), eta_t(), psi_t(), M);
  set_state(0.0, step_outcome::not_stepped, fields::physical);

  hosm_rhs* f = rhs_.get();
  std::int64_t* count = call_count_.get();
  const std::size_t npts = std::size_t(n());
  // The callback gets the order by value, so a later change of the public member M does not reach
  // the integrator, while the member ode_rhs reads M at each call.
  const std::int32_t m = M;
  // A step of a long output interval can take minutes: a stop signal is
  // honoured before the next evaluation.
  ::ode_rhs callback = [f, count, npts, m](double tc, std::span<const double> y, std::span<double> yp) {
    check_stop_signal();
    f->rhs(tc, y.first(npts), y.subspan(npts, npts), yp.first(npts), yp.subspan(npts, npts), m);
    ++*count;
  };

  // The system has 2 n() unknowns, eta and psi together. The tolerances go in as relt, abst, the
  // reverse of the constructor's own order.
  solver_ = make_ode_solver(odesolver, 2 * n(), std::move(callback), relt, abst,
                            {dt, sim, rhs_->transforms(), breaking, settings.filter, [this] { return energy(); }});
  if (!solver_) stop_with(io::free_line(": Invalid choice of odesolver in wave_model_hosm::constructor."));
}

wave_model_hosm::~wave_model_hosm() = default;
wave_model_hosm::wave_model_hosm(wave_model_hosm&&) noexcept = default;
wave_model_hosm& wave_model_hosm::operator=(wave_model_hosm&&) noexcept = default;

void wave_model_hosm::step(double tout) {
  *call_count_ = 0;
  double tc = t();
  solver_->integrate(y_, yp_, tc, tout);
  record_integration(*call_count_, solver_->relerr(), solver_->abserr());
  const step_outcome outcome = integrator_outcome(solver_->iflag());
  // A completed step stores tout itself, so rounding in tc does not build up over successive
  // outputs; with another outcome the time left in tc is stored.
  set_state(outcome == step_outcome::done ? tout : tc, outcome, fields::physical);
}

std::vector<double> wave_model_hosm::get_eta() const { return {y_.begin(), y_.begin() + n()}; }
std::vector<double> wave_model_hosm::get_psi() const { return {y_.begin() + n(), y_.end()}; }
std::vector<double> wave_model_hosm::get_eta_t() const { return {yp_.begin(), yp_.begin() + n()}; }
std::vector<double> wave_model_hosm::get_psi_t() const { return {yp_.begin() + n(), yp_.end()}; }

// The flag and the cache vector must belong to the same field, since the flag decides whether that
// vector is still current. The transform runs only when cached asks for it. The caches are
// mutable, so even these const getters write to the model.
std::vector<complex> wave_model_hosm::cached_spectrum(std::span<const double> field, std::vector<complex>& cache,
                                                      fields which) const {
  return cached(which, cache, [&](std::vector<complex>& out) { rhs_->transforms().forward(field, out); });
}

std::vector<complex> wave_model_hosm::get_etah() const { return cached_spectrum(eta(), etah_, fields::etah); }
std::vector<complex> wave_model_hosm::get_psih() const { return cached_spectrum(psi(), psih_, fields::psih); }
std::vector<complex> wave_model_hosm::get_etah_t() const {
  return cached_spectrum(eta_t(), etah_t_, fields::etah_t);
}
std::vector<complex> wave_model_hosm::get_psih_t() const {
  return cached_spectrum(psi_t(), psih_t_, fields::psih_t);
}

// Does the callback's work without its stop-signal check. Both spans must hold 2 n() values,
// because first and subspan do not check lengths. The call adds to the count that step resets.
void wave_model_hosm::ode_rhs(double tc, std::span<const double> y, std::span<double> yp) {
  const std::size_t npts = std::size_t(n());
  rhs_->rhs(tc, y.first(npts), y.subspan(npts, npts), yp.first(npts), yp.subspan(npts, npts), M);
  ++*call_count_;
}

// Leaves the stored state and the call count alone, but runs through the same workspace as the
// integrator.
void wave_model_hosm::rhs(double tc, std::span<const double> eta_in, std::span<const double> psi_in,
                          std::span<double> eta_t_out, std::span<double> psi_t_out, std::int32_t order) {
  rhs_->rhs(tc, eta_in, psi_in, eta_t_out, psi_t_out, order);
}

// The :: in the body selects the free function; without it the call would find this member again
// and recurse without end. The same holds for find_crest_regions.
void wave_model_hosm::find_local_peaks(std::span<const double> eta, std::int32_t& count,
                                       std::span<std::int32_t> peaks) {
  ::find_local_peaks(eta, count, peaks);
}

void wave_model_hosm::find_crest_regions(std::span<const double> eta, std::int32_t& count,
                                         std::span<std::int32_t> up, std::span<std::int32_t> down,
                                         std::span<std::int32_t> crest) {
  ::find_crest_regions(eta, count, up, down, crest);
}
