/*
 * Adds second-order bound waves to free linear waves by summing products of amplitude pairs times
 * kernel coefficients. setup builds the axes and per-position tables that two pair enumerators
 * read; counting, storing and on-the-fly summing differ in the callback they pass to these
 * enumerators. Precalculation runs one pass to size the lists and a second to fill them, and
 * precalc_done then selects the stored lists in add_second_order. setup has to come before any
 * pair work, and amplitudes_time_derivative also needs a completed precalculation.
 */
#include "models/second_order.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "frame/io.hpp"
#include "frame/layout.hpp"
#include "state/run_error.hpp"
#include "state/stop_signal.hpp"

namespace {

// Plain complex products (no special-value recovery in the hot loops).
inline complex mul(complex a, complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline complex scale(double c, complex a) { return {c * a.real(), c * a.imag()}; }
// i w z and -i w z.
inline complex times_i(double w, complex z) { return {-w * z.imag(), w * z.real()}; }
inline complex times_minus_i(double w, complex z) { return {w * z.imag(), -w * z.real()}; }

// Bytes the stored lists of this process may take: the set limit, or the
// physical memory. An allocation beyond it would only seem to succeed (the
// system hands out pages on first use) and end the process later.
std::int64_t list_memory_limit = 0;

std::int64_t list_memory_available() {
  if (list_memory_limit > 0) return list_memory_limit;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  // sysconf reports failure as -1; the size is then unknown and no bound is applied.
  if (pages <= 0 || page_size <= 0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(pages) * static_cast<std::int64_t>(page_size);
}

// Allocates every list to n entries; false when any allocation fails or the
// lists would not fit beside those already stored (used bytes). The lists
// allocated before a failure stay as they are.
template <class... Lists>
bool allocate_lists(std::int64_t n, std::int64_t used, Lists&... lists) {
  // Sums the element sizes over the pack: two double and four int32 lists give 32 bytes per sum
  // pair, one double and three int32 lists give 20 per difference pair.
  const std::int64_t per_entry = (static_cast<std::int64_t>(sizeof(typename Lists::value_type)) + ...);
  const std::int64_t available = list_memory_available() - used;
  // Dividing the available bytes, rather than multiplying n by per_entry, keeps a huge n from
  // overflowing. With 100 bytes left and 32 per entry the quotient is 3, so n = 4 is refused. n =
  // 0 passes even when nothing is left.
  if (n > 0 && (available <= 0 || n > available / per_entry)) return false;
  try {
    (lists.resize(static_cast<std::size_t>(n)), ...);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void allocation_failed() {
  io::console_free("Cannot allocate storage for second-order coefficients. The number of coefficients");
  io::console_free("is likely too large. Using alternative, but much slower method.");
}

void count_line(const char* what, std::int64_t count) {
  io::write_console(std::string(what) + layout::I(count, 15) + " interactions.");
}

}  // namespace

// For n = 8, c = 4 and zero = 3: positions 0..7 hold modes -3..4, and lo..hi = -3..3 leaves out
// the Nyquist mode 4. For n = 5 the modes and the range are both -2..2. An inactive axis keeps the
// default range 0..-1, so loops over it do not run.
second_order::mode_axis::mode_axis(std::int64_t n_in, double dk, bool active) : n(static_cast<std::int32_t>(n_in)) {
  const std::int32_t c = n / 2;
  zero = (n - 1) / 2;
  if (active && n >= 1) {
    lo = n % 2 == 0 ? -(c - 1) : -c;
    hi = -lo;
  }
  order.resize(static_cast<std::size_t>(n));
  mode.resize(static_cast<std::size_t>(n));
  k.resize(static_cast<std::size_t>(n));
  for (std::int32_t p = 0; p < n; ++p) {
    const std::int32_t m = p - zero;
    mode[static_cast<std::size_t>(p)] = m;
    // Negative modes sit in the upper half of FFT order: with n = 8, mode -3 is stored at index 5.
    order[static_cast<std::size_t>(p)] = m >= 0 ? m : n + m;
    k[static_cast<std::size_t>(p)] = static_cast<double>(m) * dk;
  }
}

// The limit is shared by all objects of the process and is read at the next allocation; lists
// already stored are not checked again. A value of zero or below selects the physical memory.
void second_order::set_list_memory_limit(std::int64_t bytes) { list_memory_limit = bytes; }

void second_order::init(const grid& sim) {
  nx = static_cast<std::int32_t>(sim.nx);
  ny = static_cast<std::int32_t>(sim.ny);
  g = sim.g;
  h = sim.h;
  omega = sim.get_omega_full();
}

void second_order::setup(const grid& sim, std::span<const complex> b0_in, bool precalc, bool y_active) {
  init(sim);
  b0.assign(b0_in.begin(), b0_in.end());
  x_axis = mode_axis(nx, sim.dkx, true);
  y_axis = mode_axis(ny, sim.ndim == 2 ? sim.dky : 0.0, y_active);
  precalc_done = false;
  precalc_requested = precalc;
  n_sum = 0;
  n_diff = 0;

  const std::size_t positions = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  // The tables are indexed by ordered position, so the enumerators can step through modes
  // arithmetically and touch FFT order only through storage_pos_.
  q_pos_.assign(positions, 0.0);
  active_pos_.assign(positions, 0);
  storage_pos_.assign(positions, 0);
  for (std::int32_t py = 0; py < ny; ++py) {
    for (std::int32_t px = 0; px < nx; ++px) {
      const std::size_t p = static_cast<std::size_t>(px) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(py);
      const std::int32_t mx = x_axis.mode[static_cast<std::size_t>(px)];
      const std::int32_t my = y_axis.mode[static_cast<std::size_t>(py)];
      const std::int32_t s = y_axis.order[static_cast<std::size_t>(py)] * nx + x_axis.order[static_cast<std::size_t>(px)];
      storage_pos_[p] = s;
      const double kx = x_axis.k[static_cast<std::size_t>(px)];
      const double ky = y_axis.k[static_cast<std::size_t>(py)];
      // On the ky = 0 row the absolute value gives |k| exactly, without the rounding of a square
      // and a root.
      const double k = ky == 0.0 ? std::abs(kx) : std::sqrt(kx * kx + ky * ky);
      q_pos_[p] = h > 0.0 ? k * std::tanh(h * k) : k;
      // The mean mode is excluded because its q is 0 and the kernels divide by q. Only b0 decides
      // here, so amplitudes passed later cannot bring in new pairs.
      active_pos_[p] = x_axis.holds(mx) && y_axis.holds(my) && !(mx == 0 && my == 0) &&
                       std::abs(b0[static_cast<std::size_t>(s)]) > 0.0;
    }
  }
}

// All three q must be positive, since each root divides by two of them; the enumerators ensure
// this by skipping the mean mode as component and as target. Infinite-depth example: k1 = k2 = 1
// and k0 = 2 give q = (2, 1, 1) and products (2, 2, 1). The first two terms vanish and the third
// is 2 * 2^(1/4), so V1 is about 0.420.
double second_order::core_v1(double q0, double q1, double q2, double k01, double k02, double k12) {
  const double r2 = std::sqrt(std::sqrt(q2 / (q0 * q1)));
  const double r1 = std::sqrt(std::sqrt(q1 / (q0 * q2)));
  const double r0 = std::sqrt(std::sqrt(q0 / (q1 * q2)));
  return kernel_factor * ((k01 - q0 * q1) * r2 + (k02 - q0 * q2) * r1 + (k12 + q1 * q2) * r0);
}

double second_order::core_v3(double q0, double q1, double q2, double k01, double k02, double k12) {
  const double r2 = std::sqrt(std::sqrt(q2 / (q0 * q1)));
  const double r1 = std::sqrt(std::sqrt(q1 / (q0 * q2)));
  const double r0 = std::sqrt(std::sqrt(q0 / (q1 * q2)));
  return kernel_factor * ((k01 + q0 * q1) * r2 + (k02 + q0 * q2) * r1 + (k12 + q1 * q2) * r0);
}

// The denominator is the mismatch between the bound wave's own frequency and the sum of its
// parents' frequencies. Continuing the example of core_v1: 1.414 - 1 - 1 = -0.586, so A1 is about
// 0.718. The coefficient grows as the mismatch shrinks, as for nearly aligned waves in shallow
// water.
double second_order::core_a1(double q0, double q1, double q2, double k01, double k02, double k12) {
  return -core_v1(q0, q1, q2, k01, k02, k12) / (std::sqrt(q0) - std::sqrt(q2) - std::sqrt(q1));
}

// Exchanging waves 0 and 2 also swaps the products k01 and k12, while k02 stays in place. The
// arguments are not symmetric: q1 belongs to the conjugated component.
double second_order::core_a2(double q0, double q1, double q2, double k01, double k02, double k12) {
  // V1 with the first and third wave exchanged: V1(k2, k1, k0).
  return -2.0 * core_v1(q2, q1, q0, k12, k02, k01) / (std::sqrt(q0) - std::sqrt(q2) + std::sqrt(q1));
}

// With positive q this denominator is a sum of positive terms and cannot vanish.
double second_order::core_a3(double q0, double q1, double q2, double k01, double k02, double k12) {
  return -core_v3(q0, q1, q2, k01, k02, k12) / (std::sqrt(q0) + std::sqrt(q2) + std::sqrt(q1));
}

// No filter depends on with_coefficients, so the counting pass and the coefficient pass visit the
// same pairs in the same order. The list sizes rely on this.
template <bool with_coefficients, class Visit>
std::int64_t second_order::for_each_sum_pair(Visit&& visit) const {
  const mode_axis& X = x_axis;
  const mode_axis& Y = y_axis;
  const auto pos = [this](std::int32_t mx, std::int32_t my) { return position_of(mx, my); };
  const auto kx = [this](std::int32_t m) { return x_axis.wavenumber(m); };
  const auto ky = [this](std::int32_t m) { return y_axis.wavenumber(m); };
  std::int64_t count = 0;
  // First component ascending in (y, x); the second one no later in that
  // order, so each unordered pair (a component with itself included) once.
  for (std::int32_t my1 = Y.lo; my1 <= Y.hi; ++my1) {
    for (std::int32_t mx1 = X.lo; mx1 <= X.hi; ++mx1) {
      check_stop_signal();  // the pairs of large seas take long
      const std::size_t p1 = pos(mx1, my1);
      if (!active_pos_[p1]) continue;
      // These bounds keep both the second component and the sum mode inside lo..hi. With the range
      // -3..3 and my1 = 2, my2 runs from -3 to min(3, 1, 2) = 1; my2 = 2 is left out because the
      // sum 4 is off the grid.
      const std::int32_t y_from = std::max(Y.lo, Y.lo - my1);
      const std::int32_t y_to = std::min({Y.hi, Y.hi - my1, my1});
      const std::int32_t x_from = std::max(X.lo, X.lo - mx1);
      const std::int32_t x_hi = std::min(X.hi, X.hi - mx1);
      for (std::int32_t my2 = y_from; my2 <= y_to; ++my2) {
        // Within the same row the second mode may not pass the first, so modes 1 and 2 meet only
        // when mx1 = 2.
        const std::int32_t x_to = my2 == my1 ? std::min(x_hi, mx1) : x_hi;
        for (std::int32_t mx2 = x_from; mx2 <= x_to; ++mx2) {
          const std::size_t p2 = pos(mx2, my2);
          if (!active_pos_[p2]) continue;
          const std::int32_t sx = mx1 + mx2;
          const std::int32_t sy = my1 + my2;
          // Opposite components would feed the mean mode, where q0 = 0 makes the kernels divide by
          // zero.
          if (sx == 0 && sy == 0) continue;
          ++count;
          const std::size_t ps = pos(sx, sy);
          // lo..hi is symmetric about 0, so the negative of a sum mode on the grid is on the grid
          // too.
          const std::size_t pm = pos(-sx, -sy);
          double cs = 0.0;
          double cm = 0.0;
          if constexpr (with_coefficients) {
            const double k0x = kx(sx), k0y = ky(sy), k1x = kx(mx1), k1y = ky(my1), k2x = kx(mx2), k2y = ky(my2);
            const double q0 = q_pos_[ps], q1 = q_pos_[p1], q2 = q_pos_[p2];
            const double d01 = k0x * k1x + k0y * k1y;
            const double d02 = k0x * k2x + k0y * k2y;
            const double d12 = k1x * k2x + k1y * k2y;
            // A component paired with itself enters the product once.
            const double f = p1 == p2 ? 1.0 : 2.0;
            cs = f * core_a1(q0, q1, q2, d01, d02, d12);
            // The negative sum mode -k0 has the same q and opposite products.
            cm = f * core_a3(q0, q1, q2, -d01, -d02, d12);
          }
          visit(storage_pos_[p1], storage_pos_[p2], storage_pos_[ps], storage_pos_[pm], cs, cm);
        }
      }
    }
  }
  return count;
}

template <bool with_coefficients, class Visit>
std::int64_t second_order::for_each_diff_pair(Visit&& visit) const {
  const mode_axis& X = x_axis;
  const mode_axis& Y = y_axis;
  const auto pos = [this](std::int32_t mx, std::int32_t my) { return position_of(mx, my); };
  const auto kx = [this](std::int32_t m) { return x_axis.wavenumber(m); };
  const auto ky = [this](std::int32_t m) { return y_axis.wavenumber(m); };
  std::int64_t count = 0;
  // Every ordered pair of distinct components: the first enters conjugated.
  for (std::int32_t my1 = Y.lo; my1 <= Y.hi; ++my1) {
    for (std::int32_t mx1 = X.lo; mx1 <= X.hi; ++mx1) {
      check_stop_signal();  // the pairs of large seas take long
      const std::size_t p1 = pos(mx1, my1);
      if (!active_pos_[p1]) continue;
      // These bounds keep the difference mode inside lo..hi. With the range -3..3 and mx1 = 2, mx2
      // runs from -1 to 3 and the differences from -3 to 1.
      const std::int32_t y_from = std::max(Y.lo, my1 + Y.lo);
      const std::int32_t y_to = std::min(Y.hi, my1 + Y.hi);
      const std::int32_t x_from = std::max(X.lo, mx1 + X.lo);
      const std::int32_t x_to = std::min(X.hi, mx1 + X.hi);
      for (std::int32_t my2 = y_from; my2 <= y_to; ++my2) {
        for (std::int32_t mx2 = x_from; mx2 <= x_to; ++mx2) {
          const std::size_t p2 = pos(mx2, my2);
          if (!active_pos_[p2]) continue;
          const std::int32_t dx = mx2 - mx1;
          const std::int32_t dy = my2 - my1;
          // Drops a component paired with itself, whose difference is the mean mode with q = 0.
          if (dx == 0 && dy == 0) continue;
          ++count;
          const std::size_t pd = pos(dx, dy);
          double cd = 0.0;
          if constexpr (with_coefficients) {
            const double k0x = kx(dx), k0y = ky(dy), k1x = kx(mx1), k1y = ky(my1), k2x = kx(mx2), k2y = ky(my2);
            const double d01 = k0x * k1x + k0y * k1y;
            const double d02 = k0x * k2x + k0y * k2y;
            const double d12 = k1x * k2x + k1y * k2y;
            // Both orders of a pair are visited and feed opposite targets: modes (1, 3) reach 2
            // and (3, 1) reach -2, each with its own coefficient.
            cd = core_a2(q_pos_[pd], q_pos_[p1], q_pos_[p2], d01, d02, d12);
          }
          visit(storage_pos_[p1], storage_pos_[p2], storage_pos_[pd], cd);
        }
      }
    }
  }
  return count;
}

void second_order::precalculate_superharmonic(std::int32_t& failed) {
  // The empty callback makes this a pure count, needed because the lists are sized once before
  // they are filled by index.
  n_sum = for_each_sum_pair<false>([](auto...) {});
  count_line("Superharmonic:", n_sum);
  if (!allocate_lists(n_sum, 0, coef_sum, coef_minus, sum_first, sum_second, sum_target, minus_target)) {
    // n_sum keeps its count after a failure, so a nonzero count is not printed again by the
    // on-the-fly path.
    allocation_failed();
    failed = 1;
    return;
  }
  failed = 0;
  std::size_t p = 0;
  for_each_sum_pair<true>([&](std::int32_t first, std::int32_t second, std::int32_t target, std::int32_t minus,
                              double cs, double cm) {
    sum_first[p] = first;
    sum_second[p] = second;
    sum_target[p] = target;
    minus_target[p] = minus;
    coef_sum[p] = cs;
    coef_minus[p] = cm;
    ++p;
  });
  // The kernels are written for g = 1, and g^(-1/4) restores the dimension; for g = 9.81 the
  // factor is about 0.565.
  const double G = 1.0 / std::sqrt(std::sqrt(g));
  for (double& c : coef_sum) c *= G;
  for (double& c : coef_minus) c *= G;
}

void second_order::precalculate_subharmonic(std::int32_t& failed) {
  n_diff = for_each_diff_pair<false>([](auto...) {});
  count_line("Subharmonic:", n_diff);
  const std::int64_t used = static_cast<std::int64_t>(coef_sum.size()) * 32;  // the sum lists stored before
  if (!allocate_lists(n_diff, used, coef_diff, diff_conj, diff_plain, diff_target)) {
    allocation_failed();
    failed = 1;
    return;
  }
  failed = 0;
  std::size_t p = 0;
  for_each_diff_pair<true>([&](std::int32_t conj, std::int32_t plain, std::int32_t target, double cd) {
    diff_conj[p] = conj;
    diff_plain[p] = plain;
    diff_target[p] = target;
    coef_diff[p] = cd;
    ++p;
  });
  const double G = 1.0 / std::sqrt(std::sqrt(g));
  for (double& c : coef_diff) c *= G;
}

void second_order::precalculate_pairs(long long (*seconds)(double)) {
  const double t0 = io::cpu_time();
  io::write_console("Calculating coefficients for second-order theory...");
  std::int32_t failed_sum = 0;
  std::int32_t failed_diff = 0;
  precalculate_superharmonic(failed_sum);
  // The difference pairs are counted and reported even when the sum lists failed.
  precalculate_subharmonic(failed_diff);
  // One flag covers both kinds of pairs, so a single failure sends both to the on-the-fly path and
  // any lists already filled go unused.
  if (failed_sum == 1 || failed_diff == 1) {
    precalc_done = false;
    return;
  }
  const double t1 = io::cpu_time();
  io::write_console("   Done in" + layout::I(seconds(t1 - t0), 6) + " seconds.");
  precalc_done = true;
}

// Adds into s and m without clearing them, so the caller passes zeroed arrays. G multiplies the
// coefficient before the product, in the same order as in the stored lists.
void second_order::superharmonic_pairs(std::span<const complex> b, std::span<complex> s, std::span<complex> m) {
  const double G = 1.0 / std::sqrt(std::sqrt(g));
  const std::int64_t count =
      for_each_sum_pair<true>([&](std::int32_t first, std::int32_t second, std::int32_t target, std::int32_t minus,
                                  double cs, double cm) {
        const complex P = mul(b[static_cast<std::size_t>(first)], b[static_cast<std::size_t>(second)]);
        s[static_cast<std::size_t>(target)] += scale(cs * G, P);
        m[static_cast<std::size_t>(minus)] += scale(cm * G, std::conj(P));
      });
  if (n_sum == 0) {
    n_sum = count;
    count_line("Superharmonic:", n_sum);
  }
}

// Like the sum version, this accumulates into d and expects it zeroed on entry.
void second_order::subharmonic_pairs(std::span<const complex> b, std::span<complex> d) {
  const double G = 1.0 / std::sqrt(std::sqrt(g));
  const std::int64_t count =
      for_each_diff_pair<true>([&](std::int32_t conj, std::int32_t plain, std::int32_t target, double cd) {
        const complex P = mul(b[static_cast<std::size_t>(plain)], std::conj(b[static_cast<std::size_t>(conj)]));
        d[static_cast<std::size_t>(target)] += scale(cd * G, P);
      });
  if (n_diff == 0) {
    n_diff = count;
    count_line("Subharmonic:", n_diff);
  }
}

void second_order::add_second_order(std::span<const complex> b, std::span<complex> a) {
  // Working from a copy lets a and b share storage, and the pair sums read only the unmodified
  // free amplitudes.
  const std::vector<complex> bf(b.begin(), b.end());
  const std::size_t n = bf.size();
  std::vector<complex> S(n), D(n), M(n);
  if (precalc_requested && precalc_done) {
    for (std::size_t p = 0; p < coef_sum.size(); ++p) {
      const complex P = mul(bf[static_cast<std::size_t>(sum_first[p])], bf[static_cast<std::size_t>(sum_second[p])]);
      S[static_cast<std::size_t>(sum_target[p])] += scale(coef_sum[p], P);
      M[static_cast<std::size_t>(minus_target[p])] += scale(coef_minus[p], std::conj(P));
    }
    for (std::size_t p = 0; p < coef_diff.size(); ++p) {
      const complex P = mul(bf[static_cast<std::size_t>(diff_plain[p])], std::conj(bf[static_cast<std::size_t>(diff_conj[p])]));
      D[static_cast<std::size_t>(diff_target[p])] += scale(coef_diff[p], P);
    }
  } else {
    superharmonic_direct(bf, S, M);
    subharmonic_direct(bf, D);
  }
  for (std::size_t k = 0; k < n; ++k) a[k] = ((bf[k] + S[k]) + D[k]) + M[k];
}

// Differentiates each product through its rotation. b1 b2 turns as exp(-i (w1 + w2) t), which
// gives -i W, and its conjugate gives +i W.
void second_order::amplitudes_time_derivative(std::span<const complex> b, std::span<complex> dadt) {
  if (!precalc_requested || !precalc_done)
    throw run_error(
        listing_free("Cannot use second_order_amplitudes_time_derivative without precalculation of coefficients."));
  const std::vector<complex> bf(b.begin(), b.end());
  const std::size_t n = bf.size();
  std::vector<complex> S(n), D(n), M(n);
  for (std::size_t p = 0; p < coef_sum.size(); ++p) {
    const auto k1 = static_cast<std::size_t>(sum_first[p]);
    const auto k2 = static_cast<std::size_t>(sum_second[p]);
    const double W = omega[k1] + omega[k2];
    const complex P = mul(bf[k1], bf[k2]);
    S[static_cast<std::size_t>(sum_target[p])] += scale(coef_sum[p], times_minus_i(W, P));
    M[static_cast<std::size_t>(minus_target[p])] += scale(coef_minus[p], times_i(W, std::conj(P)));
  }
  for (std::size_t p = 0; p < coef_diff.size(); ++p) {
    const auto kc = static_cast<std::size_t>(diff_conj[p]);
    const auto kp = static_cast<std::size_t>(diff_plain[p]);
    const complex P = mul(bf[kp], std::conj(bf[kc]));
    // b2 conj(b1) turns as exp(i (w1 - w2) t), hence the signed difference: with omega 1.0 for the
    // conjugated wave and 1.5 for the plain one the factor is -0.5 i.
    D[static_cast<std::size_t>(diff_target[p])] += scale(coef_diff[p], times_i(omega[kc] - omega[kp], P));
  }
  for (std::size_t k = 0; k < n; ++k) dadt[k] = ((times_minus_i(omega[k], bf[k]) + S[k]) + D[k]) + M[k];
}
