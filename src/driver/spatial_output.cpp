// One time step of the spectral wave-data file: the half spectra of the
// elevation and its time derivative from the model, and of the potential at
// the still-water level and its time derivative from the kinematics.

#include "driver/run_objects.hpp"
#include "frame/io.hpp"
#include "state/config.hpp"
#include "state/run_error.hpp"

void write_spatial_output(run_objects& run, std::int32_t /*step*/) {
  auto& c = config();
  if (any_equals(c.OUTPUT, "swd_old") && run.swd_old) {
    // The older layout always holds all four arrays, the potential pair first.
    const auto& p = run.kin->get_psih(0.0);
    const auto& pt = run.kin->get_psih_t(0.0);
    const auto e = run.model->get_etah();
    const auto et = run.model->get_etah_t();
    run.swd_old->update(p, pt, e, et);
  }
  if (!any_equals(c.OUTPUT, "swd") || !run.swd) return;
  switch (c.SWD_FMT) {
    case 1: {
      const auto e = run.model->get_etah();
      const auto et = run.model->get_etah_t();
      const auto& p = run.kin->get_psih(0.0);
      const auto& pt = run.kin->get_psih_t(0.0);
      run.swd->add_step_spectrum(e, et, p, pt);
      break;
    }
    case 3: {
      const auto e = run.model->get_etah();
      const auto et = run.model->get_etah_t();
      run.swd->add_step_spectrum(e, et);
      break;
    }
    case 2:
      throw run_error(
          listing_free("For using swd_fmt = 2, get_psih and get_psih_t must be implemented in kinematics class."));
    default:
      break;  // no step for other layout codes; the writer's close reports the shortfall
  }
}
