#pragma once
// Wave geometry along x of a one-dimensional periodic elevation: local
// peaks, individual waves between zero crossings with their crests, the
// interpolated position of a zero crossing, and the length, time and height
// scales of a breaking crest with the eddy viscosity they give.
//
// Points are numbered 1..N as grid columns are (point i sits at
// x(i) = (i - 1) dx, x(1) = 0), and the lists hold point numbers, 0 marking
// an unused entry. The field is periodic: point N is the left neighbour of
// point 1, and the position after x(N) is the domain length L = x(2) + x(N).
//
// An up-crossing between points i and i + 1 (eta(i) < 0 < eta(i + 1)) is
// recorded as i, or as N when eta(N) < 0 < eta(1); the down-crossing of a
// wave is the last point before the next point with eta < 0. Comparisons
// with 0 are strict: a point with eta = 0 is neither negative nor positive.

#include <cstdint>
#include <span>

// Local maxima above 0.001 that are strictly higher than both periodic
// neighbours, in rising order; peaks (N entries) is zeroed first.
void find_local_peaks(std::span<const double> eta, std::int32_t& count, std::span<std::int32_t> peaks);

// Splits eta into waves, one per up-crossing: up(j), the following
// down-crossing down(j) and the crest crest(j) (the first highest point of
// the wave's positive part; a last wave that passes the periodic end takes
// the higher of its two pieces, the start piece winning a tie). All three
// lists (N entries each) are zeroed first; a field without an up-crossing
// gives count 0 and nothing else.
void find_crest_regions(std::span<const double> eta, std::int32_t& count, std::span<std::int32_t> up,
                        std::span<std::int32_t> down, std::span<std::int32_t> crest);

// Scales of one breaking crest: length Lb, duration Tb, height Hb and the
// eddy viscosity nu = alpha_br5 Lb Hb / Tb.
struct breaking_scales {
  double Lb = 0.0, Tb = 0.0, Hb = 0.0, nu = 0.0;
};

// The crest between the up-crossing i2 and the down-crossing i3, with the
// preceding trough over the points i1 + 1..i2 and the following one over
// i3 + 1..i4 (windows that pass the periodic end wrap round). From the zero
// crossings z1, z2 (interpolated), the half wavelength o = z2 - z1, k = pi/o,
// the trough depths T1, T2 and the crest eta_c at x_c:
//   s  = k (T1 + T2 + 2 eta_c) / 4
//   Hb = max((0.87 (x_c - z1)/o - 0.3)/k, 0)
//   Lb = max((24.3 s - 1.5)/k, 0)
//   Tb = (18.4 s + 1.4)/omega(k)
// with omega of gravity g over the depth h (deep water for h <= 0) and
// alpha_br5 the factor of the viscosity (input key ALPHA_BR5). x_c - z1 is
// taken along the wave, so across the periodic end too. Every index must lie
// in 1..N (N >= 2); another value stops the run.
breaking_scales breaking_eddy_viscosity(std::span<const double> x, std::span<const double> eta,
                                        std::int32_t i1, std::int32_t i2, std::int32_t i3, std::int32_t i4,
                                        double g, double h, double alpha_br5);

// The zero of the straight line through (x1, f1) and (x2, f2).
double zero_crossing_position(double x1, double x2, double f1, double f2);
