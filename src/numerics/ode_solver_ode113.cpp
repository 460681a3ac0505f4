#include "numerics/ode_solver_ode113.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

using ode_detail::unit_roundoff;
constexpr double twou = 0x1p-51;
constexpr double fouru = 0x1p-50;

// Error-estimate constants of the Adams formulas of order 1..13.
constexpr std::array<double, 13> gstr = {0.5,    0.0833, 0.0417,  0.0264,  0.0188,  0.0143, 0.0114,
                                         0.00936, 0.00789, 0.00679, 0.00592, 0.00524, 0.00468};
// two[i - 1] = 2^i.
constexpr std::array<double, 13> two = {2.0,   4.0,   8.0,    16.0,   32.0,   64.0,  128.0,
                                        256.0, 512.0, 1024.0, 2048.0, 4096.0, 8192.0};

// Magnitude of a with the sign of b.
double with_sign_of(double a, double b) { return std::copysign(std::abs(a), b); }

double square(double v) { return v * v; }

}  // namespace

ode_solver_ode113::step_state::step_state(std::int64_t n_in)
    : n(n_in),
      phi(16 * static_cast<std::size_t>(n_in)),
      p(static_cast<std::size_t>(n_in)),
      yp(static_cast<std::size_t>(n_in)) {}

ode_solver_ode113::ode_solver_ode113(std::int64_t neqn, ode_rhs f, double relerr, double abserr)
    : ode_solver(neqn, relerr, abserr),
      f_(std::move(f)),
      st_(std::max<std::int64_t>(neqn, 0)),
      yy_(static_cast<std::size_t>(std::max<std::int64_t>(neqn, 0))),
      wt_(static_cast<std::size_t>(std::max<std::int64_t>(neqn, 0))),
      ypout_(static_cast<std::size_t>(std::max<std::int64_t>(neqn, 0))) {}

// The driver: checks the call, restarts when the integration starts or turns
// round, then takes steps until the output point lies behind x and
// interpolates there.
void ode_solver_ode113::integrate(std::span<double> y, std::span<double> yp, double& t, double tout) {
  const std::int64_t n = neqn_;
  const std::size_t nn = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
  int& iflag = iflag_;

  // Invalid calls change neither y, t nor the tolerances. A call with arrays
  // of the wrong length cannot even receive the derivative.
  const bool bad_arrays = n < 1 || y.size() != nn || yp.size() != nn;
  const double eps = std::max(relerr_, abserr_);
  const int isn = iflag > 0 ? 1 : -1;
  const int mag = std::abs(iflag);
  const bool invalid = bad_arrays || !std::isfinite(t) || !std::isfinite(tout) ||
                       std::abs(t - tout) < unit_roundoff || !(relerr_ >= 0.0) || !(abserr_ >= 0.0) ||
                       !(eps > 0.0) || iflag == 0 ||
                       (mag != 1 && (std::abs(t - told_) > unit_roundoff || mag < 2 || mag > 5));
  if (invalid) {
    iflag = 6;
    if (!bad_arrays) std::copy(ypout_.begin(), ypout_.end(), yp.begin());
    return;
  }

  step_state& s = st_;
  const double del = tout - t;
  const double absdel = std::abs(del);
  const double tend = isn < 0 ? tout : t + 10.0 * del;
  int nostep = 0;
  int kle4 = 0;
  bool stiff = false;
  const double releps = relerr_ / eps;
  const double abseps = abserr_ / eps;
  s.eps = eps;

  if (mag == 1 || isnold_ < 0 || delsgn_ * del <= 0.0) {
    s.start = true;
    s.x = t;
    std::copy(y.begin(), y.end(), yy_.begin());
    delsgn_ = del > 0.0 ? 1.0 : -1.0;
    s.h = with_sign_of(std::max(std::abs(tout - s.x), fouru * std::abs(s.x)), tout - s.x);
  }

  // Ends a call that stops short of tout with the state at x.
  auto stop_at_x = [&](int outcome) {
    iflag = outcome;
    std::copy(yy_.begin(), yy_.end(), y.begin());
    t = s.x;
    told_ = s.x;
    isnold_ = 1;
  };

  for (;;) {
    if (std::abs(s.x - t) >= absdel) {
      intrp(s, yy_, tout, y, ypout_);
      iflag = 2;
      t = tout;
      told_ = tout;
      isnold_ = isn;
      break;
    }
    if (isn < 0 && std::abs(tout - s.x) < fouru * std::abs(s.x)) {
      // May not pass tout and close enough: one Euler extrapolation.
      const double h = tout - s.x;
      f_(s.x, yy_, s.yp);
      for (std::size_t l = 0; l < nn; ++l) y[l] = yy_[l] + h * s.yp[l];
      iflag = 2;
      t = tout;
      told_ = tout;
      isnold_ = isn;
      break;
    }
    if (nostep >= max_steps) {
      stop_at_x(isn * (stiff ? 5 : 4));
      break;
    }

    s.h = with_sign_of(std::min(std::abs(s.h), std::abs(tend - s.x)), s.h);
    bool weights_usable = true;
    for (std::size_t l = 0; l < nn; ++l) {
      wt_[l] = releps * std::abs(yy_[l]) + abseps;
      weights_usable = weights_usable && wt_[l] > 0.0 && std::isfinite(wt_[l]);
    }
    // A zero weight (a vanishing component under a pure relative test) or a
    // non-finite one (a non-finite state) leaves no error norm to control.
    if (!weights_usable) {
      stop_at_x(6);
      break;
    }

    const step_result r = step(s, yy_, wt_, f_);
    if (r == step_result::crash) {
      relerr_ = releps * s.eps;
      abserr_ = abseps * s.eps;
      stop_at_x(isn * 3);
      break;
    }
    if (r == step_result::failed) {
      stop_at_x(6);
      break;
    }

    ++nostep;
    if (s.kold > 4) {
      kle4 = 0;
    } else {
      ++kle4;
      if (kle4 >= stiff_steps) stiff = true;
    }
  }

  std::copy(ypout_.begin(), ypout_.end(), yp.begin());
}

