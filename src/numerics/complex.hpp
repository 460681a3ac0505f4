#pragma once
// The complex number of every spectrum, amplitude and transform array.

#include <complex>

using complex = std::complex<double>;
