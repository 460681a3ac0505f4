#pragma once
// One rectangular computational domain, periodic in x (and in y for
// two-dimensional runs), and the arrays that live on it.
//
// A run has two grids over the same domain: the simulation grid (padding
// factors 1) on which the wave fields live, and the extended grid (padding
// factors FX, FY) on which nonlinear products are formed without aliasing.
// A factor f >= 2 gives n(f+1)/2 points and a (f+1)/2 times larger maximum
// wavenumber; the wavenumber spacing is always that of the simulation grid.
//
// A grid is a plain value: it owns no arrays and is never changed after
// construction. Every operation returns a new array (nothing is cached).
//
// Array layouts (0-based, x fastest: element (i, j) is at i + j * extent_x):
//   half      (nxh, ny):  kx >= 0 in the columns, ky in FFT order in the rows;
//                         the layout of every half spectrum of the FFT layer
//   full      (nx, ny):   the physical grid, or the full wavenumber plane with
//                         kx and ky both in FFT order
//   quadrant  (nxh, nyh): kx >= 0 and ky >= 0 only
// FFT order: 0, the positive wavenumbers, then the negative ones; for an even
// count the Nyquist entry is stored once, with the negative sign.

#include <cstdint>
#include <optional>
#include <vector>

struct grid {
  double dkx = 0.0;   // wavenumber spacing along x (that of the simulation grid)
  double dky = 1.0;   // 1.0 in a one-dimensional grid
  double dx = 0.0;    // point spacing along x
  double dy = 1.0;    // 1.0 in a one-dimensional grid
  double kxmax = 0.0; // maximum wavenumber along x after padding
  double kymax = 0.0; // 0 in a one-dimensional grid
  double lx = 0.0;    // domain length along x
  double ly = 0.0;    // 0 in a one-dimensional grid
  double g = 0.0;     // acceleration of gravity
  double h = 0.0;     // water depth; h <= 0 means infinite depth
  std::int64_t nx = 0;  // points along x after padding
  std::int64_t ny = 1;  // points along y; 1 in a one-dimensional grid
  std::int64_t n = 0;   // nx * ny
  std::int64_t nxh = 0; // nx/2 + 1: columns of a half spectrum
  std::int64_t nyh = 1; // ny/2 + 1; 1 in a one-dimensional grid
  int ndim = 1;         // 1 or 2
  bool nx_even = false;
  bool ny_even = false; // false in a one-dimensional grid

  grid() = default;
  // fx, fy <= 1 leave a direction unpadded. The grid is one-dimensional when
  // the padded count along y is below 2. When n_in (f+1) is odd the padded
  // grid takes its spacing from the simulation domain, so both grids span
  // exactly the same length.
  grid(std::int64_t nx_in, std::int64_t ny_in, double kxmax_in, double kymax_in,
       std::int64_t fx, std::int64_t fy, double g, double h);

  // Wavenumbers (half shape unless named otherwise).
  std::vector<double> get_kx() const;               // half: kx >= 0
  std::vector<double> get_ky() const;               // half: ky in FFT order
  std::vector<double> get_kx_vector() const;        // nxh values, kx >= 0
  std::vector<double> get_ky_vector() const;        // ny values, FFT order
  std::vector<double> get_kx_full() const;          // full
  std::vector<double> get_ky_full() const;          // full
  std::vector<double> get_kx_vector_full() const;   // nx values, FFT order
  std::vector<double> get_kx_quadrant() const;      // quadrant
  std::vector<double> get_ky_quadrant() const;      // quadrant
  std::vector<double> get_ky_vector_half() const;   // nyh values, ky >= 0
  std::vector<double> get_k() const;                // half: |k|
  std::vector<double> get_tanh_kh() const;          // half: tanh(kh); 1 for h <= 0
  std::vector<double> get_omega() const;            // half: sqrt(g k tanh(kh))

  // Coordinates.
  std::vector<double> get_x() const;                // full: (i) dx
  std::vector<double> get_y() const;                // full: (j) dy
  std::vector<double> get_x_vector() const;         // nx values
  std::vector<double> get_y_vector() const;         // ny values (0 in 1-D)

  // Canonical-amplitude weights: a = sqrt(g/2w) etah + i sqrt(w/2g) psih.
  std::vector<double> get_sqrt_omega_2g() const;      // half: sqrt(w / 2g)
  std::vector<double> get_sqrt_omega_2g_full() const; // full
  std::vector<double> get_sqrt_2g_omega() const;      // half: sqrt(g / 2w), 0 at k = 0
  std::vector<double> get_sqrt_2g_omega_full() const; // full

  std::vector<double> get_k_full() const;           // full: |k|
  std::vector<double> get_tanh_kh_full() const;     // full
  std::vector<double> get_omega_full() const;       // full

  // Breaking filter on the half shape. breaking 1: sharp elliptic cut-off at
  // the fraction fc of the Nyquist wavenumbers (needs fc > 0); breaking 2:
  // exp(-(k / (kp beta1))^beta2), 0 where the exponent exceeds 30 (needs kp,
  // beta1, beta2 > 0). A missing or unusable argument, or another value of
  // breaking, throws a run_error (an error stop with the message line).
  std::vector<double> get_kxky_filter(int breaking, std::optional<double> fc = std::nullopt,
                                      std::optional<double> kp = std::nullopt,
                                      std::optional<double> beta1 = std::nullopt,
                                      std::optional<double> beta2 = std::nullopt) const;

  std::vector<double> get_sech_kh() const;          // half: 1/cosh(kh); 0 for h <= 0
};
