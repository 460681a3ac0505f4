#include "output/event_monitor.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/fixed_text.hpp"
#include "frame/io.hpp"
#include "frame/layout.hpp"
#include "numerics/grid.hpp"
#include "state/run_error.hpp"

namespace {

event_monitor_state& state() {
  static event_monitor_state s;
  return s;
}

struct structure {
  double x, y, r;
};

// One number of a structure record in free format: an optional sign, digits
// with an optional decimal point, and an optional exponent with E or D.
bool parse_number(std::string_view token, double& v) {
  std::string s(token);
  for (char& c : s) {
    if (c == 'd' || c == 'D') c = 'e';
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (!allowed) return false;
  }
  if (s.empty()) return false;
  char* end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(x)) return false;
  v = x;
  return true;
}

// The first three values of a record: values are separated by blanks, tabs
// or one comma with blanks around it; what follows the third is not read.
// False when the record holds fewer than three values, an empty value
// between two commas, or a value that is not a finite number.
bool parse_record(std::string_view line, structure& s) {
  double values[3];
  std::size_t pos = 0;
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  for (double& v : values) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == ',') return false;  // empty value
    const std::size_t start = pos;
    while (pos < line.size() && !is_blank(line[pos]) && line[pos] != ',') ++pos;
    if (!parse_number(line.substr(start, pos - start), v)) return false;
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == ',') ++pos;
  }
  s = {values[0], values[1], values[2]};
  return true;
}

// Every record of the structure list, in order.
std::vector<structure> read_structure_list(const std::string& name) {
  const int unit = io::new_unit();
  io::open_or_fail(unit, name, {.status = io::file_status::old_file, .read_only = true, .regular_only = true});
  // A failed read closes the list before it ends the run.
  const auto refuse = [&](const std::string& reason) {
    io::close(unit);
    throw run_error::io_failure("read", name, reason);
  };
  std::vector<structure> list;
  std::string line;
  for (;;) {
    const int status = io::read_line(unit, line);
    if (status < 0) break;
    if (status > 0) refuse(io::last_error_reason());
    structure s{};
    if (!parse_record(line, s))
      refuse("record " + std::to_string(list.size() + 1) +
             " does not hold three numbers (centre x, centre y, half-size)");
    list.push_back(s);
  }
  io::close(unit);
  return list;
}

// "Error: Structure number", the number in two columns, and the reason.
std::string structure_message(std::int32_t j, std::string_view reason) {
  return "Error: Structure number" + layout::I(j, 2) + std::string(reason);
}

// Places structure j (1-based) on the nodes x, y.
void place_structure(event_monitor_state& s, std::int32_t j, const structure& st, const std::vector<double>& x,
                     const std::vector<double>& y) {
  std::vector<double> dx2(x.size()), dy2(y.size());
  for (std::size_t k = 0; k < x.size(); ++k) dx2[k] = (x[k] - st.x) * (x[k] - st.x) - st.r * st.r;
  for (std::size_t l = 0; l < y.size(); ++l) dy2[l] = (y[l] - st.y) * (y[l] - st.y) - st.r * st.r;

  if (dx2.front() < 0.0 || dx2.back() < 0.0 || dy2.front() < 0.0 || dy2.back() < 0.0) {
    // The console line as the monitor's other messages; the listing file
    // gets it too, so the reason for the stop stands where the run's other
    // errors do.
    const std::string line = structure_message(j, " is partly outside the computational domain.");
    std::vector<message_line> lines{console_record(line)};
    if (io::file_name(io::output_unit) != "") lines.push_back(listing_record(line));
    throw run_error(std::move(lines));
  }
  bool any_x = false, any_y = false;
  for (double d : dx2) any_x = any_x || d < 0.0;
  for (double d : dy2) any_y = any_y || d < 0.0;
  if (!any_x || !any_y) {
    io::write_console(structure_message(
        j, " contains no grid points (structure is too small or completely outside the computational domain)."));
    return;
  }
  for (std::size_t l = 0; l < y.size(); ++l) {
    if (dy2[l] >= 0.0) continue;
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (dx2[k] >= 0.0) continue;
      s.s_id[l * s.nx + k] = j;
      s.s_mask[l * s.nx + k] = 1.0;
    }
  }
}

