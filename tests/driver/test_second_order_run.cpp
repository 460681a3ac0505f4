// Runs of the second-order solvers and of the HOSM model started from the
// second-order solution, read back from their wave-data files and compared
// with the same sea built in this process.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "driver/read_config.hpp"
#include "driver/run_objects.hpp"
#include "frame/io.hpp"
#include "initial/initial_condition_jonswap.hpp"
#include "models/wave_model_secondorder.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "output/swd_file_reader.hpp"
#include "state/config.hpp"
#include "testing/work_dir.hpp"

namespace {

int run_kepli(const std::string& input) {
  const std::string command = std::string("'") + KEPLI_BINARY + "' " + input + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::string& name) {
  std::ifstream in(name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double elevation_at(const swd_test::swd_header& h, const std::vector<std::complex<float>>& c, double dkx, double x) {
  double sum = 0.0;
  for (int j = 0; j <= h.nx_half; ++j)
    sum += (complex(c[j].real(), c[j].imag()) * std::polar(1.0, -j * dkx * x)).real();
  return sum;
}

struct solver_case {
  const char* solver;
  int m;
  const char* extra;
  bool integrator;  // the end report counts right-hand-side evaluations
};

class SecondOrderRun : public ::testing::TestWithParam<solver_case> {};

// The elevation of every stored step against the analytic second-order sea:
// exact for "SecondOrder", to the integrator's tolerance for
// "SecondOrderODE" (which integrates the surface equations truncated at
// second order from that sea, a band reaching the Nyquist mode of the grid),
// and at t = 0 for the HOSM model that starts from it.
TEST_P(SecondOrderRun, ElevationIsTheSecondOrderSea) {
  const auto [solver, m, extra, integrator] = GetParam();
  testing_support::work_dir dir;
  {
    std::ofstream in("run.nml");
    in << "&HOSM SOLVER = '" << solver << "', M = " << m << ", NDIM = 1, NX = 64, TP = 9.0, HS = 3.0, H = 40.0,\n"
       << " TMAX = 20.0, SF_NOUT = 3, RAND_SEED = 5, RELT = 1e-9, ABST = 1e-12, OUTPUT(1) = 'swd', OUTFILE = 'sea'"
       << extra << " /\n";
  }
  ASSERT_EQ(run_kepli("run.nml"), 0) << read_text("KEPLI.LIS");
  EXPECT_EQ(read_text("KEPLI.LIS").find(" function evaluations") != std::string::npos, integrator);
  const auto file = swd_test::read_swd("sea.swd");
  ASSERT_EQ(file.steps.size(), 4u);

  io::open(io::output_unit, "in_process.lis", {});
  reset_config();
  readConfig("run.nml");
  run_objects run;
  set_up_numerics(run);
  const auto& c = config();
  initial_condition_jonswap ic(run.simulation, *run.layer, c.KPJ, c.HS, c.GAMMAJ, c.NJ, c.TMA, c.RAND_AMP);
  wave_model_secondorder model(run.simulation, run.extended, ic.get_amplitudes(), *run.layer);
  io::close(io::output_unit);

  const bool hosm = std::string(solver) == "HOSM";
  const std::size_t steps = hosm ? 1 : 4;
  const auto x = run.simulation.get_x();
  for (std::size_t s = 0; s < steps; ++s) {
    model.step(run.schedule->t_sf[s]);
    const auto eta = model.get_eta();
    double scale = 0.0;
    for (double e : eta) scale = std::max(scale, std::abs(e));
    const double tolerance = 1e-6 * scale;  // single precision of the stored amplitudes
    for (std::size_t q = 0; q < eta.size(); ++q)
      ASSERT_NEAR(elevation_at(file.header, file.steps[s][0], run.simulation.dkx, x[q]), eta[q], tolerance)
          << "step " << s << ", point " << q;
  }
}

INSTANTIATE_TEST_SUITE_P(Solvers, SecondOrderRun,
                         ::testing::Values(solver_case{"SecondOrder", 2, "", false},
                                           solver_case{"SecondOrderODE", 2, "", true},
                                           solver_case{"HOSM", 3, ", INIT_SECONDORDER = T", true}),
                         [](const auto& info) { return std::string(info.param.solver); });

TEST(SecondOrderOdeRun, IntegratesToTheEndAndCountsItsEvaluations) {
  testing_support::work_dir dir;
  {
    std::ofstream in("run.nml");
    in << "&HOSM SOLVER = 'SecondOrderODE', M = 2, NDIM = 1, NX = 64, TP = 9.0, HS = 3.0, H = 40.0,\n"
       << " TMAX = 20.0, SF_NOUT = 3, OUTPUT(1) = 'swd', OUTFILE = 'sea' /\n";
  }
  ASSERT_EQ(run_kepli("run.nml"), 0) << read_text("KEPLI.LIS");
  const std::string listing = read_text("KEPLI.LIS");
  const auto at = listing.find(" function evaluations\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stol(listing.substr(at - 8, 8)), 0);
  EXPECT_EQ(swd_test::read_swd("sea.swd").steps.size(), 4u);
}

}  // namespace
