// The run loop and its end: retries after raised tolerances, integrator
// failures, the end of a failed run, what each kind of output instant
// produces, backward runs; and the time-series sampling at its points.
//
// Most paths are driven in-process by a scripted model: a linear sea whose
// step reports the statuses of a script, so that raises and failures of an
// integrator come when the test wants them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/run.hpp"
#include "driver/run_objects.hpp"
#include "frame/frame.hpp"
#include "frame/frame_keys.hpp"
#include "frame/io.hpp"
#include "initial/initial_condition.hpp"
#include "kinematics/kinematics_linear.hpp"
#include "models/wave_model_linear.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "output/old_swd_file_reader.hpp"
#include "output/swd_file_reader.hpp"
#include "state/config.hpp"
#include "state/run_state.hpp"
#include "testing/run_error_checks.hpp"
#include "testing/work_dir.hpp"

namespace {

using testing_support::read_file;
constexpr double pi = std::numbers::pi;

// The sea of every test: one free wave eta = A cos(kx x + ky y - omega t + phase)
// on 32 points over 100 m (and 16 over 80 m in two dimensions), deep water.
constexpr double lx = 100.0, ly = 80.0;
constexpr int nx = 32, ny2 = 16;
constexpr int mode_x = 2, mode_y = 1;
constexpr double amplitude = 0.5, phase = 0.3;

void configure_sea(int ndim) {
  auto& c = config();
  c.SOLVER = "Linear";
  c.M = 1;
  c.NDIM = ndim;
  c.NX = nx;
  c.NY = ndim == 2 ? ny2 : 1;
  c.KXMAX = nx * pi / lx;
  c.KYMAX = ndim == 2 ? ny2 * pi / ly : 0.0;
  c.FX = 1;
  c.FY = 1;
  c.H = -1.0;
  c.SWD_FMT = 1;
  c.OUTPUT.fill(fixed_text<10>("swd"));
  c.OUTFILE = "sea";
  c.cnml = "&HOSM /";
}

struct wave {
  double kx, ky, omega;
  double eta(double x, double y, double t) const { return amplitude * std::cos(kx * x + ky * y - omega * t + phase); }
  // The linear surface potential of that wave: (g A / omega) sin(...).
  double psi(double x, double y, double t) const {
    return config().G * amplitude / omega * std::sin(kx * x + ky * y - omega * t + phase);
  }
};

wave the_wave(int ndim) {
  const double kx = mode_x * 2 * pi / lx, ky = ndim == 2 ? mode_y * 2 * pi / ly : 0.0;
  return {kx, ky, std::sqrt(config().G * std::hypot(kx, ky))};
}

// Canonical amplitudes of the wave on the full plane.
std::vector<complex> wave_amplitudes(const grid& sim) {
  const wave w = the_wave(sim.ndim);
  std::vector<complex> b(static_cast<std::size_t>(sim.nx * sim.ny));
  const std::size_t bin = mode_x + (sim.ndim == 2 ? static_cast<std::size_t>(sim.nx) * mode_y : 0);
  b[bin] = std::polar(amplitude / (2 * std::sqrt(w.omega / (2 * config().G))), phase);
  return b;
}

class one_wave final : public initial_condition {
 public:
  explicit one_wave(std::vector<complex> b) : b_(std::move(b)) {}
  std::vector<double> get_spectrum() const override { return std::vector<double>(b_.size(), 0.0); }
  std::vector<complex> get_amplitudes() const override { return b_; }
  void get_fields(std::vector<double>&, std::vector<double>&) const override {}

 private:
  std::vector<complex> b_;
};

// One answer of the integrator: status 2 reaches the target; 3 raises the
// tolerances to the given values and stops halfway; anything else fails
// where the model stands.
struct outcome {
  std::int32_t status;
  double relerr = 1e-6;
  double abserr = 1e-8;
  bool misuse_transform = false;  // the step raises the error of a transform of the wrong size
};

class scripted_model final : public wave_model {
 public:
  scripted_model(const grid& sim, const grid& ext, fft_layer& layer, std::vector<outcome> script)
      : layer_(layer), inner_(sim, ext, wave_amplitudes(sim), layer), script_(std::move(script)) {
    init_base(sim, ext);
    set_state(0.0, step_outcome::done, fields::none);
  }
  void step(double target) override {
    targets.push_back(target);
    const outcome o = next_ < script_.size() ? script_[next_++] : outcome{2};
    record_integration(10, o.relerr, o.abserr);
    if (o.misuse_transform) layer_.forward(std::vector<double>(3));
    double reached = t();
    if (o.status == 2) {
      inner_.step(target);
      reached = target;
    } else if (o.status == 3) {
      reached += 0.5 * (target - reached);
      inner_.step(reached);
    }
    set_state(reached, integrator_outcome(o.status), fields::none);
  }
  std::vector<double> get_eta() const override { return note("get_eta"), inner_.get_eta(); }
  std::vector<double> get_psi() const override { return note("get_psi"), inner_.get_psi(); }
  std::vector<double> get_eta_t() const override { return note("get_eta_t"), inner_.get_eta_t(); }
  std::vector<double> get_psi_t() const override { return note("get_psi_t"), inner_.get_psi_t(); }
  std::vector<complex> get_etah() const override { return note("get_etah"), inner_.get_etah(); }
  std::vector<complex> get_psih() const override { return note("get_psih"), inner_.get_psih(); }
  std::vector<complex> get_etah_t() const override { return note("get_etah_t"), inner_.get_etah_t(); }
  std::vector<complex> get_psih_t() const override { return note("get_psih_t"), inner_.get_psih_t(); }

