// Vertical transfer of a harmonic field (the velocity potential or its time
// derivative) between the free surface and a horizontal level z, by the
// order-M expansion of the high-order spectral method.
//
// Near the level the field is a sum of modal fields P_1..P_M, each given by
// its values on the level and continued vertically like a free linear wave:
// the l-th height derivative of a mode of wavenumber |k| at the level is the
// mode times |k|^l T for odd l and |k|^l for even l, T = tanh(|k| (z + h))
// (1 over infinite depth). On a surface z + d the field is the Taylor series
// sum_m sum_l d^l/l! Dz^l P_m truncated at total order M; carrying a surface
// field down to the level solves that series for the modal fields order by
// order.
//
// The work of one order is its transforms and one pass over the extended
// grid: the derivative fields D_l of the order are transformed first, each
// from its spectrum into a field of the workspace, then a single pass forms
// every Taylor term of the order at a point, the next modal field, its part
// on the second surface and the running sum, with the heights' powers built
// by repeated multiplication as the terms go up in l. Each term is formed as
// (x^l D_l) / l! and added in the order of l, so the sums are those of the
// term-by-term passes, bit for bit.

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "kinematics/kinematics.hpp"
#include "numerics/complex.hpp"
#include "numerics/vector_clones.hpp"

namespace {

// l! as the product 2 3 ... l.
constexpr double factorial(int l) {
  double f = 1.0;
  for (int i = 2; i <= l; ++i) f *= double(i);
  return f;
}

// The loops below take their count of terms L as a compile-time constant for
// the counts 1 .. 8, so that the loops over l unroll, the loop over the
// points vectorises and the divisions by 1! and 2! become the exact products
// they equal; L = 0 takes the count n at run time. f(L) with L as an
// integral constant.
template <class F>
void with_terms(int n, F&& f) {
  switch (n) {
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    case 3: return f(std::integral_constant<int, 3>{});
    case 4: return f(std::integral_constant<int, 4>{});
    case 5: return f(std::integral_constant<int, 5>{});
    case 6: return f(std::integral_constant<int, 6>{});
    case 7: return f(std::integral_constant<int, 7>{});
    case 8: return f(std::integral_constant<int, 8>{});
    default: return f(std::integral_constant<int, 0>{});
  }
}

// l! of a loop with L terms: a constant when L is, else from the table.
template <int L>
double factorial_of(int l, const double* table) {
  if constexpr (L > 0)
    return factorial(l);
  else
    return table[l];
}

// A modal field's spectrum as derivative_fields reads it: unscaled when it
// comes from the transfer's own forward transform (forward_ext_unscaled),
// which leaves the division by the point count to the pass that multiplies
// by G_l (one pass over the extended spectrum less per transform).
struct modal_spectrum {
  const complex* data;
  bool unscaled;
};

using scaling = fft_layer::point_count_scaling;

// out = G_l S, G_l = |k|^l T for odd l and |k|^l for even l, |k|^l by
// repeated multiplication; G_l multiplies both parts of a coefficient. An
// Unscaled S is first divided by the point count in a register, as
// ByReciprocal and c say, to the value the scaled transform would have
// stored, so every derivative order that reads the spectrum gets the
// product of the scaled one bit for bit.
template <int L, bool Unscaled, bool ByReciprocal>
KEPLI_VECTOR_CLONES void multiply_derivative(int l_run, std::size_t count, const double* k, const double* T,
                                             const complex* S, double c, complex* out) {
  const int l = L > 0 ? L : l_run;
  const double* s = reinterpret_cast<const double*>(S);
  double* o = reinterpret_cast<double*>(out);
#pragma GCC ivdep
  for (std::size_t i = 0; i < count; ++i) {
    double K = k[i];
    for (int j = 1; j < l; ++j) K *= k[i];
    const double g = l % 2 == 1 ? K * T[i] : K;
    double re = s[2 * i], im = s[2 * i + 1];
    if constexpr (Unscaled) {
      re = scaling::apply<ByReciprocal>(re, c);
      im = scaling::apply<ByReciprocal>(im, c);
    }
    o[2 * i] = g * re;
    o[2 * i + 1] = g * im;
  }
}

// The pass of one order of carry_to_level, over the L = j - 1 derivative
// fields R_l of order j: P_j = - sum d^l/l! R_l, out = (F or out) + P_j,
// and P_j kept in next for the next order.
template <int L, bool First, bool Keep, class Height>
KEPLI_VECTOR_CLONES void to_level_pass(int n_run, std::size_t ne, Height d, const double* const* R, const double* fac,
                                       const double* F, double* out, double* next) {
  const int n = L > 0 ? L : n_run;
#pragma GCC ivdep
  for (std::size_t i = 0; i < ne; ++i) {
    const double di = d[i];
    double P = 0.0, p = 1.0;
    for (int l = 1; l <= n; ++l) {
      p *= di;
      P -= (p * R[l - 1][i]) / factorial_of<L>(l, fac);
    }
    if constexpr (First)
      out[i] = (0.0 + F[i]) + P;
    else
      out[i] = out[i] + P;
    if constexpr (Keep) next[i] = P;
  }
}

// The pass of order m of carry_between_levels, over the L = m derivative
// fields D_l: P_(m+1) = - sum a^l/l! D_l, its part on the second surface
// Q_(m+1) = P_(m+1) + sum b^l/l! D_l, out = (F or out) + Q_(m+1), and
// P_(m+1) kept in next.
template <int L, bool First, bool Keep, class Height>
KEPLI_VECTOR_CLONES void between_pass(int n_run, std::size_t ne, Height a, Height b, const double* const* D,
                                      const double* fac, const double* F, double* out, double* next) {
  const int n = L > 0 ? L : n_run;
#pragma GCC ivdep
  for (std::size_t i = 0; i < ne; ++i) {
    const double ai = a[i], bi = b[i];
    double P = 0.0, p = 1.0;
    for (int l = 1; l <= n; ++l) {
      p *= ai;
      P -= (p * D[l - 1][i]) / factorial_of<L>(l, fac);
    }
    double Q = P;
    p = 1.0;
    for (int l = 1; l <= n; ++l) {
      p *= bi;
      Q += (p * D[l - 1][i]) / factorial_of<L>(l, fac);
    }
    if constexpr (First)
      out[i] = (0.0 + F[i]) + Q;
    else
      out[i] = out[i] + Q;
    if constexpr (Keep) next[i] = P;
  }
}

// The pass of order j of the modal potentials, over the L = j derivative
// fields R_l: W_j = sum eta^(l-1)/(l-1)! R_l to sink(i, W_j) and, for the
// next order, V = - sum eta^l/l! R_l into next.
template <int L, bool More, class Sink>
KEPLI_VECTOR_CLONES void modal_pass(int n_run, std::size_t ne, const double* eta, const double* const* R,
                                    const double* fac, double* next, Sink& sink) {
  const int n = L > 0 ? L : n_run;
#pragma GCC ivdep
  for (std::size_t i = 0; i < ne; ++i) {
    const double e = eta[i];
    double wj = 0.0, v = 0.0, p = 1.0;
    for (int l = 1; l <= n; ++l) {
      wj += (p * R[l - 1][i]) / factorial_of<L>(l - 1, fac);
      p *= e;
      if constexpr (More) v -= (p * R[l - 1][i]) / factorial_of<L>(l, fac);
    }
    sink(i, wj);
    if constexpr (More) next[i] = v;
  }
}

// Calls f with First and Keep as compile-time flags.
template <class F>
void with_flags(bool first, bool keep, F&& f) {
  using yes = std::true_type;
  using no = std::false_type;
  if (first)
    keep ? f(yes{}, yes{}) : f(yes{}, no{});
  else
    keep ? f(no{}, yes{}) : f(no{}, no{});
}

void require_size(const char* operation, std::size_t got, std::size_t expected) {
  if (got != expected)
    throw std::invalid_argument(std::string("kinematics::") + operation + ": arrays of the wrong size");
}

}  // namespace

