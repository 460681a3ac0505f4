#include "numerics/ode_solver_ode113.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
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

// The passes over the components take them two at a time, the width of the
// baseline SSE2 registers (a GCC and Clang vector type), with every column
// a pass needs held in registers; a last odd component goes as a double.
// Every operation is the one of the column-by-column formulas, lane by
// lane, and sums over the components take the lanes in component order.
using component_pair = double __attribute__((vector_size(16)));
using bits_pair = std::uint64_t __attribute__((vector_size(16)));

template <class Body>
void for_components(std::size_t n, Body&& body) {
  std::size_t l = 0;
  for (; l + 2 <= n; l += 2) body(component_pair{}, l);
  if (l < n) body(0.0, l);
}

template <class T>
T load(const double* a) {
  T v;
  std::memcpy(&v, a, sizeof v);
  return v;
}
template <class T>
void store(double* a, T v) {
  std::memcpy(a, &v, sizeof v);
}

template <class T>
T square(T v) {
  return v * v;
}

double abs_of(double v) { return std::abs(v); }
component_pair abs_of(component_pair v) {
  constexpr std::uint64_t magnitude = ~(std::uint64_t{1} << 63);
  return std::bit_cast<component_pair>(std::bit_cast<bits_pair>(v) & magnitude);
}

void add_in_order(double& sum, double q) { sum += q; }
void add_in_order(double& sum, component_pair q) {
  sum += q[0];
  sum += q[1];
}

// Flags of bad values, ORed together instead of branching: the comparisons
// of isfinite(v) and of w > 0 and isfinite(w), lane by lane (a vector
// comparison gives all ones for true).
constexpr double largest = std::numeric_limits<double>::max();
std::uint64_t nonfinite(double v) { return !(std::abs(v) <= largest); }
std::uint64_t nonfinite(component_pair v) {
  const auto finite = abs_of(v) <= largest;
  return static_cast<std::uint64_t>(~(finite[0] & finite[1]));
}
std::uint64_t not_positive_finite(double w) { return !(w > 0.0 && w <= largest); }
std::uint64_t not_positive_finite(component_pair w) {
  const auto usable = (w > 0.0) & (w <= largest);
  return static_cast<std::uint64_t>(~(usable[0] & usable[1]));
}

// Sum of (a / wt)^2 over the components.
double weighted_square_sum(const double* a, const double* wt, std::size_t n) {
  double sum = 0.0;
  for_components(n, [&](auto tag, std::size_t l) {
    using T = decltype(tag);
    add_in_order(sum, square(load<T>(a + l) / load<T>(wt + l)));
  });
  return sum;
}

// Error weights wt = releps |y| + abseps at l, with the sum of (y / wt)^2
// for the rounding level and the flag of an unusable weight.
template <class T>
void weigh_at(std::size_t l, const double* y, double* wt, double releps, double abseps, double& round,
              std::uint64_t& unusable) {
  const T yl = load<T>(y + l);
  const T w = releps * abs_of(yl) + abseps;
  store<T>(wt + l, w);
  unusable |= not_positive_finite(w);
  add_in_order(round, square(yl / w));
}

// What the prediction reads besides the columns of phi.
struct prediction {
  double* phi;
  std::size_t stride;
  int k, nsp1;
  int unrestored;  // phi(1..unrestored) first restored after a rejected attempt
  int pending;     // phi(1..pending) first receive phi(pending+1)
  const double* g;
  const double* beta;
  const double* restore_beta;
  double h;
  bool nornd;
  const double* y;
  double* p;
  double* col(int c) const { return phi + static_cast<std::size_t>(c - 1) * stride; }
};

// phi(1..k) at l back from a prediction to the start of the step,
// phi(i) = (phi(i) - phi(i+1)) / beta(i) for rising i, with the beta of that
// prediction.
template <class T>
void restore_at(std::size_t l, double* phi, std::size_t stride, int k, const double* beta) {
  for (int i = 1; i <= k; ++i) {
    double* const ci = phi + static_cast<std::size_t>(i - 1) * stride + l;
    const T r = load<T>(ci) - load<T>(ci + stride);
    const double b = beta[i - 1];
    // Division by a beta of exactly 1 (as at the orders up to ns) changes nothing.
    store<T>(ci, b == 1.0 ? r : r / b);
  }
}