  std::vector<double> targets;  // every step's target, retries included
  // When set, each field request writes "name t tk" on the listing, tk the
  // time of the kinematics' last update.
  const kinematics* traced = nullptr;

 private:
  void note(const char* what) const {
    if (traced)
      io::write_record(io::output_unit, std::string(what) + " " + std::to_string(std::lround(t())) + " " +
                                            std::to_string(std::lround(traced->t())));
  }
  fft_layer& layer_;
  wave_model_linear inner_;
  std::vector<outcome> script_;
  std::size_t next_ = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_progress_line(const std::string& line) { return line.size() > 6 && line.compare(3, 3, "% [") == 0; }

// The listing from "Starting integration in time..." on, progress lines left
// out; with until_close, only up to the close of the wave-data file.
std::vector<std::string> loop_lines(const std::string& listing, bool until_close = true) {
  std::vector<std::string> out;
  bool started = false;
  for (const auto& line : lines_of(listing)) {
    if (until_close && line.rfind(" WARNING: from swd_write", 0) == 0) break;
    started = started || line == "Starting integration in time...";
    if (started && !is_progress_line(line)) out.push_back(line);
  }
  return out;
}

std::vector<std::string> raise_lines(const char* relt, const char* abst) {
  return {"Error tolerances too small. New values are:", std::string("relT = ") + relt,
          std::string("absT = ") + abst};
}

class RunControl : public ::testing::Test {
 protected:
  void SetUp() override {
    io::reset_for_testing();
    reset_config();
    run_state() = {};
    io::open_options o;
    o.status = io::file_status::replace;
    ASSERT_EQ(io::open(io::output_unit, "listing.txt", o), 0);
  }
  void TearDown() override {
    io::reset_for_testing();
    reset_config();
    run_state() = {};
  }
  std::string listing() {
    io::close(io::output_unit);
    return read_file("listing.txt");
  }
  // The frame started on a listing KEPLI.LIS without a banner, as a run has
  // it when it ends (death tests).
  static void start_frame_listing() {
    io::reset_for_testing();
    reset_frame_for_testing();
    std::string name = "KEPLI.LIS";
    frame_keys("PUT", "OUTNAME", name);
    bool ok = false;
    frame_start("KEPLI", "", "", "", "", "", "NONE", ok);
  }
  // A run of the scripted model over the configured schedule, up to the
  // open wave-data file.
  void start(std::vector<outcome> script) {
    set_up_numerics(run);
    auto m = std::make_unique<scripted_model>(run.simulation, run.extended, *run.layer, std::move(script));
    model = m.get();
    run.model = std::move(m);
    run.kin = std::make_unique<kinematics_linear>(run.simulation, run.extended, *run.model, *run.layer);
    set_up_series(run);
    open_writers(run);
  }

