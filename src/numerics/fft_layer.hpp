#pragma once
// The FFT layer: transforms between real fields and half spectra on the
// simulation grid and on the extended (dealiasing) grid, with padding,
// truncation and dealiasing between the two.
//
// One fft_layer owns its FFTW plans (made once, FFTW_ESTIMATE) and its
// aligned work arrays; plans are destroyed before the arrays. A run has one
// layer, which its set-up makes (plan_fft_layer in numerics/fft_wisdom.hpp,
// with the run's wisdom) and owns; a component that transforms takes that
// layer in its constructor and calls these operations on it.
//
// Each operation comes in two forms with bit-identical results: one that
// writes into caller buffers of the right size and allocates nothing, for
// hot paths such as right-hand sides, and one that returns a new array, for
// cold callers.
//
// Half spectrum of a real field f on nx by ny points, complex (nxh, ny),
// nxh = nx/2 + 1, x fastest (entry (p, q) at p + q * nxh):
//   F(p, q) = 1/(nx ny) sum_ij f(i, j) exp(-2 pi I (p i / nx + q j / ny)),
// so F(0, 0) is the mean and cos(kx x) has 0.5 at kx. Column p holds
// kx = p dkx (kx >= 0 only; -kx follows from conjugate symmetry); row q
// holds ky in FFT order. For even nx the column nx/2 is the Nyquist column,
// for even ny the row ny/2 is the Nyquist row. Forward transforms divide by
// the point count, backward transforms are unscaled and invert them.
//
// Arguments are contiguous arrays of exactly the stated size (a size
// mismatch throws a run_error whose message names the operation); only
// dealias_ext changes its argument. Input and output may be any vectors:
// caller arrays need no special alignment.
//
// Not reentrant: all operations share the work arrays, and the components
// on the layer share its scratch area (scratch()).

#include <complex>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/fftw_handles.hpp"
#include "numerics/page_area.hpp"
#include "numerics/shared_scratch.hpp"

struct fft_sizes {
  std::int64_t nx = 0, ny = 0, nxh = 0, nyh = 0, npts = 0;
  std::int64_t nx_ext = 0, ny_ext = 0, nxh_ext = 0, nyh_ext = 0, npts_ext = 0;
  bool nx_even = false, ny_even = false;  // simulation grid
  int ndim = 1;                           // 2 when ny > 1
};

class fft_layer {
 public:
  // Sizes of the simulation grid and of the extended grid (never smaller).
  // Plans for a grid with one row are one-dimensional; the axis transforms
  // exist only for two-dimensional grids.
  fft_layer(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext);
  fft_layer(const fft_layer&) = delete;
  fft_layer& operator=(const fft_layer&) = delete;
  fft_layer(fft_layer&&) noexcept = default;
  fft_layer& operator=(fft_layer&&) noexcept = default;
  ~fft_layer() = default;

  const fft_sizes& sizes() const { return s_; }
  // Layers that hold plans now (FFTW's global clean-up must wait for none).
  static int alive();

  // Whole-field transforms. f: (nx, ny) real, F: (nxh, ny) complex; the
  // _ext forms use the extended sizes.
  void forward(std::span<const double> f, std::span<complex> F);
  std::vector<complex> forward(std::span<const double> f);
  void backward(std::span<const complex> F, std::span<double> f);
  std::vector<double> backward(std::span<const complex> F);
  void forward_ext(std::span<const double> f, std::span<complex> F);
  std::vector<complex> forward_ext(std::span<const double> f);
  void backward_ext(std::span<const complex> F, std::span<double> f);
  std::vector<double> backward_ext(std::span<const complex> F);
  // forward_ext without its division by the point count, for a caller that
  // folds the division into its own pass over the spectrum: each value of F
  // scaled as ext_scaling() says is forward_ext's value bit for bit.
  void forward_ext_unscaled(std::span<const double> f, std::span<complex> F);
  // How the forward transforms on the extended grid divide by the point
  // count: a product with the reciprocal when the count is a power of two
  // (exact), else a division.
  struct point_count_scaling {
    bool by_reciprocal;
    double factor;  // the reciprocal, or the count to divide by
    // A value of an unscaled transform divided as the scaled transform
    // divides it; ByReciprocal is by_reciprocal as a constant, so that a
    // pass over a spectrum vectorises.
    template <bool ByReciprocal>
    static double apply(double v, double factor) {
      return ByReciprocal ? v * factor : v / factor;
    }
    // f(std::true_type{}) or f(std::false_type{}) as by_reciprocal says.
    template <class F>
    void visit(F&& f) const {
      if (by_reciprocal)
        f(std::true_type{});
      else
        f(std::false_type{});
    }
  };
  point_count_scaling ext_scaling() const;
  // As backward_ext, but F is scratch that the library may overwrite: with
  // arrays of the plans' alignment the transform runs on them directly,
  // without copying F (hot paths that build F just for the transform).
  void backward_ext_destroying(std::span<complex> F, std::span<double> f);

  // Padding: embeds a simulation-grid half spectrum A (nxh, ny) into a zero
  // extended one R (nxh_ext, ny_ext). A Nyquist column or row of A whose
  // direction grows is split evenly between +N/2 and -N/2, so R describes the
  // same trigonometric interpolant.
  void spectrum_pad(std::span<const complex> A, std::span<complex> R) const;
  std::vector<complex> spectrum_pad(std::span<const complex> A) const;
  // Truncation: keeps the modes of B (nxh_ext, ny_ext) that the simulation
  // grid holds, folding the +N/2 and -N/2 coefficients into its Nyquist
  // entries. spectrum_truncate(spectrum_pad(A)) == A for the half spectrum
  // of a real field.
  void spectrum_truncate(std::span<const complex> B, std::span<complex> T) const;
  std::vector<complex> spectrum_truncate(std::span<const complex> B) const;

