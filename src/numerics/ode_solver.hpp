#pragma once
// Time integrators of the ODE-based wave models.
//
// The models advance their state y (the surface elevation eta, then the
// surface potential psi, each with x running fastest) as a system of
// ordinary differential equations y' = f(t, y). An integrator is an
// ode_solver; `integrate` brings y from t to tout and leaves its outcome in
// iflag():
//
//   1  fresh from the constructor (the next call starts an integration)
//   2  tout reached: y, yp and t belong to tout
//   3  tolerances too small for the precision: raised, t is the time reached
//   4  too much work (500000 steps in one call); t is the time reached
//   5  as 4 and judged stiff (Adams); pure relative test impossible (RKF45)
//   6  invalid call, or accuracy unreachable, or a non-finite state
//   7  output points too close together for the natural step size (RKF45)
//   8  invalid call (RKF45)
//
// A call after outcome 2 or 3 continues from the t it returned. Integration
// runs in either direction: a tout below t integrates backward with negative
// steps, and f always sees the real time.
//
// The right-hand side is any callable f(t, y, yp) that writes every element
// of yp with dy/dt at (t, y); it may carry whatever context it needs.

#include <cstdint>
#include <functional>
#include <span>

using ode_rhs = std::function<void(double t, std::span<const double> y, std::span<double> yp)>;

class ode_solver {
 public:
  virtual ~ode_solver() = default;
  ode_solver(const ode_solver&) = delete;
  ode_solver& operator=(const ode_solver&) = delete;

  // y: the state at t on entry, at the returned t on return. yp: the
  // derivative at (t, y) on entry as the caller holds it; after outcome 2
  // the derivative belonging to the returned state. t: the time of y, in
  // and out.
  virtual void integrate(std::span<double> y, std::span<double> yp, double& t, double tout) = 0;

  std::int64_t neqn() const { return neqn_; }
  int iflag() const { return iflag_; }
  double relerr() const { return relerr_; }
  double abserr() const { return abserr_; }

  // The classic drivers let their caller answer an outcome: set a request
  // flag (for example 2 to continue after raising a tolerance) or new
  // tolerances before the next call. The wave models never do; they only
  // read the outcome.
  void set_iflag(int flag) { iflag_ = flag; }
  void set_tolerances(double relerr, double abserr) {
    relerr_ = relerr;
    abserr_ = abserr;
  }

 protected:
  ode_solver(std::int64_t neqn, double relerr, double abserr) : neqn_(neqn), relerr_(relerr), abserr_(abserr) {}

  std::int64_t neqn_;
  int iflag_ = 1;
  double relerr_;
  double abserr_;
};

namespace ode_detail {
// Unit roundoff of double precision, 2^-52: times and step sizes are compared
// with absolute tests against it.
inline constexpr double unit_roundoff = 0x1p-52;

// True when every value is a finite number.
bool all_finite(std::span<const double> v);
}  // namespace ode_detail
