#pragma once
// Second-order interaction coefficients: the canonical transformation of
// free linear waves into waves with their second-order bound components.
//
// Free waves are complex canonical amplitudes b on the full wavenumber plane
// (nx, ny), x fastest, both directions in FFT order; a free wave rotates as
// b0 exp(-i omega t). The transformation adds, for every interacting pair of
// free components k1, k2, the bound waves
//   a(k1 + k2)    += A1 b1 b2            (sum mode)
//   a(-(k1 + k2)) += A3 conj(b1 b2)      (negative sum mode)
//   a(k2 - k1)    += A2 b2 conj(b1)      (difference mode)
// with the quadratic kernels of the canonical transformation of the
// water-wave Hamiltonian (Krasitskii 1994) over constant or infinite depth.
// The transformed a splits into etah and psih exactly as a linear state, so
// the bound waves appear in the elevation and the surface potential.
//
// Which pairs interact is fixed once from the nonzero entries of b0: the
// mean mode and an even count's Nyquist mode never take part, neither as
// component nor as target, and a pair interacts only when its sum or
// difference mode lies on the grid. The pairs and their coefficients are
// either stored once (precalculate; needed for the time derivative) or
// recomputed on every call (on the fly); both ways give the same sums.
//
// The one- and two-dimensional kinds (second_order_1d, second_order_2d)
// differ only in the axes they enumerate over; the enumeration, the kernels
// and the accumulation are shared here. make_second_order
// (second_order_factory.hpp) makes the kind of a grid.

#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/grid.hpp"

class second_order {
 public:
  virtual ~second_order() = default;

  // Copies nx, ny, g and h from the grid and fills omega (full plane).
  void init(const grid& sim);
  // a = b plus the bound waves of every interacting pair of b. b must be zero
  // wherever the constructor's b0 was zero. Both (nx, ny).
  void add_second_order(std::span<const complex> b, std::span<complex> a);
  // d a / dt of add_second_order(b exp(-i omega t)) at t = 0. Needs stored
  // coefficients: without them it throws a run_error (an error stop).
  void amplitudes_time_derivative(std::span<const complex> b, std::span<complex> dadt);

  // Counts and stores the pairs with their coefficients and prints the
  // counts and the elapsed processor time on the console. After a failed
  // allocation the object works on the fly.
  virtual void precalculate() = 0;
  // On-the-fly contributions of the current amplitudes b (flattened) to the
  // sum modes s, the negative sum modes m and the difference modes d.
  virtual void superharmonic_direct(std::span<const complex> b, std::span<complex> s, std::span<complex> m) = 0;
  virtual void subharmonic_direct(std::span<const complex> b, std::span<complex> d) = 0;

  // Kernels on dimensionless waves (g = 1, omega = sqrt(q)) with q the
  // dispersion function |k| tanh(|k| h) and the scalar products of the wave
  // vectors: V1 and V3 of k0, k1, k2 from (q0, q1, q2, k0.k1, k0.k2, k1.k2).
  static double core_v1(double q0, double q1, double q2, double k01, double k02, double k12);
  static double core_v3(double q0, double q1, double q2, double k01, double k02, double k12);
  // A1 (sum), A2 (difference, k0 = k2 - k1) and A3 (negative sum), same arguments.
  static double core_a1(double q0, double q1, double q2, double k01, double k02, double k12);
  static double core_a2(double q0, double q1, double q2, double k01, double k02, double k12);
  static double core_a3(double q0, double q1, double q2, double k01, double k02, double k12);
  // Largest number of bytes the stored pair lists may take (32 per sum pair,
  // 20 per difference pair); 0 (the default) means the physical memory.
  // Lists beyond it count as a failed allocation.
  static void set_list_memory_limit(std::int64_t bytes);

  // 1 / (4 sqrt 2), the factor of V1 and V3.
  static constexpr double kernel_factor = 0.1767766952966369;