  // Composites (the spectra in between never leave the work arrays):
  //   forward_to_ext      pad(forward(f)),              (nx, ny) -> (nxh_ext, ny_ext)
  //   backward_to_ext     backward_ext(pad(A)),         (nxh, ny) -> (nx_ext, ny_ext)
  //   forward_truncated   truncate(forward_ext(f_ext)), (nx_ext, ny_ext) -> (nxh, ny)
  //   backward_truncated  backward(truncate(B)),        (nxh_ext, ny_ext) -> (nx, ny)
  //   restrict_to_grid    an extended field on the grid, (nx_ext, ny_ext) -> (nx, ny)
  //   interpolate_to_ext  a grid field on the extended grid, (nx, ny) -> (nx_ext, ny_ext)
  void forward_to_ext(std::span<const double> f, std::span<complex> R);
  std::vector<complex> forward_to_ext(std::span<const double> f);
  void backward_to_ext(std::span<const complex> A, std::span<double> f_ext);
  std::vector<double> backward_to_ext(std::span<const complex> A);
  void forward_truncated(std::span<const double> f_ext, std::span<complex> T);
  // The same through the caller's extended spectrum `work` (nxh_ext, ny_ext),
  // which it overwrites: a hot path whose own arrays are in the cache keeps
  // the layer's work arrays out of it.
  void forward_truncated(std::span<const double> f_ext, std::span<complex> work, std::span<complex> T);
  std::vector<complex> forward_truncated(std::span<const double> f_ext);
  void backward_truncated(std::span<const complex> B, std::span<double> f);
  std::vector<double> backward_truncated(std::span<const complex> B);
  void restrict_to_grid(std::span<const double> f_ext, std::span<double> f);
  std::vector<double> restrict_to_grid(std::span<const double> f_ext);
  void interpolate_to_ext(std::span<const double> f, std::span<double> f_ext);
  std::vector<double> interpolate_to_ext(std::span<const double> f);
  // Removes in place every mode of an extended field that the simulation
  // grid cannot hold: backward_ext(pad(truncate(forward_ext(f_ext)))).
  void dealias_ext(std::span<double> f_ext);

  // Transforms along one axis (two-dimensional grids only). Along x: f (nx,
  // ny) <-> G (nxh, ny), divided by nx; along y: f (nx, ny) <-> H (nx, nyh),
  // divided by ny. The _ext forms use the extended sizes.
  void forward_x(std::span<const double> f, std::span<complex> G);
  std::vector<complex> forward_x(std::span<const double> f);
  void forward_y(std::span<const double> f, std::span<complex> H);
  std::vector<complex> forward_y(std::span<const double> f);
  void backward_x(std::span<const complex> G, std::span<double> f);
  std::vector<double> backward_x(std::span<const complex> G);
  void backward_y(std::span<const complex> H, std::span<double> f);
  std::vector<double> backward_y(std::span<const complex> H);
  void forward_x_ext(std::span<const double> f, std::span<complex> G);
  std::vector<complex> forward_x_ext(std::span<const double> f);
  void forward_y_ext(std::span<const double> f, std::span<complex> H);
  std::vector<complex> forward_y_ext(std::span<const double> f);
  void backward_x_ext(std::span<const complex> G, std::span<double> f);
  std::vector<double> backward_x_ext(std::span<const complex> G);
  void backward_y_ext(std::span<const complex> H, std::span<double> f);
  std::vector<double> backward_y_ext(std::span<const complex> H);

  // Hilbert transform along x of a one-dimensional field (cos kx -> sin kx,
  // the mean removed). A grid with more than one row throws a run_error.
  void hilbert(std::span<const double> f, std::span<double> out);
  std::vector<double> hilbert(std::span<const double> f);
  void hilbert_ext(std::span<const double> f, std::span<double> out);
  std::vector<double> hilbert_ext(std::span<const double> f);

  // The work area that the components on this layer take turns with (the
  // right-hand side during a step, the kinematics at an output instant).
  shared_scratch& scratch() { return scratch_; }

 private:
  // The real and half-spectrum sides of one grid with its plans.
  struct grid_plans {
    std::int64_t nx = 0, ny = 0, nxh = 0, nyh = 0, npts = 0;
    page_array<double> real;      // (nx, ny)
    page_array<complex> half;     // (nxh, ny): also the spectra along x
    page_array<complex> yhalf;    // (nx, nyh): spectra along y (2-D only)
    fftw_plan_owner forward, backward;
    fftw_plan_owner forward_x, forward_y, backward_x, backward_y;  // 2-D only
  };

  static void make_plans(grid_plans& g, bool two_dimensional);
  void spectrum_pad_scaled(const complex* A, complex* R, std::int64_t divisor) const;
  void spectrum_truncate_scaled(const complex* B, complex* T, std::int64_t divisor) const;
  void hilbert_on(grid_plans& g, std::span<const double> f, std::span<double> out, const char* name);

  // Counts the layers holding plans; moves hand the count over.
  struct alive_token {
    bool owns = true;
    alive_token();
    alive_token(alive_token&& o) noexcept;
    alive_token& operator=(alive_token&& o) noexcept;
    ~alive_token();
  };

  alive_token alive_;
  fft_sizes s_;
  grid_plans sim_;
  grid_plans ext_;
  shared_scratch scratch_;
};
