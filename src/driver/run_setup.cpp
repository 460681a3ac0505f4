// Run set-up: every object of the run, in the order that lets each rely on
// the ones before it. The writers come last, so an earlier failure leaves no
// wave-data file behind.

#include <malloc.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "driver/identification.hpp"
#include "driver/read_config.hpp"
#include "driver/run_memory.hpp"
#include "driver/run_objects.hpp"
#include "frame/io.hpp"
#include "hosm/wave_model_hosm.hpp"
#include "initial/initial_condition_crossingjonswap.hpp"
#include "initial/initial_condition_fromfile.hpp"
#include "initial/initial_condition_influx.hpp"
#include "initial/initial_condition_jonswap.hpp"
#include "initial/initial_condition_stokes.hpp"
#include "initial/initial_condition_wamspectrum.hpp"
#include "kinematics/kinematics_hosm_accurate.hpp"
#include "kinematics/kinematics_linear.hpp"
#include "kinematics/kinematics_secondorder.hpp"
#include "kinematics/kinematics_stokes.hpp"
#include "models/wave_model_linear.hpp"
#include "models/wave_model_secondorder.hpp"
#include "models/wave_model_secondorderode.hpp"
#include "models/wave_model_stokes.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/fft_wisdom.hpp"
#include "numerics/random_numbers.hpp"
#include "output/event_monitor.hpp"
#include "output/file_output_hdf5.hpp"
#include "output/swd_write_shape_1_or_2.hpp"
#include "output/swd_write_shape_4_or_5.hpp"
#include "output/write_swd.hpp"
#include "state/config.hpp"
#include "state/run_error.hpp"
#include "state/run_state.hpp"
#include "state/stop_signal.hpp"

namespace {

std::unique_ptr<initial_condition> make_initial_condition(const grid& sim, fft_layer& fft) {
  auto& c = config();
  switch (c.ITYPE) {
    case 1:
      return std::make_unique<initial_condition_jonswap>(sim, fft, c.KPJ, c.HS, c.GAMMAJ, c.NJ, c.TMA, c.RAND_AMP);
    case 5:
      return std::make_unique<initial_condition_crossingjonswap>(
          sim, fft, std::array<double, 2>{c.KP1, c.KP2}, std::array<double, 2>{c.THP1, c.THP2},
          std::array<double, 2>{c.HS1, c.HS2}, std::array<double, 2>{c.GAMMA1, c.GAMMA2},
          std::array<std::int32_t, 2>{c.N1, c.N2}, c.TMA, c.RAND_AMP);
    case 2:
      return std::make_unique<initial_condition_fromfile>(sim, fft, c.INITFILE.trim_blanks(), c.INIT_FMT,
                                                          c.RAND_AMP);
    case 3:
      return std::make_unique<initial_condition_wamspectrum>(sim, fft, c.INITFILE.trim_blanks(), c.RAND_AMP);
    case 4:
      // The Stokes solver is its own initial condition.
      if (c.SOLVER == "Stokes") return nullptr;
      return std::make_unique<initial_condition_stokes>(sim, fft, c.AC, c.KCX, c.KCY, c.STOKES_ORDER);
    case 6:
      // Calm water; the waves enter through the model's influx boundary.
      run_state().influx_active = 1;
      return std::make_unique<initial_condition_influx>(sim);
    default:
      // Validation lets no other initial condition reach a run of this build.
      throw run_error(listing_free("Unknown choice of initial condition itype."));
  }
}

time_series_locations locations_of(const config_state& c) {
  return {{c.TIME_SERIES_LOCATIONS_X.begin(), c.TIME_SERIES_LOCATIONS_X.end()},
          {c.TIME_SERIES_LOCATIONS_Y.begin(), c.TIME_SERIES_LOCATIONS_Y.end()},
          c.TIME_SERIES_LOCATIONS_EXACT,
          c.TIME_SERIES_SHIP_SPEED};
}

event_monitor_settings events_of(const config_state& c) {
  return {std::string(c.S_LOCATIONS.view()), c.S_ETAC, c.S_TLAG, std::string(c.OUTFILE.view()), c.TMAX};
}

void set_up_points(run_objects& run) {
  auto& c = config();
  run.ts_points_wanted = any_equals(c.OUTPUT_TIMESERIES, "eta") || any_equals(c.OUTPUT_TIMESERIES, "psi");
  if (!run.ts_points_wanted) return;
  if (c.point_count == 0) {
    c.point_count = 1;
    run.ts_xy = {0.0, 0.0};
    run.ts_ix = {1};
    run.ts_iy = {1};
    return;
  }
  const auto n = static_cast<std::size_t>(c.point_count);
  run.ts_xy.assign(2 * n, 0.0);
  run.ts_ix.assign(n, 0);
  run.ts_iy.assign(n, 0);
  time_save::find_location_indices(locations_of(c), c.point_count, run.simulation, run.ts_ix, run.ts_iy, run.ts_xy);
}

std::string trimmed_outfile() { return std::string(config().OUTFILE.trimmed()); }
std::string old_layout_name() { return trimmed_outfile() + "_old.swd"; }
std::string current_layout_name() { return trimmed_outfile() + ".swd"; }

// A wave-data file under the input file's name would replace the input by
// the result: the run stops before its set-up.
void refuse_input_as_wave_data(const run_objects& run) {
  if (run.input_file.empty()) return;
  const auto& output = config().OUTPUT;
  for (const auto& [selected, name] : {std::pair{any_equals(output, "swd_old"), old_layout_name()},
                                       std::pair{any_equals(output, "swd"), current_layout_name()}}) {
    if (!selected || !is_the_input_file(name, run.input_file)) continue;
    throw run_error({listing_free("Error: The wave-data file ", name, " is the input file; it would be overwritten."),
                     listing_free("     Give OUTFILE another name.")});
  }
}

// The HOSM model's input keys.
hosm_settings hosm_settings_of(const config_state& c) {
  hosm_settings s;
  s.ramp = {c.TA, c.NA};
  s.breaking = {c.UCRATIO, c.BR_THRESH_BR4, c.ALPHA_BR5};
  s.mb = c.MB;
  s.influx = {std::string(c.INFLUX_FILE.trim_blanks()), c.INFLUX_POS, c.DAMPING_LENGTH, c.NLADJUST_LENGTH, c.TMAX};
  s.depth = {std::string(c.BATHYMETRY_FILE.trim_blanks()), c.ALPHA_DEPTH};
  s.filter = {c.FC, c.KPJ, c.BETA_1, c.BETA_2, c.ENERGY_PUMPING};
  return s;
}

}  // namespace