ode_solver_ode113::step_result ode_solver_ode113::step(step_state& s, std::span<double> y,
                                                       std::span<const double> wt, const ode_rhs& f) {
  const std::size_t n = static_cast<std::size_t>(s.n);
  // 1-based views of the coefficient vectors, as the formulas are written.
  auto psi = [&s](int i) -> double& { return s.psi[static_cast<std::size_t>(i - 1)]; };
  auto alpha = [&s](int i) -> double& { return s.alpha[static_cast<std::size_t>(i - 1)]; };
  auto beta = [&s](int i) -> double& { return s.beta[static_cast<std::size_t>(i - 1)]; };
  auto sigma = [&s](int i) -> double& { return s.sigma[static_cast<std::size_t>(i - 1)]; };
  auto v = [&s](int i) -> double& { return s.v[static_cast<std::size_t>(i - 1)]; };
  auto w = [&s](int i) -> double& { return s.w[static_cast<std::size_t>(i - 1)]; };
  auto g = [&s](int i) -> double& { return s.g[static_cast<std::size_t>(i - 1)]; };
  auto gs = [](int i) { return gstr[static_cast<std::size_t>(i - 1)]; };
  double* const p = s.p.data();
  double* const yp = s.yp.data();

  // Block 0: is the step possible at all; on the first step of an
  // integration evaluate the derivative and choose the step size.
  if (std::abs(s.h) < fouru * std::abs(s.x) || s.h == 0.0) {
    s.h = with_sign_of(fouru * std::abs(s.x), s.h);
    return step_result::crash;
  }
  const double p5eps = 0.5 * s.eps;
  double round = 0.0;
  for (std::size_t l = 0; l < n; ++l) round += square(y[l] / wt[l]);
  const double rlevel = twou * std::sqrt(round);
  if (p5eps < rlevel) {
    s.eps = 2.0 * rlevel * (1.0 + fouru);
    return step_result::crash;
  }
  g(1) = 1.0;
  g(2) = 0.5;
  sigma(1) = 1.0;
  if (s.start) {
    f(s.x, y, s.yp);
    if (!ode_detail::all_finite(s.yp)) return step_result::failed;
    double* const phi1 = s.phi_col(1);
    double* const phi2 = s.phi_col(2);
    double sum = 0.0;
    for (std::size_t l = 0; l < n; ++l) {
      phi1[l] = yp[l];
      phi2[l] = 0.0;
      sum += square(yp[l] / wt[l]);
    }
    sum = std::sqrt(sum);
    double absh = std::abs(s.h);
    if (s.eps < 16.0 * sum * s.h * s.h) absh = 0.25 * std::sqrt(s.eps / sum);
    s.h = with_sign_of(std::max(absh, fouru * std::abs(s.x)), s.h);
    s.hold = 0.0;
    s.k = 1;
    s.kold = 0;
    s.start = false;
    s.phase1 = true;
    s.nornd = true;
    if (p5eps <= 100.0 * rlevel) {
      s.nornd = false;
      std::fill_n(s.phi_col(15), n, 0.0);
    }
  }
  int ifail = 0;

  for (;;) {
    // Block 1: the coefficients of the step; only those a change of step
    // size affects are recomputed.
    int k = s.k;
    const int kp1 = k + 1;
    const int kp2 = k + 2;
    const int km1 = k - 1;
    const int km2 = k - 2;
    if (std::abs(s.h - s.hold) > unit_roundoff) s.ns = 0;
    if (s.ns <= s.kold) ++s.ns;
    const int ns = s.ns;
    const int nsp1 = ns + 1;
    if (k >= ns) {
      beta(ns) = 1.0;
      alpha(ns) = 1.0 / ns;
      double temp1 = s.h * ns;
      sigma(nsp1) = 1.0;
      for (int i = nsp1; i <= k; ++i) {
        const double temp2 = psi(i - 1);
        psi(i - 1) = temp1;
        beta(i) = beta(i - 1) * psi(i - 1) / temp2;
        temp1 = temp2 + s.h;
        alpha(i) = s.h / temp1;
        sigma(i + 1) = i * alpha(i) * sigma(i);
      }
      psi(k) = temp1;

      if (ns <= 1) {
        for (int q = 1; q <= k; ++q) {
          v(q) = 1.0 / (q * (q + 1));
          w(q) = v(q);
        }
      } else {
        if (k > s.kold) {
          v(k) = 1.0 / (k * kp1);
          for (int j = 1; j <= ns - 2; ++j) {
            const int i = k - j;
            v(i) = v(i) - alpha(j + 1) * v(i + 1);
          }
        }
        const double temp5 = alpha(ns);
        for (int q = 1; q <= kp1 - ns; ++q) {
          v(q) = v(q) - temp5 * v(q + 1);
          w(q) = v(q);
        }
        g(nsp1) = w(1);
      }
      for (int i = ns + 2; i <= kp1; ++i) {
        const double temp6 = alpha(i - 1);
        for (int q = 1; q <= kp2 - i; ++q) w(q) = w(q) - temp6 * w(q + 1);
        g(i) = w(1);
      }
    }

    // Block 2: predict, evaluate, estimate the errors at orders k-2 .. k.
    for (int i = nsp1; i <= k; ++i) {
      const double b = beta(i);
      double* const phii = s.phi_col(i);
      for (std::size_t l = 0; l < n; ++l) phii[l] = b * phii[l];
    }
    {
      double* const phikp1 = s.phi_col(kp1);
      double* const phikp2 = s.phi_col(kp2);
      for (std::size_t l = 0; l < n; ++l) {
        phikp2[l] = phikp1[l];
        phikp1[l] = 0.0;
        p[l] = 0.0;
      }
    }
    for (int i = k; i >= 1; --i) {
      const double gi = g(i);
      double* const phii = s.phi_col(i);
      const double* const phiip1 = s.phi_col(i + 1);
      for (std::size_t l = 0; l < n; ++l) {
        p[l] = p[l] + gi * phii[l];
        phii[l] = phii[l] + phiip1[l];
      }
    }
    if (s.nornd) {
      for (std::size_t l = 0; l < n; ++l) p[l] = y[l] + s.h * p[l];
    } else {
      const double* const phi15 = s.phi_col(15);
      double* const phi16 = s.phi_col(16);
      for (std::size_t l = 0; l < n; ++l) {
        const double tau = s.h * p[l] - phi15[l];
        p[l] = y[l] + tau;
        phi16[l] = (p[l] - y[l]) - tau;
      }
    }
    const double xold = s.x;
    s.x = s.x + s.h;
    const double absh = std::abs(s.h);
    f(s.x, s.p, s.yp);

    double erkm2 = 0.0;
    double erkm1 = 0.0;
    double erk = 0.0;
    bool finite = true;
    {
      const double* const phi1 = s.phi_col(1);
      const double* const phik = s.phi_col(std::max(k, 1));
      const double* const phikm1 = s.phi_col(std::max(km1, 1));
      for (std::size_t l = 0; l < n; ++l) {
        finite = finite && std::isfinite(yp[l]);
        const double e = yp[l] - phi1[l];
        if (km2 > 0) erkm2 += square((phikm1[l] + e) / wt[l]);
        if (km2 >= 0) erkm1 += square((phik[l] + e) / wt[l]);
        erk += square(e / wt[l]);
      }
    }

    // Block 3 restores the state of the step's start (rejection or failure).
    auto restore = [&] {
      s.x = xold;
      for (int i = 1; i <= k; ++i) {
        const double b = beta(i);
        double* const phii = s.phi_col(i);
        const double* const phiip1 = s.phi_col(i + 1);
        for (std::size_t l = 0; l < n; ++l) phii[l] = (phii[l] - phiip1[l]) / b;
      }
      for (int i = 2; i <= k; ++i) psi(i - 1) = psi(i) - s.h;
    };
    if (!finite) {
      restore();
      return step_result::failed;
    }

    if (km2 > 0) erkm2 = absh * sigma(km1) * gs(km2) * std::sqrt(erkm2);
    if (km2 >= 0) erkm1 = absh * sigma(k) * gs(km1) * std::sqrt(erkm1);
    const double temp5 = absh * std::sqrt(erk);
    const double err = temp5 * (g(k) - g(kp1));
    erk = temp5 * sigma(kp1) * gs(k);
    int knew = k;
    if (km2 > 0) {
      if (std::max(erkm1, erkm2) <= erk) knew = km1;
    } else if (km2 == 0) {
      if (erkm1 <= 0.5 * erk) knew = km1;
    }

    if (!(err <= s.eps)) {
      // Block 3: rejected. Halve the step; from the third failure on use
      // order 1, from the fourth the step size the estimate asks for.
      s.phase1 = false;
      restore();
      ++ifail;
      double temp2 = 0.5;
      if (ifail >= 3) {
        knew = 1;
        if (ifail > 3 && p5eps < 0.25 * erk) temp2 = std::sqrt(p5eps / erk);
      }
      s.h = temp2 * s.h;
      s.k = knew;
      if (std::abs(s.h) < fouru * std::abs(s.x) || s.h == 0.0) {
        s.h = with_sign_of(fouru * std::abs(s.x), s.h);
        s.eps = s.eps + s.eps;
        return step_result::crash;
      }
      continue;
    }

    // Block 4: accepted. Correct, evaluate, update the differences.
    s.kold = k;
    s.hold = s.h;
    const double temp1 = s.h * g(kp1);
    {
      const double* const phi1 = s.phi_col(1);
      bool y_finite = true;
      if (s.nornd) {
        for (std::size_t l = 0; l < n; ++l) {
          y[l] = p[l] + temp1 * (yp[l] - phi1[l]);
          y_finite = y_finite && std::isfinite(y[l]);
        }
      } else {
        const double* const phi16 = s.phi_col(16);
        double* const phi15 = s.phi_col(15);
        for (std::size_t l = 0; l < n; ++l) {
          const double rho = temp1 * (yp[l] - phi1[l]) - phi16[l];
          y[l] = p[l] + rho;
          phi15[l] = (y[l] - p[l]) - rho;
          y_finite = y_finite && std::isfinite(y[l]);
        }
      }
      if (!y_finite) return step_result::failed;
    }
    f(s.x, y, s.yp);
    if (!ode_detail::all_finite(s.yp)) return step_result::failed;
    {
      double* const phi1 = s.phi_col(1);
      double* const phikp1 = s.phi_col(kp1);
      double* const phikp2 = s.phi_col(kp2);
      for (std::size_t l = 0; l < n; ++l) {
        phikp1[l] = yp[l] - phi1[l];
        phikp2[l] = phikp1[l] - phikp2[l];
      }
      for (int i = 1; i <= k; ++i) {
        double* const phii = s.phi_col(i);
        for (std::size_t l = 0; l < n; ++l) phii[l] = phii[l] + phikp1[l];
      }
    }

    // Order for the next step: estimate the error at order k+1 unless the
    // start phase raises anyway, the order is already being lowered, or the
    // step size has not been constant long enough for the estimate.
    double erkp1 = 0.0;
    if (knew == km1 || k == max_order) s.phase1 = false;
    enum class order_change { keep, raise, lower } change = order_change::keep;
    if (s.phase1) {
      change = order_change::raise;
    } else if (knew == km1) {
      change = order_change::lower;
    } else if (kp1 <= ns) {
      const double* const phikp2 = s.phi_col(kp2);
      for (std::size_t l = 0; l < n; ++l) erkp1 += square(phikp2[l] / wt[l]);
      erkp1 = absh * gs(kp1) * std::sqrt(erkp1);
      if (k == 1) {
        if (erkp1 < 0.5 * erk) change = order_change::raise;
      } else if (erkm1 <= std::min(erk, erkp1)) {
        change = order_change::lower;
      } else if (erkp1 < erk && k < max_order) {
        change = order_change::raise;
      }
    }
    if (change == order_change::raise) {
      k = kp1;
      erk = erkp1;
    } else if (change == order_change::lower) {
      k = km1;
      erk = erkm1;
    }
    s.k = k;

    // Step size for the next step with the new order.
    double hnew = s.h + s.h;
    if (!s.phase1 && !(p5eps >= erk * two[static_cast<std::size_t>(k)])) {
      hnew = s.h;
      if (p5eps < erk) {
        const double r = std::pow(p5eps / erk, 1.0 / (k + 1));
        hnew = absh * std::max(0.5, std::min(0.9, r));
        hnew = with_sign_of(std::max(hnew, fouru * std::abs(s.x)), s.h);
      }
    }
    s.h = hnew;
    return step_result::accepted;
  }
}

