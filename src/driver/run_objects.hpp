#pragma once
// The objects of one run and the steps that work on them, after the input
// has been read and validated:
// the set-up of every object in a fixed order, the time loop over the
// output instants, and the end report with the closing of the writers.
//
//  - run_setup first refuses a wave-data file that would replace the input
//    file, then builds the grids, the numerical services, the schedule, the
//    series arrays, the initial condition (released again once the model and
//    the kinematics exist), the wave model, the kinematics, the time-series
//    points and, last, the writers, so a failure earlier leaves no file;
//  - run_loop writes the output at t = 0 and steps the model through the
//    merged instants, retrying a step after raised tolerances; a stop
//    signal ends it between two instants, or inside a step before its
//    next right-hand-side evaluation, as a failed loop;
//  - finish_run writes the end report, then release hands the series to the
//    result-file writer, releases the model and the kinematics and closes
//    the wave-data file; a failed loop then raises the error stop.
//
// A run that ends in an error stop instead closes its wave-data files at
// its end, after the fatal message (end_on_error, driver/run.hpp).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kinematics/kinematics.hpp"
#include "models/wave_model.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"
#include "output/file_output.hpp"
#include "output/swd_writer.hpp"
#include "output/time_save.hpp"
#include "output/write_swd.hpp"

struct run_objects {
  std::string input_file;  // the input file's name; empty for a run set up without one
  grid simulation;
  grid extended;
  // The run's one FFT layer, which the initial condition, the models and the
  // kinematics transform on. Declared before every object that holds it, so
  // it is destroyed after them.
  std::unique_ptr<fft_layer> layer;
  std::unique_ptr<time_save> schedule;
  std::unique_ptr<wave_model> model;
  std::unique_ptr<wave_model_linear> companion;  // linear companion of the second-order solvers
  std::unique_ptr<kinematics> kin;
  std::unique_ptr<file_output> result_file;
  std::unique_ptr<swd_writer> swd;
  std::unique_ptr<write_swd> swd_old;  // the older layout

  bool ts_points_wanted = false;
  std::vector<double> ts_xy;            // (2, n): x then y of each point
  std::vector<std::int32_t> ts_ix;      // grid-node indices (1-based); 0: exact location
  std::vector<std::int32_t> ts_iy;
  std::vector<double> ts_eta, ts_psi;   // (TS_NOUT, n), sample index fastest
  std::vector<double> ts_mass, ts_energy;
  std::vector<double> ts_variance, ts_skewness, ts_kurtosis, ts_eta_max;

  double current_time = 0.0;
  double t0 = 0.0;  // CPU time at the start of the integration
};

class initial_condition;

// The whole set-up, in order: the check that no wave-data file replaces the
// input file, set_up_numerics, the initial condition chosen by ITYPE,
// build_model from it, set_up_series, open_writers; a stop signal between
// two of them ends the run.
void run_setup(run_objects& run);
// Grids, random numbers, FFT layer, schedule and global series.
void set_up_numerics(run_objects& run);
// Wave model and kinematics chosen by SOLVER, started from ic (none for the
// Stokes solver, which is its own initial condition).
void build_model(run_objects& run, initial_condition* ic);
// Time-series points and point series.
void set_up_series(run_objects& run);
// Result-file writer and wave-data writer with its header.
void open_writers(run_objects& run);
void run_loop(run_objects& run);
// The end of the run after the loop: the end report, release with its CPU
// seconds and, when the loop failed, the error stop with "Program exited
// with error." (a run_error, raised after the wave-data file has closed
// with the steps written so far). Returns only after a loop that did not
// fail.
void finish_run(run_objects& run);
// Hands the series and the run information (with the CPU seconds of the end
// report) to the result-file writer, releases the writer, the model and the
// kinematics, closes the wave-data file and releases the series.
void release(run_objects& run, double cpu_seconds);
// Closes the wave-data files that are open, the current layout first, each
// writer with its warning of a short step count, and releases the writers.
void close_writers(run_objects& run);

// Brings the kinematics (and the linear companion) to time t.
void update_kinematics(run_objects& run, double t);
// Appends one time step to the wave-data file.
void write_spatial_output(run_objects& run, std::int32_t step);
// Takes sample number i (1-based) of the time series.
void sample_time_series(run_objects& run, std::int32_t i);
