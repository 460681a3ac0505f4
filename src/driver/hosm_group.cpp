/*
 * Ties the keys of the input group to the members of the configuration in one table, and passes
 * that table to the namelist code for reading, formatting and writing. Both directions share the
 * table, so an echo names the same keys that a later read accepts. The two readers and the two
 * writers work on the process-wide configuration, and each builds its own table for the call.
 */
#include "driver/hosm_group.hpp"

// The items are bound to the members of c, so c has to outlive the returned vector. Reading
// through them changes c itself: the trial reads that search for a bad line also go into the live
// configuration, which is then not used for a run, because that search ends in a run_error.
std::vector<namelist::item> hosm_items(config_state& c) {
  using namelist::entry;
  // A new key needs its entry here, or it is neither read nor echoed. The position of an entry
  // sets its place in the group. Key text and member are paired by hand, and swapping two members
  // of the same type would still compile.
  return {
      entry("SOLVER", c.SOLVER),
      entry("ODESOLVER", c.ODESOLVER),
      entry("NDIM", c.NDIM),
      entry("NX", c.NX),
      entry("NY", c.NY),
      entry("M", c.M),
      entry("FX", c.FX),
      entry("FY", c.FY),
      entry("SF_NOUT", c.SF_NOUT),
      entry("TS_NOUT", c.TS_NOUT),
      entry("KXMAX", c.KXMAX),
      entry("KYMAX", c.KYMAX),
      entry("OUTPUT", c.OUTPUT),
      entry("OUTPUT_TIMESERIES", c.OUTPUT_TIMESERIES),
      entry("TMAX", c.TMAX),
      entry("RELT", c.RELT),
      entry("ABST", c.ABST),
      entry("G", c.G),
      entry("H", c.H),
      entry("TA", c.TA),
      entry("NA", c.NA),
      entry("INIT_SECONDORDER", c.INIT_SECONDORDER),
      entry("ENERGY_PUMPING", c.ENERGY_PUMPING),
      entry("RAND_AMP", c.RAND_AMP),
      entry("ITYPE", c.ITYPE),
      entry("GAMMAJ", c.GAMMAJ),
      entry("HS", c.HS),
      entry("KPJ", c.KPJ),
      entry("NJ", c.NJ),
      entry("INITFILE", c.INITFILE),
      entry("AC", c.AC),
      entry("KCX", c.KCX),
      entry("KCY", c.KCY),
      entry("STOKES_ORDER", c.STOKES_ORDER),
      entry("RAND_SEED", c.RAND_SEED),
      entry("OUTFILE", c.OUTFILE),
      entry("LSCALE", c.LSCALE),
      entry("TZ", c.TZ),
      entry("TP", c.TP),
      entry("XDOM", c.XDOM),
      entry("YDOM", c.YDOM),
      entry("FC", c.FC),
      entry("DT", c.DT),
      entry("SWD_FMT", c.SWD_FMT),
      entry("BREAKING", c.BREAKING),
      entry("BETA_1", c.BETA_1),
      entry("BETA_2", c.BETA_2),
      entry("H2_NSTEP", c.H2_NSTEP),
      entry("GAMMA1", c.GAMMA1),
      entry("GAMMA2", c.GAMMA2),
      entry("KP1", c.KP1),
      entry("KP2", c.KP2),
      entry("THP1", c.THP1),
      entry("THP2", c.THP2),
      entry("HS1", c.HS1),
      entry("HS2", c.HS2),
      entry("N1", c.N1),
      entry("N2", c.N2),
      entry("TZ1", c.TZ1),
      entry("TZ2", c.TZ2),
      entry("TP1", c.TP1),
      entry("TP2", c.TP2),
      entry("TMA", c.TMA),
      entry("INIT_FMT", c.INIT_FMT),
      entry("S_ETAC", c.S_ETAC),
      entry("S_TLAG", c.S_TLAG),
      entry("S_LOCATIONS", c.S_LOCATIONS),
      entry("INFLUX_POS", c.INFLUX_POS),
      entry("INFLUX_FILE", c.INFLUX_FILE),
      entry("DAMPING_LENGTH", c.DAMPING_LENGTH),
      entry("NLADJUST_LENGTH", c.NLADJUST_LENGTH),
      entry("BATHYMETRY_FILE", c.BATHYMETRY_FILE),
      entry("VARDEPTH", c.VARDEPTH),
      entry("MB", c.MB),
      entry("ALPHA_DEPTH", c.ALPHA_DEPTH),
      entry("UCRATIO", c.UCRATIO),
      entry("BR_THRESH_BR4", c.BR_THRESH_BR4),
      entry("ALPHA_BR5", c.ALPHA_BR5),
      entry("TIME_SERIES_LOCATIONS_X", c.TIME_SERIES_LOCATIONS_X),
      entry("TIME_SERIES_LOCATIONS_Y", c.TIME_SERIES_LOCATIONS_Y),
      entry("TIME_SERIES_LOCATIONS_EXACT", c.TIME_SERIES_LOCATIONS_EXACT),
      entry("TIME_SERIES_SHIP_SPEED", c.TIME_SERIES_SHIP_SPEED),
  };
}

// Reports failure through the result instead of throwing on a bad group: the caller tells an
// input_error, which ends as an I/O failure, from other faults, which start the search for the
// offending line.
namelist::read_result read_hosm(int unit) {
  const auto items = hosm_items(config());
  return namelist::read_group(unit, hosm_group_name, items);
}

namelist::read_result read_hosm_text(std::string_view text) {
  const auto items = hosm_items(config());
  return namelist::read_group_text(text, hosm_group_name, items);
}

// The caller picks the delimiter for texts: the copy kept in cnml uses quotation marks, the echo
// file apostrophes.
std::string format_hosm(namelist::delimiter delim) {
  const auto items = hosm_items(config());
  return namelist::format_group(hosm_group_name, items, delim);
}

void write_hosm(int unit, namelist::delimiter delim) {
  const auto items = hosm_items(config());
  namelist::write_group(unit, hosm_group_name, items, delim);
}