// ceiling(lag/dt_sf) slots; one slot when that is not a positive count
// (a lag or interval of 0 or below), so the ring always holds the latest
// state. Slots are taken as they are first used.
std::int64_t ring_slots(double tlag, double dt_sf) {
  if (!(dt_sf > 0.0)) return 1;
  const double q = std::ceil(tlag / dt_sf);
  if (!(q >= 1.0)) return 1;
  if (q >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(q);
}

void store_state(event_monitor_state& s, double t, std::span<const double> eta, std::span<const double> psi) {
  s.ring_pos = s.ring_pos < s.ring_length ? s.ring_pos + 1 : 1;
  const auto slot = static_cast<std::size_t>(s.ring_pos - 1);
  if (slot == s.ring_t.size()) {
    s.ring_t.push_back(t);
    s.ring_eta.emplace_back(eta.begin(), eta.end());
    s.ring_psi.emplace_back(psi.begin(), psi.end());
  } else {
    s.ring_t[slot] = t;
    s.ring_eta[slot].assign(eta.begin(), eta.end());
    s.ring_psi[slot].assign(psi.begin(), psi.end());
  }
}

void write_log(const event_monitor_state& s) {
  const std::string name = s.event_name + ".log";
  const int unit = io::new_unit();
  io::open_or_fail(unit, name, {.status = io::file_status::replace});
  io::write_record(unit, "Snapshot " + s.event_name);
  io::write_record(unit, "Event triggered at t = " + layout::F(s.last_event_time, 9, 2));
  io::write_record(unit, "Snapshot written at t = " + layout::F(s.snapshot_time, 9, 2));
  io::write_record(unit, layout::A("structure", 9) + layout::A("tmin", 9) + layout::A("tmax", 9));
  for (std::size_t j = 0; j < s.t_first.size(); ++j) {
    const std::string number = layout::I(static_cast<long long>(j + 1), 9);
    if (s.t_first[j] != 0.0)
      io::write_record(unit, number + layout::F(s.t_first[j], 9, 2) + layout::F(s.t_last[j], 9, 2));
    else
      io::write_record(unit, number + "    -    " + "    -    ");
  }
  io::flush(unit);  // a failed write ends the run here, naming the file
  if (io::close(unit) != 0) throw run_error::io_failure("close", name, io::last_error_reason());
}

// The stored instant nearest to target (the lowest slot on ties); the
// current instant when the ring holds none yet.
double nearest_stored_instant(const event_monitor_state& s, double target, double t) {
  double best = t;
  double best_distance = std::numeric_limits<double>::infinity();
  for (double stored : s.ring_t) {
    const double d = std::abs(target - stored);
    if (d < best_distance) {
      best_distance = d;
      best = stored;
    }
  }
  return best;
}

}  // namespace

const event_monitor_state& event_monitor() { return state(); }

void event_monitor_init(const grid& g, double dt_sf, const event_monitor_settings& settings) {
  event_monitor_state& s = state();
  s = event_monitor_state{};
  s.settings = settings;
  s.nx = static_cast<std::size_t>(g.nx);
  s.ny = static_cast<std::size_t>(g.ny);
  const std::size_t n = s.nx * s.ny;

  const std::string list_name(text::trim_blanks(settings.structures));
  if (list_name.empty()) {
    s.structure_count = 1;
    s.s_mask.assign(n, 1.0);
    s.s_id.assign(n, 1);
  } else {
    const std::vector<structure> list = read_structure_list(list_name);
    s.structure_count = static_cast<std::int32_t>(list.size());
    for (const auto& st : list) {
      s.s_x.push_back(st.x);
      s.s_y.push_back(st.y);
      s.s_r.push_back(st.r);
    }
    s.s_mask.assign(n, 0.0);
    s.s_id.assign(n, 0);
    const std::vector<double> x = g.get_x_vector();
    const std::vector<double> y = g.get_y_vector();
    for (std::size_t j = 0; j < list.size(); ++j) place_structure(s, static_cast<std::int32_t>(j + 1), list[j], x, y);
  }

  s.ring_length = ring_slots(settings.lag, dt_sf);
  s.t_first.assign(static_cast<std::size_t>(s.structure_count), 0.0);
  s.t_last.assign(static_cast<std::size_t>(s.structure_count), 0.0);
  s.ready = true;
}

void event_monitor_update(double t, std::span<const double> eta, std::span<const double> psi) {
  event_monitor_state& s = state();
  const event_monitor_settings& c = s.settings;
  if (!s.ready) throw std::logic_error("event_monitor_update: the monitor is not set up");
  if (eta.size() != s.nx * s.ny || psi.size() != s.nx * s.ny)
    throw std::invalid_argument("event_monitor_update: fields of the wrong size");

  // No event is detected before the lag time.
  if (t < c.lag) {
    store_state(s, t, eta, psi);
    return;
  }

  // Nodes covered by a structure where the elevation exceeds the threshold.
  bool exceeded = false;
  for (std::size_t p = 0; p < eta.size() && !exceeded; ++p)
    exceeded = s.s_id[p] > 0 && s.s_mask[p] * eta[p] > c.threshold;

  if (!exceeded) {
    s.event_armed = true;
  } else {
    if (t - s.last_event_time > c.lag && s.event_armed) {
      if (s.event_count > 0) write_log(s);
      s.snapshot_time = nearest_stored_instant(s, t - c.lag, t);
      s.last_event_time = t;
      ++s.event_count;
      s.event_armed = false;
      std::fill(s.t_first.begin(), s.t_first.end(), 0.0);
      std::fill(s.t_last.begin(), s.t_last.end(), 0.0);
      s.event_name = std::string(text::trim_blanks(c.event_stem)) + "_event" + layout::I(s.event_count, 0, 5);
      io::write_console(s.event_name);
    }
    for (std::size_t p = 0; p < eta.size(); ++p) {
      const std::int32_t id = s.s_id[p];
      if (id <= 0 || !(s.s_mask[p] * eta[p] > c.threshold)) continue;
      const auto j = static_cast<std::size_t>(id - 1);
      if (s.t_first[j] == 0.0) s.t_first[j] = t;
      s.t_last[j] = t;
    }
  }

  // The last instant of the run closes the current event.
  if (s.event_count > 0 && t == c.end_time) write_log(s);

  store_state(s, t, eta, psi);
}
