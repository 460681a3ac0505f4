#pragma once
// Variable-order, variable-step Adams integrator ("ode113").
//
// The method of Shampine and Gordon (1975): predict-evaluate-correct-evaluate
// Adams formulas of orders 1 to 12 in modified divided-difference form with
// local extrapolation, control of the local error per unit step, output by
// interpolation, raising of tolerances too small for the precision and a
// stiffness diagnosis. `integrate` is the driver; `step` (one step with error
// control, order and step-size choice) and `intrp` (the interpolation to an
// output point) work on their arguments only and can be used on their own.
//
// Error weights are wt(l) = relerr/eps |y(l)| + abserr/eps with eps the
// larger tolerance; a weight that is zero, negative or not finite (a zero
// component under a pure relative test, a non-finite state) and a
// non-finite derivative end the call with outcome 6.
//
// The vector work of an accepted step is four passes over the components:
// the prediction (which first brings the differences up to the last
// accepted step, or restores them after a rejected attempt, and scales them
// to the new step size), the error estimates, the correction, and the new
// differences of orders k+1 and k+2 with the estimate at order k+1 and the
// error weights of the new solution. A pass takes the components two at a
// time with every column it needs in registers; each value is formed by the
// same operations in the same order as the column-by-column formulas, and
// sums over the components are added in component order, so every value is
// the one of the plain column-by-column loops, to the bit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "numerics/ode_solver.hpp"

class ode_solver_ode113 final : public ode_solver {
 public:
  static constexpr int max_order = 12;
  static constexpr int max_steps = 500000;   // steps per call before outcome 4
  static constexpr int stiff_steps = 50;     // consecutive low-order steps that mean stiff

  // A block of doubles that reads as zeros, taken from calloc so that its
  // pages cost resident memory only once they are written.
  class zeroed_doubles {
   public:
    explicit zeroed_doubles(std::size_t count);
    double* data() { return data_.get(); }
    const double* data() const { return data_.get(); }

   private:
    struct free_deleter {
      void operator()(double* p) const;
    };
    std::unique_ptr<double[], free_deleter> data_;
  };

  // Everything one Adams step reads and keeps between steps.
  struct step_state {
    explicit step_state(std::int64_t n);

    std::int64_t n;
    double x = 0.0;     // the independent variable
    double h = 0.0;     // step size to try; on return the proposal for the next
    double eps = 0.0;   // local error tolerance; raised on a crash
    double hold = 0.0;  // step size of the last accepted step
    int k = 0;          // order to try; on return the order for the next step
    int kold = 0;       // order of the last accepted step
    int ns = 0;         // steps taken with the current step size
    bool start = true;  // the next step is the first of an integration
    bool phase1 = false;  // start phase: the order rises every step
    bool nornd = false;   // rounding compensation off
    // After an accepted step the differences phi(1..kold) still lack the new
    // difference phi(kold+1); the next prediction adds it as it reads each
    // column, and the interpolation reads them with it added.
    bool pending = false;
    std::array<double, 12> psi{}, alpha{}, beta{}, v{}, w{};
    std::array<double, 13> sigma{}, g{};
    // Columns of phi lie `stride` elements apart: n, padded for long columns
    // so that consecutive columns start 256 bytes apart modulo 4 KiB; the
    // columns a pass walks side by side then fall into different cache sets.
    std::size_t stride;
    // Modified divided differences, 16 columns of n, zero to begin with. The
    // method reaches column k + 2 at order k and the last two columns only
    // with rounding compensation, so the block comes from calloc: the
    // columns it never writes stay pages the system has not handed out
    // (a run whose order stays low holds only the columns it uses).
    zeroed_doubles phi;
    std::vector<double> p;    // predicted solution
    std::vector<double> yp;   // derivative work; f(x, y) after an accepted step

    double* phi_col(int c) { return phi.data() + static_cast<std::size_t>(c - 1) * stride; }
    const double* phi_col(int c) const { return phi.data() + static_cast<std::size_t>(c - 1) * stride; }
  };

  enum class step_result {
    accepted,  // x and y advanced by the step
    crash,     // nothing taken: step size or tolerance too small (h or eps raised)
    failed,    // a derivative or the corrected solution is not finite
  };

  ode_solver_ode113(std::int64_t neqn, ode_rhs f, double relerr, double abserr);

  void integrate(std::span<double> y, std::span<double> yp, double& t, double tout) override;

  // One Adams step from (s.x, y) with error weights wt (all positive).
  static step_result step(step_state& s, std::span<double> y, std::span<const double> wt, const ode_rhs& f);

  // The solution and its derivative at xout from the differences of the last
  // step (x, yy, kold, phi, psi of s).
  static void intrp(const step_state& s, std::span<const double> yy, double xout, std::span<double> yout,
                    std::span<double> ypout);

 private:
  // The driver's error weights of the solution at x, the sum of (y/wt)^2
  // that sets the rounding level of the next step, and whether every weight
  // is positive and finite. An accepted step renews them from its new
  // solution; they are current while they belong to the driver's solution
  // under the releps and abseps of the call.
  struct error_weights {
    explicit error_weights(std::size_t n) : wt(n) {}
    void weigh(std::span<const double> y, double releps_in, double abseps_in);

    std::vector<double> wt;
    double releps = 0.0;
    double abseps = 0.0;
    double round = 0.0;
    bool usable = false;
    bool current = false;
  };

  // The step; with weights given it takes their sum for the rounding level
  // and renews them after an accepted step.
  static step_result advance(step_state& s, std::span<double> y, std::span<const double> wt, const ode_rhs& f,
                             error_weights* renew);

  ode_rhs f_;
  step_state st_;
  std::vector<double> yy_;     // solution at st_.x
  error_weights wt_;           // error weights of yy_
  std::vector<double> ypout_;  // derivative at the last output point
  double told_ = 0.0;          // the t returned by the previous call
  double delsgn_ = 0.0;        // direction of integration
  int isnold_ = 0;             // sign of iflag on the previous call
};
