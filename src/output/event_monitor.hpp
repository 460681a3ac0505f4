#pragma once
// Event monitor: watches the surface elevation over a set of structures and
// logs an event whenever it exceeds a threshold, at most one event per lag
// time.
//
// Structures are square footprints |x - xc| < r, |y - yc| < r on the nodes of
// the simulation grid, listed in the structure file (one record "xc yc r"
// per structure, in free format); a blank name gives one structure covering
// every node. Where footprints overlap the later structure owns the node.
//
// At every spatial-output instant the monitor stores the state in a ring of
// the last ceiling(lag/dt_sf) states. From the lag time on it looks for
// nodes whose elevation exceeds the threshold (strictly). An exceedance
// triggers a new event when the monitor is armed and more than the lag has
// passed since the last event; the event takes as its snapshot the stored
// state nearest to one lag time earlier, disarms the monitor and prints its
// name (the event stem, "_event" and the number in at least five digits) on
// the console. The first instant without any exceedance re-arms the
// monitor. While an event is current, every exceedance records the first
// and last instant per structure. The log of an event (its name with
// ".log") is written when the next event triggers and, for the last event,
// at the end time, after that instant's exceedances have been recorded.
//
// Structure messages go to the console. A structure whose footprint reaches
// a first or last node of the grid stops the run (a run_error, its line on
// the console and on the listing file when there is one); one without nodes
// is only reported. A structure list that cannot be read, or a record that
// does not hold three finite numbers, ends the run with an I/O error report
// naming the file (exit status 2).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct grid;

// What the monitor watches for (input keys S_LOCATIONS, S_ETAC, S_TLAG,
// OUTFILE and TMAX).
struct event_monitor_settings {
  std::string structures;  // name of the structure list (trailing blanks ignored); blank: the whole grid
  double threshold = 0.0;  // elevation that an event exceeds
  double lag = 0.0;        // least time between events, and the snapshot's distance before one
  std::string event_stem;  // events are named <stem>_event<number> (trailing blanks ignored)
  double end_time = 0.0;   // the last instant of the run, which closes the current event
};

// Module state of the monitor; arrays (nx, ny) are x fastest.
struct event_monitor_state {
  std::int32_t structure_count = 0;
  std::vector<double> s_x, s_y, s_r;  // centre and half-size of each listed structure
  std::vector<double> s_mask;         // 1 at nodes covered by a structure, else 0
  std::vector<std::int32_t> s_id;     // structure number (1-based) owning the node, 0 for none
  std::int64_t ring_length = 0;       // slots of the ring
  std::int64_t ring_pos = 0;          // slot (1-based) written last; 0 before the first store
  // Stored states, one entry per slot used so far (slot k at index k - 1).
  std::vector<double> ring_t;
  std::vector<std::vector<double>> ring_eta, ring_psi;
  std::vector<double> t_first, t_last;  // per structure during the current event; 0 means none
  std::int32_t event_count = 0;
  bool event_armed = true;
  double last_event_time = 0.0;
  double snapshot_time = 0.0;
  std::string event_name;  // name of the latest event (without ".log")
  std::size_t nx = 0, ny = 0;
  event_monitor_settings settings;
  bool ready = false;      // set up by event_monitor_init
};

// Builds the structure list, the mask and owner grids and the ring for the
// simulation grid g and the spatial-output interval dt_sf; resets the event
// state and keeps the settings for the updates.
void event_monitor_init(const grid& g, double dt_sf, const event_monitor_settings& settings);

// The state at instant t: elevation and surface potential on the grid
// (nx ny values each).
void event_monitor_update(double t, std::span<const double> eta, std::span<const double> psi);

// Read-only view of the module state.
const event_monitor_state& event_monitor();