  testing_support::work_dir dir_;
  run_objects run;
  scripted_model* model = nullptr;
};

TEST_F(RunControl, RaisedTolerancesRepeatTheStepToTheSameInstant) {
  configure_sea(1);
  config().SF_NOUT = 4;
  config().TMAX = 3.0;
  start({{3, 1e-6, 1e-8}, {3, 2.5e-6, 2e-8}, {2}, {3, 0.1, 0.1}, {2}, {2}});
  run_loop(run);
  // Two raises at the first instant and one at the second: three over the
  // run, the last with both tolerances at the limit 0.1, which still passes.
  EXPECT_EQ(model->targets, (std::vector<double>{1, 1, 1, 2, 2, 3}));
  release(run, 0.0);

  EXPECT_EQ(run_state().tolerance_retries, 3);
  EXPECT_EQ(run_state().run_failed, 0);
  std::vector<std::string> expected{"Starting integration in time..."};
  for (const auto& r : {raise_lines(" 0.10E-05", " 0.10E-07"), raise_lines(" 0.25E-05", " 0.20E-07"),
                        raise_lines(" 0.10E+00", " 0.10E+00")})
    expected.insert(expected.end(), r.begin(), r.end());
  EXPECT_EQ(loop_lines(listing()), expected);

  // Each instant is written once, with the sea at that instant.
  const auto file = swd_test::read_swd("sea.swd");
  ASSERT_EQ(file.steps.size(), 4u);
  EXPECT_EQ(file.header.steps, 4);
  const wave w = the_wave(1);
  for (std::size_t s = 0; s < 4; ++s) {
    const auto c = file.steps[s][0][mode_x];
    EXPECT_NEAR(std::abs(c), amplitude, 1e-6);
    EXPECT_NEAR(std::remainder(std::arg(c) - (w.omega * double(s) - phase), 2 * pi), 0.0, 1e-6) << "step " << s;
  }
}

TEST_F(RunControl, RetriesStopAfterTwentyRaisesOrAToleranceAboveATenth) {
  struct limit_case {
    const char* name;
    std::vector<int> raises_per_instant;  // raises before each instant is reached
    outcome raise;                        // the tolerances every raise reports
    bool fails;
    std::size_t raise_triples;            // tolerance lines written
    std::size_t steps_written;            // wave-data steps, t = 0 included
  };
  const limit_case cases[] = {
      {"twenty over the run", {5, 5, 5, 5}, {3, 1e-6, 1e-8}, false, 20, 5},
      {"the twenty-first, counted over three instants", {7, 7, 7, 0}, {3, 1e-6, 1e-8}, true, 21, 3},
      {"relative tolerance 0.2", {1, 0, 0, 0}, {3, 0.2, 1e-8}, true, 1, 1},
      {"absolute tolerance 0.2", {0, 1, 0, 0}, {3, 1e-6, 0.2}, true, 1, 2},
  };
  for (const auto& lc : cases) {
    SCOPED_TRACE(lc.name);
    SetUp();
    configure_sea(1);
    config().SF_NOUT = 5;
    config().TMAX = 4.0;
    std::vector<outcome> script;
    for (int raises : lc.raises_per_instant) {
      script.insert(script.end(), static_cast<std::size_t>(raises), lc.raise);
      script.push_back({2});
    }
    run = run_objects{};
    start(script);
    run_loop(run);
    release(run, 0.0);

    EXPECT_EQ(run_state().run_failed, lc.fails ? 1 : 0);
    EXPECT_EQ(static_cast<std::size_t>(run_state().tolerance_retries), lc.raise_triples);
    const auto lines = loop_lines(listing());
    ASSERT_EQ(lines.size(), 1 + 3 * lc.raise_triples + (lc.fails ? 1 : 0));
    // The lines of the last raise stand before the exit line.
    EXPECT_EQ(lines[lines.size() - (lc.fails ? 4 : 3)], "Error tolerances too small. New values are:");
    if (lc.fails) {
      EXPECT_EQ(lines.back(), "Error tolerances reached maximum values. Exiting.");
    }
    // The instant being retried when the run gave up produces nothing.
    EXPECT_EQ(swd_test::read_swd("sea.swd").steps.size(), lc.steps_written);
  }
}

TEST_F(RunControl, AnIntegratorFailureEndsTheLoopWithItsFlagInOneColumn) {
  const std::pair<std::int32_t, const char*> flags[] = {{6, "6"}, {4, "4"}, {0, "0"}, {12, "*"}, {-1, "*"}};
  for (const auto& [flag, shown] : flags) {
    SCOPED_TRACE(flag);
    SetUp();
    configure_sea(1);
    config().SF_NOUT = 4;
    config().TMAX = 3.0;
    run = run_objects{};
    start({{2}, {flag}});
    run_loop(run);
    EXPECT_EQ(model->targets, (std::vector<double>{1, 2}));
    release(run, 0.0);
    EXPECT_EQ(run_state().run_failed, 1);
    EXPECT_EQ(loop_lines(listing()),
              (std::vector<std::string>{"Starting integration in time...",
                                        std::string("Error in ode-solver, iflag = ") + shown}));
    EXPECT_EQ(swd_test::read_swd("sea.swd").steps.size(), 2u);
  }
}

// The end report, then the wave-data file closes with its warning, and the
// error stop follows with "Program exited with error.".
TEST_F(RunControl, AFailedLoopClosesTheWaveDataFileThenRaisesTheErrorStop) {
  configure_sea(1);
  config().SOLVER = "HOSM";  // the end report counts the evaluations
  config().SF_NOUT = 4;
  config().TMAX = 3.0;
  start({{2}, {5}});
  run_loop(run);
  EXPECT_ERROR_STOP(finish_run(run), " Program exited with error.");
  EXPECT_FALSE(run.swd);
  const auto lines = loop_lines(listing(), false);
  ASSERT_EQ(lines.size(), 7u) << read_file("listing.txt");
  EXPECT_EQ(lines[1], "Error in ode-solver, iflag = 5");
  EXPECT_EQ(lines[2], "      20 function evaluations");
  EXPECT_EQ(lines[3].rfind("Time spent:", 0), 0u);
  EXPECT_EQ(lines[3].substr(lines[3].size() - 5), " sec.");
  EXPECT_EQ(lines[4], " WARNING: from swd_write_shape_1_or_2 :: close");
  EXPECT_EQ(lines[5].rfind(" Specified number of time steps = ", 0), 0u);
  EXPECT_EQ(lines[6].rfind(" Number of provided time steps = ", 0), 0u);
  // The file holds the two steps before the failure and says so.
  const auto file = swd_test::read_swd("sea.swd");
  EXPECT_EQ(file.header.steps, 2);
  EXPECT_EQ(file.steps.size(), 2u);
  EXPECT_EQ(file.file_size, file.header.size + 2 * 4 * file.header.values_per_array() * 8);
}

// An error raised below the driver inside a step (a transform given an
// array of the wrong size) leaves the loop at once: no end report, and the
// wave-data file open with its two whole steps, for the run's ending to
// close after the message.
TEST_F(RunControl, AnErrorRaisedInAStepLeavesTheWaveDataFileToTheEnding) {
  configure_sea(1);
  config().SF_NOUT = 4;
  config().TMAX = 3.0;
  start({{2}, {2, 1e-6, 1e-8, true}});
  EXPECT_ERROR_STOP(run_loop(run), " fft_forward: argument has 3 values, expected 32.");
  ASSERT_TRUE(run.swd);
  EXPECT_TRUE(run.swd->is_open());
  EXPECT_EQ(run.swd->steps_written, 2);
  EXPECT_EQ(loop_lines(listing(), false), std::vector<std::string>{"Starting integration in time..."});
  const auto file = swd_test::read_swd("sea.swd");
  EXPECT_EQ(file.header.steps, 2);
  EXPECT_EQ(file.steps.size(), 2u);
}

// A step that the wave-data file cannot hold is the writer's own error: the
// step is left out, and the file stays open with the step before it, one of
// the four announced, for the ending to close with its warning.
TEST_F(RunControl, AStepTheFileCannotHoldLeavesTheStepBeforeIt) {
  configure_sea(1);
  config().SF_NOUT = 4;
  config().TMAX = 3.0;
  start({});
  update_kinematics(run, 0.0);
  write_spatial_output(run, 1);
  const std::vector<complex> diverged(static_cast<std::size_t>(run.simulation.nxh), complex(std::nan(""), 0.0));
  EXPECT_ERROR_STOP(run.swd->add_step_spectrum(diverged, diverged, diverged, diverged),
                    " Error in swd_write_shape_1_or_2::add_step: time step 2 of sea.swd holds values that are not "
                    "finite in single precision;",
                    "      the wave field has diverged or exceeds the range of the file.");
  EXPECT_TRUE(run.swd->is_open());
  EXPECT_EQ(run.swd->steps_declared, 4);
  EXPECT_EQ(run.swd->steps_written, 1);
  const auto file = swd_test::read_swd("sea.swd");
  EXPECT_EQ(file.header.steps, 1);
  EXPECT_EQ(file.steps.size(), 1u);
}

// The end of a failed run as main_program takes it (end_on_error), on a
// one-dimensional sea of four spatial instants over 3 s whose wave-data
// files hold their first step, with the frame's listing KEPLI.LIS and the
// console on standard error, which the death test reads.
class RunEndingDeathTest : public RunControl {
 protected:
  enum class writers { current, both, current_failing_close };
  void end_after_first_step(const run_error& error, writers w = writers::current) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    start_frame_listing();
    configure_sea(1);
    config().SF_NOUT = 4;
    config().TMAX = 3.0;
    if (w == writers::both) config().OUTPUT[1] = "swd_old";
    start({});
    update_kinematics(run, 0.0);
    write_spatial_output(run, 1);
    if (w == writers::current_failing_close) close_descriptor_behind_the_writer("sea.swd");
    io::flush(io::output_unit);
    std::filesystem::copy_file("KEPLI.LIS", "set_up.txt", std::filesystem::copy_options::overwrite_existing);
    end_on_error(run, error);
  }