void build_model(run_objects& run, initial_condition* ic) {
  auto& c = config();
  // The models and the kinematics transform on the run's layer, the one
  // set_up_numerics made.
  fft_layer& layer = *run.layer;
  if (c.SOLVER == "Stokes") {
    auto model = std::make_unique<wave_model_stokes>(run.simulation, c.AC, c.KCX, c.KCY, c.STOKES_ORDER, layer);
    run.kin = std::make_unique<kinematics_stokes>(run.simulation, *model, c.AC, c.KCX, c.KCY, c.STOKES_ORDER, layer);
    run.model = std::move(model);
    return;
  }
  if (ic == nullptr) {
    // Only the Stokes solver runs without an initial condition.
    throw run_error(listing_free("Unknown choice of initial condition itype."));
  }
  if (c.SOLVER == "Linear") {
    auto a = ic->get_amplitudes();
    run.model = std::make_unique<wave_model_linear>(run.simulation, run.extended, a, layer);
    run.kin = std::make_unique<kinematics_linear>(run.simulation, run.extended, *run.model, layer);
    return;
  }
  if (c.SOLVER == "SecondOrder" || c.SOLVER == "SecondOrderODE") {
    // The linear companion starts from the same amplitudes; the second-order
    // kinematics needs it at every output instant.
    auto a = ic->get_amplitudes();
    run.companion = std::make_unique<wave_model_linear>(run.simulation, run.extended, a, layer);
    a = ic->get_amplitudes();
    if (c.SOLVER == "SecondOrder")
      run.model = std::make_unique<wave_model_secondorder>(run.simulation, run.extended, a, layer);
    else
      run.model = std::make_unique<wave_model_secondorderode>(run.simulation, run.extended, a, c.ODESOLVER.view(),
                                                              c.ABST, c.RELT, c.DT, layer);
    run.kin = std::make_unique<kinematics_secondorder>(run.simulation, run.extended, *run.model, *run.companion, layer);
    return;
  }
  if (c.SOLVER == "HOSM") {
    std::vector<double> eta, psi;
    if (c.INIT_SECONDORDER) {
      // The elevation and surface potential of the second-order solution at
      // t = 0; the temporary model is gone before the HOSM model is built.
      const auto a = ic->get_amplitudes();
      wave_model_secondorder start(run.simulation, run.extended, a, layer);
      eta = start.get_eta();
      psi = start.get_psi();
    } else {
      ic->get_fields(eta, psi);
    }
    run.model = std::make_unique<wave_model_hosm>(run.simulation, run.extended, layer, c.M, eta, psi,
                                                  c.ODESOLVER.view(), c.ABST, c.RELT, c.DT, c.BREAKING,
                                                  run_state().influx_active != 0, c.VARDEPTH, ic->peak_omega(),
                                                  hosm_settings_of(c));
    run.kin = std::make_unique<kinematics_hosm_accurate>(run.simulation, run.extended, *run.model, c.M, c.H2_NSTEP,
                                                         layer);
    return;
  }
  throw run_error(
      listing_free("Unknown solver type. Valid choices are: 'Linear'|'SecondOrder'|'SecondOrderODE'|'HOSM'|'Stokes'."));
}

