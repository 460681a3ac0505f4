#pragma once
// The JONSWAP sea: variance density over the wavenumber, its directional
// forms with a cos^n spreading, and the scale alpha that gives a wanted
// significant wave height.
//
// All functions are pure. Wavenumbers are in rad/m, angles in radians,
// heights in metres. With tma true and a finite depth h > 0 the spectrum
// takes its finite-depth (TMA) form: the shape is evaluated at the
// effective wavenumber K = k tanh(k h) = omega^2 / g, so that K / Kp is the
// squared frequency ratio, while the k^-3 tail keeps the true k.

#include <cstdint>

// Variance density per unit wavenumber at k for peak wavenumber kp.
// One-sided: 0 for k <= 0 and for omega/omega_p <= sqrt(0.1).
double jonswap_spectrum_k(double k, double kp, double alpha, double gamma, double h, bool tma);

// Density per unit area of the wavenumber plane at (kx, ky) for the peak
// wave vector (kpx, kpy): jonswap_spectrum_k times c_n cos^n(d) / k, with d
// the direction relative to the peak; 0 for |d| >= pi/2 and at k = 0.
double jonswap_spectrum_kxky(double kx, double ky, double kpx, double kpy, double alpha, double gamma,
                             std::int32_t n, double h, bool tma);

// The same density with the bin and the peak in polar form.
double jonswap_spectrum_k_theta(double k, double theta, double kp, double theta_p, double alpha,
                                double gamma, std::int32_t n, double h, bool tma);

// The alpha for which jonswap_spectrum_k has significant wave height hs
// (hs = 4 sqrt(m0), m0 by Simpson's rule over 0..10 kp in steps of kp/2000).
double jonswap_alpha(double hs, double kp, double gamma, double h, bool tma);