  // Closes the descriptor through which this process writes the named
  // file, behind the I/O layer's back: the writer's close then fails.
  static void close_descriptor_behind_the_writer(const std::string& name) {
    const auto target = std::filesystem::absolute(name);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(entry.path(), ec) != target || ec) continue;
      const int fd = std::stoi(entry.path().filename().string());
      if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) ::close(fd);
    }
  }

  // The listing after the set-up's lines (set_up.txt): what the ending
  // wrote.
  static std::string listing_of_the_ending() {
    const std::string text = read_file("KEPLI.LIS"), set_up = read_file("set_up.txt");
    EXPECT_EQ(text.substr(0, set_up.size()), set_up);
    return text.substr(std::min(set_up.size(), text.size()));
  }
  static std::string warning_of_one_step_in_four() {
    return " WARNING: from swd_write_shape_1_or_2 :: close\n Specified number of time steps = 4\n"
           " Number of provided time steps = 1\n";
  }
};

// The error stop: the lines in their order, each where it belongs, then the
// writers close, the current layout with its warning and the older one
// without a word, then the frame stops with status 1.
TEST_F(RunEndingDeathTest, AnErrorStopPrintsItsLinesThenClosesTheWriters) {
  EXPECT_EXIT(end_after_first_step(run_error({listing_free("Error: x must be positive, not", -1.5, "."),
                                              console_record("On the console"),
                                              listing_record("A record as it stands")}),
                                   writers::both),
              ::testing::ExitedWithCode(1), "^On the console\n$");
  EXPECT_EQ(listing_of_the_ending(),
            " Error: x must be positive, not -1.5.\nA record as it stands\n" + warning_of_one_step_in_four());
  const auto file = swd_test::read_swd("sea.swd");
  EXPECT_EQ(file.header.steps, 1);
  EXPECT_EQ(file.file_size, file.header.size + 4 * file.header.values_per_array() * 8);
  const auto older = old_swd_test::read("sea_old.swd", 1);
  EXPECT_EQ(older.h.steps, 1);
  EXPECT_EQ(older.steps.size(), 1u);
  EXPECT_EQ(older.trailing_bytes, 0u);
}

// The I/O ending: the lines, then the report on the listing and on standard
// error, status 2; no writer's close (nor its warning), the file keeps its
// whole step.
TEST_F(RunEndingDeathTest, AnIoFailureEndsWithTheReportAndStatus2) {
  run_error failure = run_error::io_failure("read", "sea.dat", "the file ends before the last record");
  failure.add(listing_record("While reading the sea"));
  EXPECT_EXIT(end_after_first_step(failure), ::testing::ExitedWithCode(2),
              "^ I/O error: cannot read sea.dat: the file ends before the last record\n$");
  EXPECT_EQ(listing_of_the_ending(),
            "While reading the sea\n I/O error: cannot read sea.dat: the file ends before the last record\n");
  const auto file = swd_test::read_swd("sea.swd");
  EXPECT_EQ(file.header.steps, 1);
  EXPECT_EQ(file.file_size, file.header.size + 4 * file.header.values_per_array() * 8);
}