// The prediction at l: restore or bring the differences up to date, then
// phi(k+2) = phi(k+1), phi(k+1) = 0 and, for falling i, p += g(i) phi(i)
// and phi(i) += phi(i+1), phi(i) first scaled by beta(i) above order ns;
// p = y + h p, with the rounding compensation unless nornd.
template <class T>
void predict_at(std::size_t l, const prediction& a) {
  restore_at<T>(l, a.phi, a.stride, a.unrestored, a.restore_beta);
  T d{};
  if (a.pending > 0) d = load<T>(a.col(a.pending + 1) + l);
  {
    double* const ckp1 = a.col(a.k + 1) + l;
    T top = load<T>(ckp1);
    if (a.k + 1 <= a.pending) top = top + d;
    store<T>(a.col(a.k + 2) + l, top);
    store<T>(ckp1, T{});
  }
  T acc{};
  T carry{};
  for (int i = a.k; i >= 1; --i) {
    double* const ci = a.col(i) + l;
    T v = load<T>(ci);
    if (i <= a.pending) v = v + d;
    if (i >= a.nsp1) v = a.beta[i - 1] * v;
    acc = acc + a.g[i - 1] * v;
    v = v + carry;
    store<T>(ci, v);
    carry = v;
  }
  const T yv = load<T>(a.y + l);
  if (a.nornd) {
    store<T>(a.p + l, yv + a.h * acc);
  } else {
    const T tau = a.h * acc - load<T>(a.col(15) + l);
    const T pv = yv + tau;
    store<T>(a.p + l, pv);
    store<T>(a.col(16) + l, (pv - yv) - tau);
  }
}

// The sums of the squared weighted error estimates at orders k, k-1 and
// k-2 (the last two as far as `orders` asks), with e = yp - phi(1); false
// when a derivative is not finite.
template <int orders>
bool error_sums(std::size_t n, const double* yp, const double* phi1, const double* phik, const double* phikm1,
                const double* wt, double& erk, double& erkm1, double& erkm2) {
  std::uint64_t bad = 0;
  for_components(n, [&](auto tag, std::size_t l) {
    using T = decltype(tag);
    const T ypl = load<T>(yp + l);
    bad |= nonfinite(ypl);
    const T e = ypl - load<T>(phi1 + l);
    const T w = load<T>(wt + l);
    if constexpr (orders >= 3) add_in_order(erkm2, square((load<T>(phikm1 + l) + e) / w));
    if constexpr (orders >= 2) add_in_order(erkm1, square((load<T>(phik + l) + e) / w));
    add_in_order(erk, square(e / w));
  });
  return bad == 0;
}

// What the update after an accepted step reads and writes.
struct difference_update {
  const double* yp;
  const double* phi1;
  double* phikp1;
  double* phikp2;
  const double* wt;
  const double* y;
  double* wt_new;  // may be wt: each weight is read before it is renewed
  double releps, abseps;
};

// The new differences phi(k+1) = yp - phi(1) and phi(k+2) = phi(k+1) -
// phi(k+2), with the sum of (phi(k+2) / wt)^2 for the estimate at order k+1
// and the new error weights and their sum.
template <bool estimate, bool renew>
void update_differences(std::size_t n, const difference_update& a, double& erkp1, double& round,
                        std::uint64_t& yp_bad, std::uint64_t& unusable) {
  for_components(n, [&](auto tag, std::size_t l) {
    using T = decltype(tag);
    const T ypl = load<T>(a.yp + l);
    yp_bad |= nonfinite(ypl);
    const T d = ypl - load<T>(a.phi1 + l);
    store<T>(a.phikp1 + l, d);
    const T top = d - load<T>(a.phikp2 + l);
    store<T>(a.phikp2 + l, top);
    if constexpr (estimate) add_in_order(erkp1, square(top / load<T>(a.wt + l)));
    if constexpr (renew) weigh_at<T>(l, a.y, a.wt_new, a.releps, a.abseps, round, unusable);
  });
}