void ode_solver_ode113::intrp(const step_state& s, std::span<const double> yy, double xout, std::span<double> yout,
                              std::span<double> ypout) {
  const std::size_t n = static_cast<std::size_t>(s.n);
  std::array<double, 13> g{};
  std::array<double, 13> w{};
  std::array<double, 13> rho{};
  const double hi = xout - s.x;
  const int ki = s.kold + 1;
  const int kip1 = ki + 1;
  for (int i = 1; i <= ki; ++i) w[static_cast<std::size_t>(i - 1)] = 1.0 / i;
  g[0] = 1.0;
  rho[0] = 1.0;
  double term = 0.0;
  for (int j = 2; j <= ki; ++j) {
    const double psijm1 = s.psi[static_cast<std::size_t>(j - 2)];
    const double gamma = (hi + term) / psijm1;
    const double eta = hi / psijm1;
    for (int i = 1; i <= kip1 - j; ++i) {
      const auto ii = static_cast<std::size_t>(i - 1);
      w[ii] = gamma * w[ii] - eta * w[ii + 1];
    }
    g[static_cast<std::size_t>(j - 1)] = w[0];
    rho[static_cast<std::size_t>(j - 1)] = gamma * rho[static_cast<std::size_t>(j - 2)];
    term = psijm1;
  }
  std::fill_n(yout.begin(), n, 0.0);
  std::fill_n(ypout.begin(), n, 0.0);
  for (int i = ki; i >= 1; --i) {
    const double gi = g[static_cast<std::size_t>(i - 1)];
    const double ri = rho[static_cast<std::size_t>(i - 1)];
    const double* const phii = s.phi_col(i);
    for (std::size_t l = 0; l < n; ++l) {
      yout[l] = yout[l] + gi * phii[l];
      ypout[l] = ypout[l] + ri * phii[l];
    }
  }
  for (std::size_t l = 0; l < n; ++l) yout[l] = yy[l] + hi * yout[l];
}
