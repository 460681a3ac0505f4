/*
 * Picks the integrator by its exact name after trimming and hands ownership to the caller; an
 * unknown name yields nullptr, which the caller must test for. The fixed-step variant ignores
 * neqn, relerr and abserr and takes its settings from fixed_step.
 */
#include "numerics/ode_solver_factory.hpp"

#include <optional>
#include <utility>

#include "frame/fixed_text.hpp"
#include "numerics/ode_solver_ode113.hpp"
#include "numerics/ode_solver_rkf45.hpp"

std::unique_ptr<ode_solver> make_ode_solver(std::string_view name, std::int64_t neqn, ode_rhs f, double relerr,
                                            double abserr, const rkf45_step_settings& fixed_step) {
  const std::string_view trimmed = text::trim_blanks(name);
  if (trimmed == "ode113") return std::make_unique<ode_solver_ode113>(neqn, std::move(f), relerr, abserr);
  if (trimmed == "rkf45") return std::make_unique<ode_solver_rkf45>(neqn, std::move(f), relerr, abserr);
  if (trimmed == "rkf45_step") {
    const bool filters = fixed_step.breaking == 1 || fixed_step.breaking == 2;
    std::optional<double> e0;
    // The energy is computed only when a filter is active; otherwise e0 stays empty.
    if (filters && fixed_step.initial_energy) e0 = fixed_step.initial_energy();
    return std::make_unique<ode_solver_rkf45step>(std::move(f), fixed_step.dt, fixed_step.simulation,
                                                  fixed_step.fft, fixed_step.breaking, fixed_step.filter, e0);
  }
  return nullptr;
}