// A writer whose close fails at the error stop ends the run with its own
// I/O report, status 2, after its warning.
TEST_F(RunEndingDeathTest, AFailedCloseAtTheEndTakesItsOwnEnding) {
  const std::string report = " I/O error: cannot close sea.swd: " + std::string(std::strerror(EBADF));
  EXPECT_EXIT(end_after_first_step(run_error(listing_free("The sea has diverged.")), writers::current_failing_close),
              ::testing::ExitedWithCode(2), "^" + report + "\n$");
  EXPECT_EQ(listing_of_the_ending(), " The sea has diverged.\n" + warning_of_one_step_in_four() + report + "\n");
  EXPECT_EQ(swd_test::read_swd("sea.swd").header.steps, 1);
}

// t = 0 is always written and sampled; a spatial instant updates the
// kinematics and writes a step before the time series are sampled, and the
// progress line comes last; a time-series instant writes no step and leaves
// the kinematics at the last spatial instant.
TEST_F(RunControl, EachInstantProducesWhatItsFlagsAsk) {
  configure_sea(1);
  auto& c = config();
  c.SF_NOUT = 4;
  c.TS_NOUT = 3;
  c.TMAX = 6.0;  // instants 0 (both), 2 (spatial), 3 (series), 4 (spatial), 6 (both)
  c.OUTPUT_TIMESERIES[0] = "eta";
  c.TIME_SERIES_LOCATIONS_X[0] = 12.5;
  c.point_count = 1;
  start({});
  model->traced = run.kin.get();
  run_loop(run);
  model->traced = nullptr;
  release(run, 0.0);

  std::vector<std::string> seen;
  for (const auto& line : lines_of(listing()))
    if (line.rfind("get_", 0) == 0 || line == "Starting integration in time..." || is_progress_line(line))
      seen.push_back(is_progress_line(line) ? line.substr(0, 4) : line);
  const auto step_at = [](const char* t) {
    const std::string at = std::string(" ") + t + " " + t;
    return std::vector<std::string>{"get_etah" + at, "get_etah_t" + at, "get_psih" + at, "get_psih_t" + at};
  };
  std::vector<std::string> expected;
  const auto add = [&expected](const std::vector<std::string>& lines) {
    expected.insert(expected.end(), lines.begin(), lines.end());
  };
  add(step_at("0"));
  add({"get_eta 0 0", "Starting integration in time...", "  0%"});
  add(step_at("2"));
  add({" 30%", "get_eta 3 2", " 50%"});
  add(step_at("4"));
  add({" 70%"});
  add(step_at("6"));
  add({"get_eta 6 6", "100%"});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(swd_test::read_swd("sea.swd").steps.size(), 4u);
}

// One step of the wave-data file asks the model and the kinematics in the
// order of its layout: elevation pair first in the current layout, the
// potential pair first in the older one, which always holds all four.
TEST_F(RunControl, SpatialStepAsksForTheArraysOfItsLayoutInOrder) {
  struct layout_case {
    const char* output;
    std::int32_t swd_fmt;
    std::vector<std::string> asked;
  };
  const layout_case cases[] = {
      {"swd", 1, {"get_etah", "get_etah_t", "get_psih", "get_psih_t"}},
      {"swd", 3, {"get_etah", "get_etah_t"}},
      {"swd", 0, {}},
      {"swd", 4, {}},
      {"swd_old", 2, {"get_psih", "get_psih_t", "get_etah", "get_etah_t"}},
      {"swd_old", 3, {"get_psih", "get_psih_t", "get_etah", "get_etah_t"}},
  };
  for (const auto& lc : cases) {
    SCOPED_TRACE(std::string(lc.output) + " " + std::to_string(lc.swd_fmt));
    SetUp();
    configure_sea(1);
    config().OUTPUT.fill(fixed_text<10>(lc.output));
    config().SWD_FMT = lc.swd_fmt;
    config().SF_NOUT = 2;
    config().TMAX = 1.0;
    run = run_objects{};
    start({});
    update_kinematics(run, 0.0);
    model->traced = run.kin.get();
    write_spatial_output(run, 1);
    model->traced = nullptr;
    release(run, 0.0);
    std::vector<std::string> asked;
    for (const auto& line : lines_of(listing()))
      if (line.rfind("get_", 0) == 0) asked.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(asked, lc.asked);
  }
}

TEST_F(RunControl, PotentialOnlyLayoutCodeStopsAtTheFirstStep) {
  configure_sea(1);
  config().SWD_FMT = 2;
  config().SF_NOUT = 2;
  config().TMAX = 1.0;
  start({});
  update_kinematics(run, 0.0);
  EXPECT_ERROR_STOP(write_spatial_output(run, 1),
                    " For using swd_fmt = 2, get_psih and get_psih_t must be implemented in kinematics class.");
  // The writer stays open for the ending, which closes it with its warning.
  ASSERT_TRUE(run.swd);
  EXPECT_TRUE(run.swd->is_open());
  EXPECT_EQ(run.swd->steps_declared, 2);
  EXPECT_EQ(run.swd->steps_written, 0);
  const auto file = swd_test::read_swd("sea.swd");
  EXPECT_EQ(file.header.steps, 0);
  EXPECT_EQ(file.steps.size(), 0u);
}