void kinematics::reserve_transfer(std::int32_t order) const {
  transfer_workspace& w = work_;
  if (order > w.order) {
    const auto slots = static_cast<std::size_t>(order - 1);
    w.derivatives.resize(slots);
    w.spectra.resize(slots);
    w.factorial.assign(static_cast<std::size_t>(order) + 1, 1.0);
    for (std::size_t l = 2; l < w.factorial.size(); ++l) w.factorial[l] = w.factorial[l - 1] * double(l);
    w.order = order;
    rebind_scratch();
  }
  claim_scratch();
}

std::span<double> kinematics::transfer_field(std::int32_t order) const {
  reserve_transfer(std::max(order, 1));
  return work_.carried;
}

template <class Spectrum>
void kinematics::derivative_fields(std::int32_t count, std::span<const double> depth_factor,
                                   Spectrum&& spectrum) const {
  const scaling division = fft_.ext_scaling();
  for (int l = 1; l <= count; ++l) {
    const modal_spectrum S = spectrum(l);
    with_terms(l, [&](auto L) {
      auto multiply = [&](auto unscaled, auto by_reciprocal) {
        multiply_derivative<L, unscaled, by_reciprocal>(l, work_.product.size(), k_ext_.data(),
                                                        depth_factor.data(), S.data, division.factor,
                                                        work_.product.data());
      };
      if (S.unscaled)
        division.visit([&](auto by_reciprocal) { multiply(std::true_type{}, by_reciprocal); });
      else
        multiply(std::false_type{}, std::false_type{});
    });
    fft_.backward_ext_destroying(work_.product, work_.derivatives[std::size_t(l - 1)]);
  }
}

