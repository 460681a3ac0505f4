#pragma once
// Vertical-velocity recursions of the one-dimensional HOSM model over a
// variable bathymetry h(x). Both take the place of the constant-depth
// recursion: from eta and the half spectrum of psi on the extended grid they
// give the vertical velocity at the free surface of each order 1..M.
//
// First formulation (vardepth 1). The potential of each order is, per mode,
//   A cosh(k (z + h0)) / cosh(k h0) + B sinh(k z) / cosh(k h0)
// over a reference depth h0: surface modes A, carried to z = 0 by the Taylor
// expansion about z = 0 as over constant depth, and bottom modes B, fixed by
// the condition of no flow through the bed z = -h(x). That condition is
// expanded about z = -h0 in powers of the bed height delta = h0 - h(x):
//   dphi/dz = sum_{n=1..MB} d/dx (delta^n/n! d^(n-1)/dz^(n-1) dphi/dx)  at z = -h0,
// and its terms of orders 1 to MB (input key MB; 0 or less gives no bottom
// modes) are solved for B order by order in delta:
//   B = sum_{m=1..MB} b_m,
//   b_m = [m odd] i F(delta^m/m! F^-1(i k^m sech(k h0) A))
//         + sum_{j=1..m-1} i F(delta^j/j! F^-1(C_j b_(m-j))),
//   C_j = -i k^j tanh(k h0) (j odd), i k^j (j even).
// The condition phi = psi on z = eta holds for the whole potential, so the
// Taylor expansion about z = 0 takes both families in the vertical velocity
// and in the next order's surface value alike:
//   A^(m+1) = -sum_{n=1..m} eta^n/n! (D0_n A^(m-n+1) + Db_n B^(m-n+1)),
// D0_n the n-th derivative at z = 0 of the surface modes (k^n tanh(k h0) for
// odd n, k^n for even n), Db_n that of the bottom modes (k^n sech(k h0) for
// odd n, 0 for even n): B sinh(k z) vanishes at z = 0, so A^(m+1) is the
// whole potential there. Over a flat stretch of depth h the two families
// together tend, as MB grows, to the potential over depth h, and with them
// every order of the recursion.
//
// Second formulation (vardepth 2). The odd vertical derivatives at z = 0 come
// from an operator that blends the constant-depth factor T_j(k) =
// tanh(k h_j)/k of three reference depths h_max, h_ref, h_min with weights
// w_j(x) matched to the local depth at one angular frequency, symmetrised
// between physical and wavenumber space and applied between two x
// derivatives:
//   G(u) = -d/dx [ 1/2 sum_j ( w_j T_j(u_x) + T_j(w_j u_x) ) ],
// which over constant depth is u with each mode multiplied by k tanh(k h).
// D_n = G(k^(n-1) phi) for odd n, F^-1(k^n phi) for even n. The nine
// profiles are hosm_vardepth2_coef of the module state: 1-3 T_min, T_ref,
// T_max on the extended half spectrum, 4-6 tanh(k h_min), tanh(k h_ref),
// tanh(k h_max), 7-9 the weights w_min, w_ref, w_max at the extended x
// points: arrays j, j + 3 and j + 6 (j = 1, 2, 3) belong to one reference
// depth.
//
// F is the forward transform on the extended grid (divided by the point
// count), F^-1 the unscaled backward one; k = |k| = kx >= 0 on the half
// spectrum, so i k is the x derivative. Nothing is filtered between orders.
//
// The object owns pre-sized work arrays and the multipliers built once from
// the module state and MB, so a call allocates nothing. Not reentrant.

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/fftw_handles.hpp"
#include "numerics/grid.hpp"

struct hosm_module_state;

class hosm_vardepth {
 public:
  hosm_vardepth() = default;
  // For the formulation state.hosm_vardepth (1 or 2) on the extended grid,
  // orders up to order; mb: the order in delta of the first formulation's
  // bed condition (MB).
  hosm_vardepth(const grid& ext, const hosm_module_state& state, std::int32_t order, std::int32_t mb);

  // w_order: M fields (nx_ext), field m-1 of order m; 1 <= M <= order.
  void vertical_velocity_vardepth1(fft_layer& fft, std::span<const double> eta_ext,
                                   std::span<const complex> psih_ext, std::int32_t M, std::span<double> w_order);
  void vertical_velocity_vardepth2(fft_layer& fft, std::span<const double> eta_ext,
                                   std::span<const complex> psih_ext, std::int32_t M, std::span<double> w_order);

  // Bottom-mode spectrum B (nxh_ext) of the surface-mode spectrum ah over
  // the module state's bed height h0 - h(x).
  void hosm_vardepth1_terms(fft_layer& fft, std::span<const complex> ah, std::span<complex> bh);
  // The blended first vertical derivative G(u) (nx_ext) of the field whose
  // half spectrum is dh.
  void hosm_vardepth2_terms(fft_layer& fft, std::span<const complex> dh, std::span<double> dz);

  std::int32_t formulation() const { return formulation_; }

 private:
  void prepare_bed_terms(std::int32_t mb);

  std::int32_t formulation_ = 0;
  std::int32_t order_ = 0;
  std::size_t ne_ = 0, nh_ = 0;  // extended grid: points, half-spectrum entries
  std::vector<double> k_, tanh_, sech_;  // |k|, tanh(|k| h0), 1/cosh(|k| h0)
  std::vector<double> delta_;            // h0 - h(x)
  std::vector<double> inv_fact_;         // 1/n!, n = 0..order

  // First formulation: surface-mode derivatives (|k|^n tanh(|k| h0) for odd
  // n, |k|^n for even n) and bottom-mode ones (|k|^n sech(|k| h0), odd n),
  // n = 1..order.
  std::vector<std::vector<double>> surface_dz_, bottom_dz_;
  // Bed condition up to MB: k^m sech(k h0) (odd m), the real factor of
  // C_j / i, and delta^m/m! at each point.
  std::int32_t mb_ = 0;
  std::vector<std::vector<double>> bed_a_, bed_c_, delta_pow_;

  // Second formulation: the multiplier of the n-th derivative, k^(n-1) for
  // odd n (before G), k^n for even n; and the nine profiles.
  std::vector<std::vector<double>> dz2_;
  std::vector<double> w_[3], factor_[3], over_k_[3];  // max, ref, min

  // Work arrays.
  fftw_array<complex> spec_, spec2_, input_, phih_, bh_, bterm_;
  fftw_array<double> dw_, phi_next_, acc_, field_, ux_;
  std::vector<const double*> dw_fields_;
};