// Column stride of phi: long columns padded to 32 elements past a multiple
// of 512 (4 KiB).
std::size_t column_stride(std::size_t n) {
  constexpr std::size_t page = 512, shift = 32;
  if (n < page) return n;
  return n + (page + shift - n % page) % page;
}

}  // namespace

ode_solver_ode113::zeroed_doubles::zeroed_doubles(std::size_t count)
    : data_(static_cast<double*>(std::calloc(count > 0 ? count : 1, sizeof(double)))) {
  if (!data_) throw std::bad_alloc();
}

void ode_solver_ode113::zeroed_doubles::free_deleter::operator()(double* p) const { std::free(p); }

ode_solver_ode113::step_state::step_state(std::int64_t n_in)
    : n(n_in),
      stride(column_stride(static_cast<std::size_t>(n_in))),
      phi(16 * stride),
      p(static_cast<std::size_t>(n_in)),
      yp(static_cast<std::size_t>(n_in)) {}

void ode_solver_ode113::error_weights::weigh(std::span<const double> y, double releps_in, double abseps_in) {
  releps = releps_in;
  abseps = abseps_in;
  round = 0.0;
  std::uint64_t unusable = 0;
  for_components(y.size(), [&](auto tag, std::size_t l) {
    weigh_at<decltype(tag)>(l, y.data(), wt.data(), releps, abseps, round, unusable);
  });
  usable = unusable == 0;
  current = true;
}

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
    wt_.current = false;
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
    // The weights of the last accepted step serve while the tolerances stay.
    if (!wt_.current || wt_.releps != releps || wt_.abseps != abseps) wt_.weigh(yy_, releps, abseps);
    // A zero weight (a vanishing component under a pure relative test) or a
    // non-finite one (a non-finite state) leaves no error norm to control.
    if (!wt_.usable) {
      stop_at_x(6);
      break;
    }

    const step_result r = advance(s, yy_, wt_.wt, f_, &wt_);
    if (r == step_result::crash) {
      relerr_ = releps * s.eps;
      abserr_ = abseps * s.eps;
      stop_at_x(isn * 3);
      break;
    }
    if (r == step_result::failed) {
      wt_.current = false;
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
  return advance(s, y, wt, f, nullptr);
}

