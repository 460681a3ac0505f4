// The time loop over the output instants and the end report of the run.

#include <cmath>
#include <string>

#include "driver/run.hpp"
#include "driver/run_objects.hpp"
#include "frame/io.hpp"
#include "frame/layout.hpp"
#include "output/event_monitor.hpp"
#include "state/config.hpp"
#include "state/run_error.hpp"
#include "state/run_state.hpp"
#include "state/stop_signal.hpp"

namespace {

constexpr int listing = io::output_unit;

// A stop signal ends the loop as a failure after the last whole instant,
// t_done; the end of the run then closes the files with what they hold.
void stop_on_signal(int signal, double t_done) {
  io::write_free(listing, "Run stopped by signal ", signal_name(signal), " after t = ", t_done);
  run_state().run_failed = 1;
}

}  // namespace

void update_kinematics(run_objects& run, double t) {
  const auto& solver = config().SOLVER;
  if ((solver == "SecondOrder" || solver == "SecondOrderODE") && run.companion) run.companion->step(t);
  run.kin->update(t);
}

namespace {

// The merged instants after t = 0; k is the instant last completed, kept
// for the caller. A stop signal that has arrived is raised before each
// instant (and inside the model's work, which checks on its own).
void step_through_instants(run_objects& run, std::int32_t& k) {
  auto& sched = *run.schedule;
  const double tmax_abs = std::abs(config().TMAX);
  std::int32_t sf_step = 1;
  std::int32_t ts_sample = 1;
  const std::int32_t count = sched.n_all;
  while (k + 1 < count) {
    check_stop_signal();
    const double t = sched.t_all[static_cast<std::size_t>(k + 1)];
    run.current_time = t;
    const bool sf = sched.is_sf[static_cast<std::size_t>(k + 1)];
    const bool ts = sched.is_ts[static_cast<std::size_t>(k + 1)];
    run.model->step(t);
    const wave_model::step_outcome s = run.model->status();
    if (s == wave_model::step_outcome::done) {
      if (sf) {
        update_kinematics(run, t);
        ++sf_step;
        write_spatial_output(run, sf_step);
        if (run_state().events_active != 0) event_monitor_update(t, run.model->get_eta(), run.model->get_psi());
      }
      if (ts) {
        ++ts_sample;
        sample_time_series(run, ts_sample);
      }
      sched.print_progress(std::abs(t), tmax_abs, io::cpu_time() - run.t0);
      ++k;
      continue;
    }
    if (s == wave_model::step_outcome::tolerances_raised) {
      io::write_record(listing, "Error tolerances too small. New values are:");
      io::write_record(listing, "relT = " + layout::E(run.model->relerr(), 9, 2));
      io::write_record(listing, "absT = " + layout::E(run.model->abserr(), 9, 2));
      auto& state = run_state();
      ++state.tolerance_retries;
      if (state.tolerance_retries > 20 || run.model->relerr() > 0.1 || run.model->abserr() > 0.1) {
        io::write_record(listing, "Error tolerances reached maximum values. Exiting.");
        state.run_failed = 1;
        return;
      }
      continue;  // the same instant again, from where the integrator stopped
    }
    io::write_record(listing, "Error in ode-solver, iflag = " + layout::I(static_cast<std::int32_t>(s), 1));
    run_state().run_failed = 1;
    return;
  }
}

}  // namespace

void run_loop(run_objects& run) {
  auto& c = config();
  auto& sched = *run.schedule;
  const double tmax_abs = std::abs(c.TMAX);

  run.current_time = 0.0;
  update_kinematics(run, 0.0);
  write_spatial_output(run, 1);
  sample_time_series(run, 1);
  io::write_record(listing, "Starting integration in time...");
  run.t0 = io::cpu_time();
  sched.print_progress(0.0, tmax_abs, 0.0);

  std::int32_t k = 0;  // merged instant last completed (0-based; instant 0 is t = 0)
  try {
    step_through_instants(run, k);
  } catch (const stop_signalled& stop) {
    // Between two instants, or inside the work of instant k + 1, which then
    // leaves nothing in the files.
    stop_on_signal(stop.signal, sched.t_all[static_cast<std::size_t>(k)]);
  }
}

void write_end_report(std::int64_t evaluations, double cpu_seconds) {
  const auto& solver = config().SOLVER;
  if (solver == "HOSM" || solver == "SecondOrderODE")
    io::write_record(listing, layout::I(evaluations, 8) + " function evaluations");
  io::write_record(listing, "Time spent:" + layout::F(cpu_seconds, 8, 1) + " sec.");
}

void finish_run(run_objects& run) {
  const std::int64_t evaluations = run.model ? run.model->rhs_call_total() : 0;
  const double spent = io::cpu_time() - run.t0;
  write_end_report(evaluations, spent);
  release(run, spent);
  if (run_state().run_failed != 0) throw run_error(listing_free("Program exited with error."));
}

void release(run_objects& run, double spent) {
  auto& c = config();
  const std::int64_t evaluations = run.model ? run.model->rhs_call_total() : 0;

  // Hand-over to the result-file writer, whose operations store nothing in
  // this build; the calls keep the order of the results of a run.
  if (run.result_file) {
    auto& out = *run.result_file;
    const auto& ts = c.OUTPUT_TIMESERIES;
    if (any_equals(ts, "stat")) {
      out.write_series_1d(run.ts_variance, "variance", "surface_statistics");
      out.write_series_1d(run.ts_skewness, "skewness", "surface_statistics");
      out.write_series_1d(run.ts_kurtosis, "kurtosis", "surface_statistics");
      out.write_series_1d(run.ts_eta_max, "eta_max", "surface_statistics");
    }
    if (any_equals(ts, "invariants")) {
      out.write_series_1d(run.ts_mass, "mass", "invariants");
      out.write_series_1d(run.ts_energy, "energy", "invariants");
    }
    bool any_not_blank = false;
    for (const auto& entry : ts) any_not_blank = any_not_blank || !entry.is_blank();
    if (any_not_blank) out.write_series_1d(run.schedule->t_ts, "time", "point_timeseries");
    const auto npoints = c.point_count;
    if (run.ts_points_wanted) out.write_array_2d(run.ts_xy, 2, npoints, "xy", "point_timeseries");
    if (any_equals(ts, "eta")) {
      out.write_array_2d(run.ts_eta, c.TS_NOUT, npoints, "eta", "point_timeseries");
      if (any_equals(ts, "psi")) out.write_array_2d(run.ts_psi, c.TS_NOUT, npoints, "psi", "point_timeseries");
    }
    out.write_run_info(run.simulation, run.extended, spent, static_cast<std::int32_t>(evaluations));
    out.close();
  }
  run.result_file.reset();
  run.model.reset();
  run.kin.reset();  // refers to the model, but never uses it when released
  close_writers(run);
  run.ts_xy.clear();
  run.ts_eta.clear();
  run.ts_psi.clear();
}

void close_writers(run_objects& run) {
  if (run.swd) run.swd->close();
  run.swd.reset();
  if (run.swd_old) run.swd_old->close();
  run.swd_old.reset();
}