// A negative end time runs into the past: the instants go from 0 down, the
// progress advances with |t| as for the forward run, and every stored step is
// the wave at that earlier time, eta, eta_t, phi and phi_t in the phase
// relations of a wave travelling forward.
TEST_F(RunControl, NegativeEndTimeGivesTheSeasPast) {
  const double dt = 1.7;
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    SetUp();
    configure_sea(1);
    auto& c = config();
    c.SF_NOUT = 7;
    c.TMAX = sign * 6 * dt;
    run = run_objects{};
    set_up_numerics(run);
    one_wave ic(wave_amplitudes(run.simulation));
    build_model(run, &ic);
    set_up_series(run);
    open_writers(run);
    for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(run.schedule->t_all[static_cast<std::size_t>(k)], sign * k * dt);
    run_loop(run);
    release(run, 0.0);

    std::vector<std::string> percents;
    for (const auto& line : lines_of(listing()))
      if (is_progress_line(line)) percents.push_back(line.substr(0, 3));
    EXPECT_EQ(percents, (std::vector<std::string>{"  0", " 20", " 30", " 50", " 70", " 80", "100"}));

    const auto file = swd_test::read_swd("sea.swd");
    EXPECT_EQ(file.header.dt, float(sign * dt));
    ASSERT_EQ(file.steps.size(), 7u);
    const wave w = the_wave(1);
    const complex i{0.0, 1.0};
    for (std::size_t s = 0; s < 7; ++s) {
      const auto& step = file.steps[s];
      const complex eta = step[0][mode_x], eta_t = step[1][mode_x], phi = step[2][mode_x], phi_t = step[3][mode_x];
      const double t = sign * double(s) * dt;
      EXPECT_NEAR(std::abs(eta), amplitude, 1e-6);
      EXPECT_NEAR(std::remainder(std::arg(eta) - (w.omega * t - phase), 2 * pi), 0.0, 2e-6) << "t = " << t;
      EXPECT_NEAR(std::abs(eta_t - i * w.omega * eta), 0.0, 1e-5);
      EXPECT_NEAR(std::abs(phi - i * c.G / w.omega * eta), 0.0, 1e-5);
      EXPECT_NEAR(std::abs(phi_t + c.G * eta), 0.0, 1e-5);
    }
  }
}