template <class Sink>
void kinematics::modal_slices(std::span<const double> eta_e, std::span<const complex> psih_e, std::int32_t count,
                              Sink&& sink) const {
  const std::size_t ne = eta_e.size();
  reserve_transfer(count + 1);
  transfer_workspace& w = work_;
  require_size("modal_potentials", ne, w.carried.size());
  require_size("modal_potentials", psih_e.size(), k_ext_.size());
  const double* fac = w.factorial.data();
  // S_1 = psih, S_(j+1) from the next modal potential V of order j.
  // (psih is the caller's scaled spectrum, the others unscaled transforms.)
  auto S = [&](int j) {
    if (j == 1) return modal_spectrum{psih_e.data(), false};
    return modal_spectrum{w.spectra[std::size_t(j - 2)].data(), true};
  };
  for (int j = 1; j <= count; ++j) {
    // R_l = Dz^l phi^(j+1-l); W_j = sum eta^(l-1)/(l-1)! R_l and, for the
    // next order, V = - sum eta^l/l! R_l.
    derivative_fields(j, tanh_kh_ext_, [&](int l) { return S(j + 1 - l); });
    const bool more = j < count;
    auto at_point = [&](std::size_t i, double wj) { sink(j, i, wj); };
    with_terms(j, [&](auto L) {
      if (more)
        modal_pass<L, true>(j, ne, eta_e.data(), w.rows.data(), fac, w.next.data(), at_point);
      else
        modal_pass<L, false>(j, ne, eta_e.data(), w.rows.data(), fac, w.next.data(), at_point);
    });
    if (more) fft_.forward_ext_unscaled(w.next, w.spectra[std::size_t(j - 1)]);
  }
}

void kinematics::modal_potentials(std::span<const double> eta_e, std::span<const complex> psih_e,
                                  std::int32_t count, std::span<double> out) const {
  const std::size_t ne = eta_e.size();
  require_size("modal_potentials", out.size(), ne * std::size_t(std::max(count, 0)));
  modal_slices(eta_e, psih_e, count,
               [&](int j, std::size_t i, double Wj) { out[std::size_t(j - 1) * ne + i] = Wj; });
}

void kinematics::vertical_velocity(std::span<const double> eta_e, std::span<const complex> psih_e,
                                   std::int32_t count, std::span<double> out) const {
  require_size("vertical_velocity", out.size(), eta_e.size());
  std::fill(out.begin(), out.end(), 0.0);
  modal_slices(eta_e, psih_e, count, [&](int, std::size_t i, double Wj) { out[i] += Wj; });
}

void kinematics::carry_to_level(std::span<const double> field, heights d, std::span<const double> depth_factor,
                                std::int32_t order, std::span<double> out) const {
  const std::size_t ne = field.size();
  const int M = order;
  if (M < 1) {
    if (out.data() != field.data()) std::copy(field.begin(), field.end(), out.begin());
  } else if (M == 1) {
    for (std::size_t i = 0; i < ne; ++i) out[i] = 0.0 + field[i];
  }
  transfer_workspace& w = work_;
  const double* fac = w.factorial.data();
  // P_1 = F; P_j = - sum_(l < j) d^l/l! Dz^l P_(j-l), the result
  // P_1 + ... + P_M summed as the P_j are complete.
  for (int j = 2; j <= M; ++j) {
    fft_.forward_ext_unscaled(j == 2 ? field : std::span<const double>(w.next), w.spectra[std::size_t(j - 2)]);
    derivative_fields(j - 1, depth_factor,
                      [&](int l) { return modal_spectrum{w.spectra[std::size_t(j - l - 1)].data(), true}; });
    with_terms(j - 1, [&](auto L) {
      with_flags(j == 2, j < M, [&](auto first, auto keep) {
        to_level_pass<L, first, keep>(j - 1, ne, d, w.rows.data(), fac, field.data(), out.data(), w.next.data());
      });
    });
  }
  fft_.dealias_ext(out);
}

