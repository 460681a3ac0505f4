#pragma once
// Configuration state of a run: the 82 keys of the input group HOSM in the
// group's order, with their defaults, plus four derived items.
//
// One process-wide record, filled by readConfig from the input file, then
// completed and partly rewritten by the validation; every later reader sees
// the rewritten values. Members carry the key names in upper case; arrays are
// indexed from 0 (element i of the key is member[i - 1]).
//
// Several real defaults are single-precision constants widened to double;
// the exact double values are the ones used.

#include <array>
#include <cstdint>
#include <string>

#include "frame/fixed_text.hpp"
#include "state/option_list.hpp"

struct config_state {
  fixed_text<16> SOLVER{"HOSM"};
  fixed_text<10> ODESOLVER{"ode113"};
  std::int32_t NDIM = 1;
  std::int32_t NX = 1024;
  std::int32_t NY = 1;
  std::int32_t M = 3;
  std::int32_t FX = -1;
  std::int32_t FY = -1;
  std::int32_t SF_NOUT = 0;
  std::int32_t TS_NOUT = 0;
  double KXMAX = -8.0;
  double KYMAX = -8.0;
  option_list OUTPUT = unset_options();
  option_list OUTPUT_TIMESERIES = unset_options();
  double TMAX = 1200.0;
  double RELT = 0.0010000000474974513;
  double ABST = 9.9999998245167e-15;
  double G = 9.8100004196167;
  double H = -1.0;
  double TA = 0.0;
  std::int32_t NA = 4;
  bool INIT_SECONDORDER = false;
  bool ENERGY_PUMPING = false;
  bool RAND_AMP = true;
  std::int32_t ITYPE = 1;
  double GAMMAJ = 3.299999952316284;
  double HS = 5.5;
  double KPJ = -1.0;
  std::int32_t NJ = 4;
  fixed_text<200> INITFILE{"init.dat"};
  double AC = 0.10000000149011612;
  double KCX = 1.0;
  double KCY = 1.0;
  std::int32_t STOKES_ORDER = 5;
  std::int32_t RAND_SEED = 1;
  fixed_text<200> OUTFILE{"output"};
  double LSCALE = 1.0;
  double TZ = -1.0;
  double TP = -1.0;
  double XDOM = -1.0;
  double YDOM = -1.0;
  double FC = 0.8999999761581421;
  double DT = 0.10000000149011612;
  std::int32_t SWD_FMT = 1;
  std::int32_t BREAKING = 0;
  double BETA_1 = 8.0;
  double BETA_2 = 30.0;
  std::int32_t H2_NSTEP = 20;
  double GAMMA1 = 3.299999952316284;
  double GAMMA2 = 3.299999952316284;
  double KP1 = -1.0;
  double KP2 = -1.0;
  double THP1 = -22.5;
  double THP2 = 22.5;
  double HS1 = 2.0;
  double HS2 = 2.0;
  std::int32_t N1 = 4;
  std::int32_t N2 = 4;
  double TZ1 = -1.0;
  double TZ2 = -1.0;
  double TP1 = -1.0;
  double TP2 = -1.0;
  bool TMA = false;
  std::int32_t INIT_FMT = 10;
  double S_ETAC = 0.0;
  double S_TLAG = 0.0;
  fixed_text<20> S_LOCATIONS{};
  double INFLUX_POS = -1.0;
  fixed_text<200> INFLUX_FILE{"influx.dat"};
  double DAMPING_LENGTH = -1.0;
  double NLADJUST_LENGTH = -1.0;
  fixed_text<200> BATHYMETRY_FILE{"bathymetry.dat"};
  std::int32_t VARDEPTH = 0;
  std::int32_t MB = 1;
  double ALPHA_DEPTH = 0.5;
  double UCRATIO = 0.75;
  double BR_THRESH_BR4 = 0.20000000298023224;
  double ALPHA_BR5 = 0.019999999552965164;
  std::array<double, 256> TIME_SERIES_LOCATIONS_X = filled_256(-666.0);
  std::array<double, 256> TIME_SERIES_LOCATIONS_Y = filled_256(-666.0);
  bool TIME_SERIES_LOCATIONS_EXACT = true;
  std::array<double, 2> TIME_SERIES_SHIP_SPEED{0.0, 0.0};

  // Derived items.
  std::string cnml;             // the completed group as namelist text (at most 400000 characters)
  std::int32_t point_count = 0;  // number of time-series points
  fixed_text<19> run_date{};    // YYYY-MM-DD HH:MM:SS
  bool negative_tmax = false;   // TMAX < 0: the run goes backwards in time

  static constexpr std::size_t cnml_capacity = 400000;

 private:
  static option_list unset_options() {
    option_list list;
    list.fill(fixed_text<10>::filled('\0'));
    return list;
  }
  static std::array<double, 256> filled_256(double v) {
    std::array<double, 256> a;
    a.fill(v);
    return a;
  }
};

// The process-wide configuration.
config_state& config();
// Restores every key and derived item to its default (tests and repeated runs).
void reset_config();