// Sampling at the points: on a node the grid value; at an exact location
// (or a moving one) the wave there; otherwise at the nearest node.
TEST_F(RunControl, PointSeriesFollowTheWaveAtEachPoint) {
  using xy = std::array<double, 2>;
  struct point_case {
    const char* name;
    int ndim;
    bool exact;
    xy speed;
    std::vector<xy> given;
    std::vector<std::array<int, 2>> node;  // expected (ix, iy); 0 for an exact location
    std::vector<xy> placed;                // expected stored location
  };
  const point_case cases[] = {
      {"1-D exact", 1, true, {0, 0}, {{12.5, 0}, {30, 0}, {-10, 0}, {150, 0}},
       {{5, 1}, {0, 0}, {0, 0}, {17, 1}}, {{12.5, 0}, {30, 0}, {-10, 0}, {50, 0}}},
      {"1-D nearest", 1, false, {0, 0}, {{12.5, 0}, {30, 0}, {-10, 0}, {150, 0}},
       {{5, 1}, {11, 1}, {1, 1}, {17, 1}}, {{12.5, 0}, {31.25, 0}, {0, 0}, {50, 0}}},
      {"1-D ship", 1, true, {1.5, 0}, {{0, 0}, {99, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {99, 0}}},
      {"1-D ship astern", 1, true, {-1.5, 0}, {{0, 0}}, {{0, 0}}, {{0, 0}}},
      {"2-D exact", 2, true, {0, 0}, {{12.5, 10}, {30, 7}, {-10, -85}}, {{5, 3}, {0, 0}, {0, 0}},
       {{12.5, 10}, {30, 7}, {-10, -5}}},
      {"2-D nearest", 2, false, {0, 0}, {{30, 7}, {-10, -85}, {12.5, 7.5}}, {{11, 2}, {1, 1}, {5, 2}},
       {{31.25, 5}, {0, 0}, {12.5, 5}}},
      {"2-D ship", 2, true, {1.5, -0.5}, {{0, 0}, {95, 75}}, {{0, 0}, {0, 0}}, {{0, 0}, {95, 75}}},
  };
  for (const auto& pc : cases) {
    SCOPED_TRACE(pc.name);
    SetUp();
    configure_sea(pc.ndim);
    auto& c = config();
    c.TS_NOUT = 3;
    c.SF_NOUT = 3;
    c.TMAX = 4.0;
    c.OUTPUT_TIMESERIES[0] = "eta";
    c.OUTPUT_TIMESERIES[1] = "psi";
    c.TIME_SERIES_LOCATIONS_EXACT = pc.exact;
    c.TIME_SERIES_SHIP_SPEED = pc.speed;
    for (std::size_t p = 0; p < pc.given.size(); ++p) {
      c.TIME_SERIES_LOCATIONS_X[p] = pc.given[p][0];
      c.TIME_SERIES_LOCATIONS_Y[p] = pc.given[p][1];
    }
    c.point_count = static_cast<std::int32_t>(pc.given.size());
    run = run_objects{};
    set_up_numerics(run);
    one_wave ic(wave_amplitudes(run.simulation));
    build_model(run, &ic);
    set_up_series(run);

    const std::size_t n = pc.given.size();
    for (std::size_t p = 0; p < n; ++p) {
      EXPECT_EQ(run.ts_ix[p], pc.node[p][0]) << "point " << p;
      EXPECT_EQ(run.ts_iy[p], pc.node[p][1]) << "point " << p;
      EXPECT_NEAR(run.ts_xy[2 * p], pc.placed[p][0], 1e-12) << "point " << p;
      EXPECT_NEAR(run.ts_xy[2 * p + 1], pc.placed[p][1], 1e-12) << "point " << p;
    }
    const wave w = the_wave(pc.ndim);
    const double times[] = {0.0, 2.0, 4.0};
    for (std::size_t i = 0; i < 3; ++i) {
      const double t = times[i];
      run.model->step(t);
      run.current_time = t;
      sample_time_series(run, static_cast<std::int32_t>(i + 1));
      const auto eta = run.model->get_eta(), psi = run.model->get_psi();
      for (std::size_t p = 0; p < n; ++p) {
        const double x = run.ts_xy[2 * p] + t * pc.speed[0], y = run.ts_xy[2 * p + 1] + t * pc.speed[1];
        const std::size_t slot = i + 3 * p;
        EXPECT_NEAR(run.ts_eta[slot], w.eta(x, y, t), 1e-12) << "point " << p << ", t = " << t;
        EXPECT_NEAR(run.ts_psi[slot], w.psi(x, y, t), 1e-11) << "point " << p << ", t = " << t;
        if (run.ts_ix[p] >= 1) {
          const auto node = static_cast<std::size_t>(run.ts_ix[p] - 1 + nx * (run.ts_iy[p] - 1));
          EXPECT_EQ(run.ts_eta[slot], eta[node]);
          EXPECT_EQ(run.ts_psi[slot], psi[node]);
        }
      }
    }
  }
}

// Each selection creates its own series and the run fills them: mean, energy
// and the moments of the wave, and the default point (0, 0) on node (1, 1)
// when point series have no location. With no room for samples (TS_NOUT 0)
// nothing is stored.
TEST_F(RunControl, SelectedSeriesAreCreatedAndFilled) {
  struct selection_case {
    std::vector<const char*> options;
    std::int32_t ts_nout;
  };
  const selection_case cases[] = {{{"eta"}, 3},        {{"psi"}, 3},
                                  {{"invariants"}, 3}, {{"stat"}, 3},
                                  {{"eta", "psi", "invariants", "stat"}, 0}};
  for (const auto& sc : cases) {
    SCOPED_TRACE(std::string(sc.options[0]) + " TS_NOUT " + std::to_string(sc.ts_nout));
    SetUp();
    configure_sea(1);
    auto& c = config();
    c.SF_NOUT = 3;
    c.TS_NOUT = sc.ts_nout;
    c.TMAX = 4.0;
    for (std::size_t k = 0; k < sc.options.size(); ++k) c.OUTPUT_TIMESERIES[k] = sc.options[k];
    const auto selected = [&](std::string_view o) { return any_equals(c.OUTPUT_TIMESERIES, o); };
    run = run_objects{};
    set_up_numerics(run);
    one_wave ic(wave_amplitudes(run.simulation));
    build_model(run, &ic);
    set_up_series(run);
    open_writers(run);
    const bool points = selected("eta") || selected("psi");
    EXPECT_EQ(run.ts_points_wanted, points);
    EXPECT_EQ(c.point_count, points ? 1 : 0);
    if (points) {
      EXPECT_EQ(run.ts_xy, (std::vector<double>{0.0, 0.0}));
      EXPECT_EQ(run.ts_ix, std::vector<std::int32_t>{1});
      EXPECT_EQ(run.ts_iy, std::vector<std::int32_t>{1});
    }
    run_loop(run);
    EXPECT_EQ(run_state().run_failed, 0);

    const auto nts = static_cast<std::size_t>(sc.ts_nout);
    const auto expect_size = [&](const std::vector<double>& series, bool wanted) {
      EXPECT_EQ(series.size(), wanted ? nts : 0u);
    };
    expect_size(run.ts_eta, selected("eta"));
    expect_size(run.ts_psi, selected("psi"));
    for (const auto* series : {&run.ts_mass, &run.ts_energy}) expect_size(*series, selected("invariants"));
    for (const auto* series : {&run.ts_variance, &run.ts_skewness, &run.ts_kurtosis, &run.ts_eta_max})
      expect_size(*series, selected("stat"));

    const wave w = the_wave(1);
    const double g = c.G, a2 = amplitude * amplitude;
    for (std::size_t i = 0; i < run.ts_eta.size(); ++i) EXPECT_NEAR(run.ts_eta[i], w.eta(0, 0, 2.0 * double(i)), 1e-12);
    for (std::size_t i = 0; i < run.ts_psi.size(); ++i) EXPECT_NEAR(run.ts_psi[i], w.psi(0, 0, 2.0 * double(i)), 1e-11);
    for (std::size_t i = 0; i < run.ts_mass.size(); ++i) {
      EXPECT_NEAR(run.ts_mass[i], 0.0, 1e-15);
      EXPECT_NEAR(run.ts_energy[i], 0.5 * g * a2, 1e-12);
    }
    for (std::size_t i = 0; i < run.ts_variance.size(); ++i) {
      EXPECT_NEAR(run.ts_variance[i], a2 / 2, 1e-14);
      EXPECT_NEAR(run.ts_skewness[i], 0.0, 1e-12);
      EXPECT_NEAR(run.ts_kurtosis[i], 1.5, 1e-12);
      EXPECT_GE(run.ts_eta_max[i], amplitude * std::cos(pi / 16));
      EXPECT_LE(run.ts_eta_max[i], amplitude * (1 + 1e-14));
    }
    release(run, 0.0);
    EXPECT_EQ(swd_test::read_swd("sea.swd").steps.size(), 3u);
  }
}

// The influx start: the flag is set before the model is built, from calm water.
TEST_F(RunControl, InfluxStartSetsItsFlagAndStartsFromCalmWater) {
  configure_sea(1);
  config().ITYPE = 6;
  config().SF_NOUT = 2;
  config().TMAX = 1.0;
  run_setup(run);
  EXPECT_EQ(run_state().influx_active, 1);
  for (double v : run.model->get_eta()) ASSERT_EQ(v, 0.0);
  release(run, 0.0);
}

// A two-dimensional HOSM set-up plans one FFT layer, the run's own, and the
// initial condition, the model, its integrator and right-hand side and the
// kinematics all transform on it; the layer stays until the run's objects go.
TEST_F(RunControl, AHosmSetUpInTwoDimensionsPlansOneFftLayer) {
  configure_sea(2);
  auto& c = config();
  c.SOLVER = "HOSM";
  c.M = 3;
  c.FX = 2;
  c.FY = 2;
  c.KPJ = 2 * pi * mode_x / lx;
  c.HS = 0.5;
  c.SF_NOUT = 2;
  c.TMAX = 1.0;
  const int before = fft_layer::alive();
  {
    run_objects objects;
    run_setup(objects);
    ASSERT_TRUE(objects.layer);
    const fft_sizes& sizes = objects.layer->sizes();
    EXPECT_EQ(sizes.nx, nx);
    EXPECT_EQ(sizes.ny, ny2);
    EXPECT_EQ(sizes.nx_ext, objects.extended.nx);
    EXPECT_EQ(sizes.ny_ext, objects.extended.ny);
    EXPECT_GT(objects.extended.nx, nx);
    EXPECT_EQ(fft_layer::alive(), before + 1);
    release(objects, 0.0);
    EXPECT_EQ(fft_layer::alive(), before + 1);
  }
  EXPECT_EQ(fft_layer::alive(), before);
}

// Whole runs of the program for the endings that real inputs reach.
int run_kepli(const std::string& input) {
  const std::string command = std::string("'") + KEPLI_BINARY + "' " + input + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Validation lets "HOSMexlin" through; the set-up refuses it before any
// wave-data file exists.
TEST(RunEnds, SolverWithoutAModelStopsInTheSetUp) {
  testing_support::work_dir dir;
  testing_support::write_file("run.nml",
                              "&HOSM SOLVER = 'HOSMexlin', M = 3, NX = 64, TP = 8.0, HS = 2.0, TMAX = 20.0,\n"
                              " SF_NOUT = 3, OUTPUT(1) = 'swd', OUTFILE = 'sea' /\n");
  EXPECT_EQ(run_kepli("run.nml"), 1);
  EXPECT_TRUE(ends_with(read_file("KEPLI.LIS"),
                        "\n Unknown solver type. Valid choices are: "
                        "'Linear'|'SecondOrder'|'SecondOrderODE'|'HOSM'|'Stokes'.\n"))
      << read_file("KEPLI.LIS");
  EXPECT_TRUE(std::filesystem::exists("sea.log_nml"));
  EXPECT_FALSE(std::filesystem::exists("sea.swd"));
}

// Tolerances below what the Adams integrator can meet are raised at every
// attempt: the 21st raise ends the run, the end report follows, the file
// keeps the step at t = 0 and the process fails.
TEST(RunEnds, UnreachableTolerancesEndTheRunAfterTwentyRetries) {
  testing_support::work_dir dir;
  testing_support::write_file("run.nml",
                              "&HOSM SOLVER = 'HOSM', M = 3, NX = 64, TP = 8.0, HS = 2.0, TMAX = 40.0, SF_NOUT = 5,\n"
                              " RELT = 1e-30, ABST = 1e-30, OUTPUT(1) = 'swd', OUTFILE = 'sea' /\n");
  EXPECT_EQ(run_kepli("run.nml"), 1);
  const auto lines = loop_lines(read_file("KEPLI.LIS"), false);
  ASSERT_EQ(lines.size(), 1 + 3 * 21 + 7u) << read_file("KEPLI.LIS");
  for (std::size_t r = 0; r < 21; ++r) {
    EXPECT_EQ(lines[1 + 3 * r], "Error tolerances too small. New values are:");
    EXPECT_EQ(lines[2 + 3 * r].rfind("relT = ", 0), 0u);
    EXPECT_EQ(lines[3 + 3 * r].rfind("absT = ", 0), 0u);
  }
  const std::size_t end = 1 + 3 * 21;
  EXPECT_EQ(lines[end], "Error tolerances reached maximum values. Exiting.");
  EXPECT_EQ(lines[end + 1].size(), 8 + std::string(" function evaluations").size());
  EXPECT_EQ(lines[end + 1].substr(8), " function evaluations");
  EXPECT_EQ(lines[end + 2].rfind("Time spent:", 0), 0u);
  EXPECT_EQ(lines[end + 3], " WARNING: from swd_write_shape_1_or_2 :: close");
  EXPECT_EQ(lines[end + 6], " Program exited with error.");
  const auto file = swd_test::read_swd("sea.swd");
  EXPECT_EQ(file.header.steps, 1);
  EXPECT_EQ(file.steps.size(), 1u);
}

}  // namespace
