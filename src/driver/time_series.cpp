// Time-series sampling: the elevation and the surface potential at the
// chosen points, and the global quantities of the surface.

#include <cmath>

#include "driver/run_objects.hpp"
#include "state/config.hpp"

// Stores sample i of the run in the series arrays held by run, reading the model's current state.
// Values at points come either from a grid node or from evaluation at coordinates that may move
// with time; whole-surface quantities go to one entry per sample. Samples outside 1 to TS_NOUT
// leave the arrays untouched.
void sample_time_series(run_objects& run, std::int32_t i) {
  auto& c = config();
  const auto& list = c.OUTPUT_TIMESERIES;
  const bool want_eta = any_equals(list, "eta");
  const bool want_psi = any_equals(list, "psi");
  const auto nts = static_cast<std::int64_t>(c.TS_NOUT);
  // The schedule always takes sample 1 at t = 0; a sample beyond the series
  // (TS_NOUT 0 with series selected) is not stored.
  const bool in_series = i >= 1 && i <= nts;
  // Meaningful only when in_series holds: i = 0 would wrap to a huge index.
  const auto row = static_cast<std::size_t>(i - 1);
  auto& model = *run.model;

  std::vector<double> eta, psi;
  if (want_eta) eta = model.get_eta();
  if (want_psi) psi = model.get_psi();

  if (run.ts_points_wanted && c.point_count >= 1 && in_series) {
    const auto nx = static_cast<std::size_t>(run.simulation.nx);
    for (std::int32_t p = 0; p < c.point_count; ++p) {
      const auto pp = static_cast<std::size_t>(p);
      // Samples of one point are contiguous: with nts = 100, sample 3 of the second point goes to
      // 2 + 1 * 100 = 102.
      const std::size_t slot = row + pp * static_cast<std::size_t>(nts);
      // Node indices count from 1, x fastest; a value below 1 selects evaluation at the
      // coordinates.
      if (run.ts_ix[pp] >= 1) {
        const std::size_t node =
            static_cast<std::size_t>(run.ts_ix[pp] - 1) + nx * static_cast<std::size_t>(run.ts_iy[pp] - 1);
        if (want_eta) run.ts_eta[slot] = eta[node];
        if (want_psi) run.ts_psi[slot] = psi[node];
        continue;
      }
      double x = run.ts_xy[2 * pp];
      double y = run.ts_xy[2 * pp + 1];
      const double u1 = c.TIME_SERIES_SHIP_SPEED[0];
      const double u2 = c.TIME_SERIES_SHIP_SPEED[1];
      // The position is recomputed from the starting point each time, so no error builds up over
      // samples: x = 90, u1 = 5, time 4 and lx = 100 give 10.
      if (u1 != 0.0) x = std::fmod(x + run.current_time * u1, run.simulation.lx);
      if (c.NDIM == 2 && u2 != 0.0) y = std::fmod(y + run.current_time * u2, run.simulation.ly);
      if (want_eta) run.ts_eta[slot] = model.eta_at(x, y);
      if (want_psi) run.ts_psi[slot] = model.psi_at(x, y);
    }
  }
  if (in_series && any_equals(list, "invariants")) {
    run.ts_mass[row] = model.mean();
    run.ts_energy[row] = model.energy();
  }
  if (in_series && any_equals(list, "stat")) {
    run.ts_variance[row] = model.variance();
    run.ts_skewness[row] = model.skewness();
    run.ts_kurtosis[row] = model.kurtosis();
    run.ts_eta_max[row] = model.max_eta();
  }
}
