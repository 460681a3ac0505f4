#pragma once
// Energy of a wave state on the grid: kinetic plus potential energy per unit
// area divided by the water density,
//   E = 0.5 (sum over the points of psi eta_t + g eta^2) / (nx ny),
// where psi eta_t stands for the kinetic energy by the kinematic condition.
// eta, psi and eta_t are fields of the same size; an empty grid gives NaN.

#include <span>

double wave_energy(std::span<const double> eta, std::span<const double> psi, std::span<const double> eta_t,
                   double g);