ode_solver_ode113::step_result ode_solver_ode113::advance(step_state& s, std::span<double> y,
                                                          std::span<const double> wt, const ode_rhs& f,
                                                          error_weights* renew) {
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
  const double round = renew ? renew->round : weighted_square_sum(y.data(), wt.data(), n);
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
    s.pending = false;
    if (p5eps <= 100.0 * rlevel) {
      s.nornd = false;
      std::fill_n(s.phi_col(15), n, 0.0);
    }
  }
  int ifail = 0;
  // A rejected attempt leaves phi(1..unrestored) to be restored, with the
  // beta of that attempt, by the next prediction as it reads the columns.
  int unrestored = 0;
  std::array<double, 12> restore_beta{};
  auto restore_all = [&](int kr, const std::array<double, 12>& b) {
    for_components(n, [&](auto tag, std::size_t l) {
      restore_at<decltype(tag)>(l, s.phi.data(), s.stride, kr, b.data());
    });
  };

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
    // The prediction is one pass: at each component the differences are
    // first restored after a rejected attempt or receive the new difference
    // of the last accepted step, and those of orders above ns are scaled by
    // beta as the predictor reaches them.
    {
      const prediction a{s.phi.data(), s.stride, k, nsp1, unrestored, s.pending ? s.kold : 0, s.g.data(),
                         s.beta.data(), restore_beta.data(), s.h, s.nornd, y.data(), p};
      for_components(n, [&](auto tag, std::size_t l) { predict_at<decltype(tag)>(l, a); });
    }
    s.pending = false;
    unrestored = 0;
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
      if (km2 > 0) {
        finite = error_sums<3>(n, yp, phi1, phik, phikm1, wt.data(), erk, erkm1, erkm2);
      } else if (km2 == 0) {
        finite = error_sums<2>(n, yp, phi1, phik, phikm1, wt.data(), erk, erkm1, erkm2);
      } else {
        finite = error_sums<1>(n, yp, phi1, phik, phikm1, wt.data(), erk, erkm1, erkm2);
      }
    }

    // Block 3 restores the state of the step's start (rejection or failure);
    // the differences follow here or with the next prediction.
    auto restore_scalars = [&] {
      s.x = xold;
      for (int i = 2; i <= k; ++i) psi(i - 1) = psi(i) - s.h;
    };
    if (!finite) {
      restore_scalars();
      restore_all(k, s.beta);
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
      restore_scalars();
      unrestored = k;
      restore_beta = s.beta;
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
        restore_all(unrestored, restore_beta);
        return step_result::crash;
      }
      continue;
    }

    // Block 4: accepted. Correct, evaluate, update the differences.
    s.kold = k;
    s.hold = s.h;
    const double temp1 = s.h * g(kp1);
    {
      double* const yv = y.data();
      const double* const phi1 = s.phi_col(1);
      const double* const phi16 = s.phi_col(16);
      double* const phi15 = s.phi_col(15);
      std::uint64_t y_nonfinite = 0;
      for_components(n, [&](auto tag, std::size_t l) {
        using T = decltype(tag);
        const T pl = load<T>(p + l);
        const T c = temp1 * (load<T>(yp + l) - load<T>(phi1 + l));
        T yl;
        if (s.nornd) {
          yl = pl + c;
        } else {
          const T rho = c - load<T>(phi16 + l);
          yl = pl + rho;
          store<T>(phi15 + l, (yl - pl) - rho);
        }
        store<T>(yv + l, yl);
        y_nonfinite |= nonfinite(yl);
      });
      if (y_nonfinite != 0) return step_result::failed;
    }
    f(s.x, y, s.yp);

    // Order for the next step: estimate the error at order k+1 unless the
    // start phase raises anyway, the order is already being lowered, or the
    // step size has not been constant long enough for the estimate. The
    // estimate's sum is formed in the pass that updates the differences,
    // together with the new error weights.
    if (knew == km1 || k == max_order) s.phase1 = false;
    const bool estimate_kp1 = !s.phase1 && knew != km1 && kp1 <= ns;
    double erkp1 = 0.0;
    {
      const difference_update a{yp, s.phi_col(1), s.phi_col(kp1), s.phi_col(kp2), wt.data(), y.data(),
                                renew ? renew->wt.data() : nullptr, renew ? renew->releps : 0.0,
                                renew ? renew->abseps : 0.0};
      double round_next = 0.0;
      std::uint64_t yp_bad = 0;
      std::uint64_t unusable = 0;
      if (estimate_kp1 && renew) {
        update_differences<true, true>(n, a, erkp1, round_next, yp_bad, unusable);
      } else if (estimate_kp1) {
        update_differences<true, false>(n, a, erkp1, round_next, yp_bad, unusable);
      } else if (renew) {
        update_differences<false, true>(n, a, erkp1, round_next, yp_bad, unusable);
      } else {
        update_differences<false, false>(n, a, erkp1, round_next, yp_bad, unusable);
      }
      if (yp_bad != 0) return step_result::failed;
      // phi(1..k) += phi(k+1) is left to the next prediction or interpolation.
      s.pending = true;
      if (renew) {
        renew->round = round_next;
        renew->usable = unusable == 0;
      }
    }
    enum class order_change { keep, raise, lower } change = order_change::keep;
    if (s.phase1) {
      change = order_change::raise;
    } else if (knew == km1) {
      change = order_change::lower;
    } else if (kp1 <= ns) {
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
  const int pending = s.pending ? s.kold : 0;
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
  // Per component, with phi(1..kold) brought up to date where the last
  // step left that to the next prediction.
  for_components(n, [&](auto tag, std::size_t l) {
    using T = decltype(tag);
    T d{};
    if (pending > 0) d = load<T>(s.phi_col(ki) + l);
    T yo{};
    T ypo{};
    for (int i = ki; i >= 1; --i) {
      T v = load<T>(s.phi_col(i) + l);
      if (i <= pending) v = v + d;
      yo = yo + g[static_cast<std::size_t>(i - 1)] * v;
      ypo = ypo + rho[static_cast<std::size_t>(i - 1)] * v;
    }
    store<T>(yout.data() + l, load<T>(yy.data() + l) + hi * yo);
    store<T>(ypout.data() + l, ypo);
  });
}