void kinematics::carry_between_levels(std::span<const double> field, heights a, heights b,
                                      std::span<const double> depth_factor, std::int32_t order,
                                      std::span<double> out) const {
  const std::size_t ne = field.size();
  const int M = std::max(order, 1);
  if (M == 1)
    for (std::size_t i = 0; i < ne; ++i) out[i] = 0.0 + field[i];
  transfer_workspace& w = work_;
  const double* fac = w.factorial.data();
  // With D_l = Dz^l P_(m+1-l) of order m: P_(m+1) = - sum_l a^l/l! D_l and
  // its part on z + b, Q_(m+1) = P_(m+1) + sum_l b^l/l! D_l; the result
  // Q_1 + ... + Q_M with Q_1 = F.
  for (int m = 1; m < M; ++m) {
    fft_.forward_ext_unscaled(m == 1 ? field : std::span<const double>(w.next), w.spectra[std::size_t(m - 1)]);
    derivative_fields(m, depth_factor,
                      [&](int l) { return modal_spectrum{w.spectra[std::size_t(m - l)].data(), true}; });
    with_terms(m, [&](auto L) {
      with_flags(m == 1, m + 1 < M, [&](auto first, auto keep) {
        between_pass<L, first, keep>(m, ne, a, b, w.rows.data(), fac, field.data(), out.data(), w.next.data());
      });
    });
  }
  fft_.dealias_ext(out);
}

void kinematics::transfer_to_level(std::span<const double> field, std::span<const double> d,
                                   std::span<const double> depth_factor, std::int32_t order,
                                   std::span<double> out) const {
  require_size("transfer_to_level", d.size(), field.size());
  require_size("transfer_to_level", out.size(), field.size());
  require_size("transfer_to_level", depth_factor.size(), k_ext_.size());
  reserve_transfer(order);
  carry_to_level(field, heights{d.data(), 0.0, 1.0}, depth_factor, order, out);
}

void kinematics::transfer_between_levels(std::span<const double> field, std::span<const double> a,
                                         std::span<const double> b, std::span<const double> depth_factor,
                                         std::int32_t order, std::span<double> out) const {
  require_size("transfer_between_levels", a.size(), field.size());
  require_size("transfer_between_levels", b.size(), field.size());
  require_size("transfer_between_levels", out.size(), field.size());
  require_size("transfer_between_levels", depth_factor.size(), k_ext_.size());
  reserve_transfer(order);
  carry_between_levels(field, heights{a.data(), 0.0, 1.0}, heights{b.data(), 0.0, 1.0}, depth_factor, order,
                       out);
}

void kinematics::potential_at_level(std::span<const double> surface_values, std::span<const double> eta_e,
                                    double z, std::int32_t order, std::int32_t nsteps,
                                    std::span<double> out) const {
  require_size("potential_at_level", surface_values.size(), eta_e.size());
  reserve_transfer(std::max(order, 1));
  transfer_workspace& w = work_;
  // The height above the level, eta - z (eta itself at z = 0, also -0).
  const double offset = z == 0.0 ? 0.0 : z;
  std::span<const double> T = tanh_kh_ext_;
  if (z != 0.0 && h_ > 0.0) {
    w.level_factor.resize(k_ext_.size());
    for (std::size_t i = 0; i < k_ext_.size(); ++i) w.level_factor[i] = std::tanh(k_ext_[i] * (z + h_));
    T = w.level_factor;
  }
  const std::span<double> phi = w.carried;
  require_size("potential_at_level", phi.size(), eta_e.size());
  if (nsteps == 1) {
    carry_to_level(surface_values, heights{eta_e.data(), offset, 1.0}, T, order, phi);
  } else {
    // Through the surfaces z + (1 - w/N) d, w = 1..N-1, scaled copies of the
    // free surface that approach the level, then down to the level.
    std::span<const double> from = surface_values;
    double a = 1.0;
    for (std::int32_t step = 1; step <= nsteps - 1; ++step) {
      const double bw = 1.0 - double(step) / double(nsteps);
      carry_between_levels(from, heights{eta_e.data(), offset, a}, heights{eta_e.data(), offset, bw}, T, order,
                           phi);
      from = phi;
      a = bw;
    }
    carry_to_level(from, heights{eta_e.data(), offset, a}, T, order, phi);
  }
  fft_.restrict_to_grid(phi, out);
}
