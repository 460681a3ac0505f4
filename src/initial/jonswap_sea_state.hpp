#pragma once
// Sea-state relations of the JONSWAP spectrum that complete the input before
// any spectrum exists: the peak enhancement factor from the significant wave
// height and the peak period, and the peak period from the zero-crossing
// period (with the enhancement factor re-derived as the period changes).
//
// Heights in metres, periods in seconds. Pure functions.

// Peak enhancement factor from v = tp / sqrt(hs): 5 for v <= 3.6, 1 for
// v >= 5, exp(5.75 - 1.15 v) in between.
double jonswap_gamma(double hs, double tp);

// Peak period of a JONSWAP sea with zero-crossing period tz, iterating
// tp = tz / (tz/tp ratio of gamma) with gamma = jonswap_gamma(hs, tp) until
// tp changes by at most 1e-6 (single precision), at most 100 passes.
double tp_from_tz(double hs, double tz);