void set_up_numerics(run_objects& run) {
  auto& c = config();
  run.simulation = grid(c.NX, c.NY, c.KXMAX, c.KYMAX, 1, 1, c.G, c.H);
  run.extended = grid(c.NX, c.NY, c.KXMAX, c.KYMAX, c.FX, c.FY, c.G, c.H);
  // Before the first large array: a run that cannot fit stops here with a
  // message instead of being killed by the system while it fills memory.
  require_memory_for_run(run.simulation, run.extended);
  random_init(c.RAND_SEED);
  run.layer = std::make_unique<fft_layer>(
      plan_fft_layer(run.simulation.nx, run.simulation.ny, run.extended.nx, run.extended.ny));
  run.schedule = std::make_unique<time_save>(c.SF_NOUT, c.TS_NOUT, c.TMAX);

  const auto nts = static_cast<std::size_t>(std::max(c.TS_NOUT, 0));
  if (any_equals(c.OUTPUT_TIMESERIES, "invariants")) {
    run.ts_mass.assign(nts, 0.0);
    run.ts_energy.assign(nts, 0.0);
  }
  if (any_equals(c.OUTPUT_TIMESERIES, "stat")) {
    run.ts_variance.assign(nts, 0.0);
    run.ts_skewness.assign(nts, 0.0);
    run.ts_kurtosis.assign(nts, 0.0);
    run.ts_eta_max.assign(nts, 0.0);
  }
  if (c.S_ETAC > 0.0 && c.S_TLAG > 0.0) {
    event_monitor_init(run.simulation, run.schedule->dt_sf, events_of(c));
    run_state().events_active = 1;
  }
}

void set_up_series(run_objects& run) {
  auto& c = config();
  const auto nts = static_cast<std::size_t>(std::max(c.TS_NOUT, 0));
  set_up_points(run);
  const auto npoints = static_cast<std::size_t>(c.point_count);
  if (any_equals(c.OUTPUT_TIMESERIES, "eta")) run.ts_eta.assign(nts * npoints, 0.0);
  if (any_equals(c.OUTPUT_TIMESERIES, "psi")) run.ts_psi.assign(nts * npoints, 0.0);
}

void open_writers(run_objects& run) {
  auto& c = config();
  run.result_file = std::make_unique<file_output_hdf5>(trimmed_outfile() + ".h5", run.simulation);

  if (any_equals(c.OUTPUT, "swd_old"))
    run.swd_old = std::make_unique<write_swd>(old_layout_name(), run.simulation, c.SWD_FMT, c.M,
                                              c.LSCALE, c.cnml, c.SF_NOUT, c.run_date.view(), run.schedule->dt_sf);
  if (any_equals(c.OUTPUT, "swd")) {
    const std::string producer = text::fit(std::string("Kepli ") + text::fit(program_version, 10), 16);
    const std::string name = current_layout_name();
    const std::string_view cnml = c.cnml;
    if (c.NDIM == 1) {
      auto w = std::make_unique<swd_write_shape_1_or_2>();
      w->init(name, producer, cnml, c.G, c.LSCALE, c.SWD_FMT, static_cast<std::int32_t>(run.simulation.nx), c.M,
              run.simulation.dkx, run.schedule->dt_sf, c.SF_NOUT, c.H);
      run.swd = std::move(w);
    } else if (c.NDIM == 2) {
      auto w = std::make_unique<swd_write_shape_4_or_5>();
      w->init(name, producer, cnml, c.G, c.LSCALE, c.SWD_FMT, static_cast<std::int32_t>(run.simulation.nx),
              static_cast<std::int32_t>(run.simulation.ny), c.M, run.simulation.dkx, run.simulation.dky,
              run.schedule->dt_sf, c.SF_NOUT, c.H);
      run.swd = std::move(w);
    }
  }
}

namespace {

// The set-up's temporaries (the initial condition's fields, the grids'
// wavenumber arrays, the planner's work) are freed by now, but the heap keeps
// much of that memory for reuse, which the time loop never asks for; the
// system gets it back, so the run's resident memory is what it works with.
void return_freed_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

void run_setup(run_objects& run) {
  refuse_input_as_wave_data(run);
  check_stop_signal();
  set_up_numerics(run);
  check_stop_signal();
  {
    // The initial condition lives only until the model and the kinematics
    // have been built from it.
    auto ic = make_initial_condition(run.simulation, *run.layer);
    check_stop_signal();
    build_model(run, ic.get());
  }
  check_stop_signal();
  set_up_series(run);
  open_writers(run);
  return_freed_memory();
}
