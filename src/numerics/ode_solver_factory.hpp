#pragma once
// The integrator of a wave model, chosen by its name (input key ODESOLVER).
//
//   "ode113"      variable-order Adams-Bashforth-Moulton, error-controlled
//                 with the tolerances relerr and abserr
//   "rkf45"       Runge-Kutta-Fehlberg 4(5), error-controlled likewise
//   "rkf45_step"  fixed Fehlberg steps of about dt with the breaking filter
//                 and energy pumping on the simulation grid
//                 (ode_solver_rkf45step)
//
// Blanks after the name are ignored; another name makes no integrator, and
// the model reports the choice it cannot make.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "numerics/grid.hpp"
#include "numerics/ode_solver.hpp"
#include "numerics/ode_solver_rkf45step.hpp"

class fft_layer;

// What the fixed-step integrator needs besides the right-hand side.
struct rkf45_step_settings {
  rkf45_step_settings(double dt, const grid& simulation, fft_layer& fft, int breaking = 0,
                      const breaking_filter& filter = {}, std::function<double()> initial_energy = {})
      : dt(dt),
        simulation(simulation),
        fft(fft),
        breaking(breaking),
        filter(filter),
        initial_energy(std::move(initial_energy)) {}

  double dt;               // requested step size
  const grid& simulation;  // the grid of the state and of the filter
  fft_layer& fft;          // the run's transforms on that grid
  int breaking;            // breaking model; 1 and 2 filter every step
  breaking_filter filter;  // their parameters
  // The energy that pumping restores, asked for once, at construction, and
  // only when the breaking model filters.
  std::function<double()> initial_energy;
};

// The integrator named name for the neqn equations y' = f(t, y); nullptr
// when no integrator has that name.
std::unique_ptr<ode_solver> make_ode_solver(std::string_view name, std::int64_t neqn, ode_rhs f, double relerr,
                                            double abserr, const rkf45_step_settings& fixed_step);