  // One direction of the wavenumber plane in increasing mode order. Ordered
  // position p holds mode[p] with storage index order[p] (0-based) and
  // wavenumber k[p]. Modes lo..hi are the ones that interact (components and
  // targets): for an even count n = 2c the modes -(c-1)..c-1, for an odd
  // count n = 2c+1 the modes -c..c; an empty range (lo > hi) takes no part.
  struct mode_axis {
    std::int32_t n = 0;
    std::int32_t lo = 0;
    std::int32_t hi = -1;
    std::int32_t zero = 0;  // ordered position of mode 0
    std::vector<std::int32_t> order;
    std::vector<std::int32_t> mode;
    std::vector<double> k;

    mode_axis() = default;
    // n points with wavenumber step dk; interacting only when active.
    mode_axis(std::int64_t n, double dk, bool active);
    std::int32_t position(std::int32_t m) const { return m + zero; }
    double wavenumber(std::int32_t m) const { return k[static_cast<std::size_t>(position(m))]; }
    bool holds(std::int32_t m) const { return m >= lo && m <= hi; }
  };

  // Sizes, gravity, depth (h <= 0: infinite depth).
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  double g = 0.0;
  double h = 0.0;
  // Pair counts: set when counted (precalculation or first on-the-fly call).
  std::int64_t n_sum = 0;
  std::int64_t n_diff = 0;
  // Stored pairs (0-based storage indices) and their coefficients.
  std::vector<double> coef_sum;
  std::vector<double> coef_diff;
  std::vector<double> coef_minus;
  std::vector<std::int32_t> sum_first;
  std::vector<std::int32_t> sum_second;
  std::vector<std::int32_t> diff_conj;
  std::vector<std::int32_t> diff_plain;
  std::vector<std::int32_t> sum_target;
  std::vector<std::int32_t> diff_target;
  std::vector<std::int32_t> minus_target;
  // Linear angular frequency of every point of the full plane.
  std::vector<double> omega;
  bool precalc_requested = false;
  bool precalc_done = false;
  // Flattened initial amplitudes: the pairs that interact.
  std::vector<complex> b0;
  mode_axis x_axis;
  mode_axis y_axis;

 protected:
  second_order() = default;
  second_order(const second_order&) = default;
  second_order& operator=(const second_order&) = default;
  second_order(second_order&&) = default;
  second_order& operator=(second_order&&) = default;

  // Shared set-up of a kind: init, b0, the two axes and the per-position
  // tables. y_active false: the y direction takes no part (nothing interacts).
  void setup(const grid& sim, std::span<const complex> b0_in, bool precalc, bool y_active);

  // Counts and stores both pair lists; prints the console lines. seconds
  // turns the elapsed processor time into the whole seconds printed.
  void precalculate_pairs(long long (*seconds)(double));
  // Stores the sum pairs (failed 1 when a list could not be allocated).
  void precalculate_superharmonic(std::int32_t& failed);
  void precalculate_subharmonic(std::int32_t& failed);
  // On-the-fly accumulation through the same enumeration.
  void superharmonic_pairs(std::span<const complex> b, std::span<complex> s, std::span<complex> m);
  void subharmonic_pairs(std::span<const complex> b, std::span<complex> d);

 private:
  // Calls visit(first, second, target, minus_target, coef_sum, coef_minus)
  // for every sum pair in enumeration order, with the coefficients before the
  // factor g^(-1/4) (0 when with_coefficients is false); returns the count.
  template <bool with_coefficients, class Visit>
  std::int64_t for_each_sum_pair(Visit&& visit) const;
  // visit(conj, plain, target, coef_diff) for every difference pair.
  template <bool with_coefficients, class Visit>
  std::int64_t for_each_diff_pair(Visit&& visit) const;

  // Ordered linear position px + nx py of the mode (mx, my).
  std::size_t position_of(std::int32_t mx, std::int32_t my) const {
    return static_cast<std::size_t>(x_axis.position(mx)) +
           static_cast<std::size_t>(x_axis.n) * static_cast<std::size_t>(y_axis.position(my));
  }

  // Per ordered linear position px + nx_pos py: dispersion q, whether the
  // component interacts, and its storage index.
  std::vector<double> q_pos_;
  std::vector<char> active_pos_;
  std::vector<std::int32_t> storage_pos_;
};
