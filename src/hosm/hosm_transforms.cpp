/*
 * Runs real-to-complex and complex-to-real FFTs on two grids and moves half spectra between the
 * grids by zero-padding and truncation. Each grid has its own pair of FFTW plans bound to its own
 * two buffers, so a transform copies the caller's data in, executes the plan and copies the result
 * out. The calls on one grid share those buffers and must not overlap in time. Padding and
 * truncation need only the grid shape and the caller's arrays; they differ from a plain copy where
 * the highest mode of an even grid is split or folded.
 */
#include "hosm/hosm_transforms.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cstring>

namespace {
struct fftw_deleter {
  void operator()(void* p) const { fftw_free(p); }
};
template <class T>
using fftw_buffer = std::unique_ptr<T[], fftw_deleter>;
template <class T>
fftw_buffer<T> make_buffer(std::size_t n) {
  // A request for zero elements still allocates one. The block comes from fftw_malloc, so the
  // deleter has to return it through fftw_free.
  return fftw_buffer<T>(static_cast<T*>(fftw_malloc(sizeof(T) * std::max<std::size_t>(n, 1))));
}
struct plan_handle {
  fftw_plan p = nullptr;
  plan_handle() = default;
  explicit plan_handle(fftw_plan q) : p(q) {}
  plan_handle(plan_handle&& o) noexcept : p(o.p) { o.p = nullptr; }
  // The swap hands the plan held so far to the right-hand side, whose destructor destroys it
  // later.
  plan_handle& operator=(plan_handle&& o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~plan_handle() {
    if (p) fftw_destroy_plan(p);
  }
};

struct grid_plans {
  int nx, ny, nxh;
  std::size_t n, nh;
  fftw_buffer<double> real;
  fftw_buffer<fftw_complex> half;
  plan_handle fwd, bwd;
  grid_plans(int nx_, int ny_) : nx(nx_), ny(ny_), nxh(nx_ / 2 + 1) {
    n = std::size_t(nx) * ny;
    nh = std::size_t(nxh) * ny;
    real = make_buffer<double>(n);
    half = make_buffer<fftw_complex>(nh);
    if (ny > 1) {
      // x fastest: FFTW's last dimension is x.
      fwd = plan_handle(fftw_plan_dft_r2c_2d(ny, nx, real.get(), half.get(), FFTW_ESTIMATE));
      bwd = plan_handle(fftw_plan_dft_c2r_2d(ny, nx, half.get(), real.get(), FFTW_ESTIMATE));
    } else {
      fwd = plan_handle(fftw_plan_dft_r2c_1d(nx, real.get(), half.get(), FFTW_ESTIMATE));
      bwd = plan_handle(fftw_plan_dft_c2r_1d(nx, half.get(), real.get(), FFTW_ESTIMATE));
    }
  }
  void forward(std::span<const double> f, std::span<cplx> F) {
    std::memcpy(real.get(), f.data(), n * sizeof(double));
    fftw_execute(fwd.p);
    // FFTW scales neither direction; dividing by n here makes backward undo forward.
    const double s = 1.0 / double(n);
    const cplx* h = reinterpret_cast<const cplx*>(half.get());
    for (std::size_t i = 0; i < nh; ++i) F[i] = h[i] * s;
  }
  void backward(std::span<cplx> F, std::span<double> f) {
    // The complex-to-real plan may destroy its input, which is this copy, so F keeps its values.
    std::memcpy(half.get(), F.data(), nh * sizeof(cplx));
    fftw_execute(bwd.p);
    std::memcpy(f.data(), real.get(), n * sizeof(double));
  }
};
}  // namespace

struct hosm_transforms::impl {
  grid_shape shape;
  grid_plans sim, ext;
  explicit impl(const grid_shape& s) : shape(s), sim(s.nx, s.ny), ext(s.nx_ext, s.ny_ext) {}
};

hosm_transforms::hosm_transforms(const grid_shape& shape) : p_(std::make_unique<impl>(shape)) {}
hosm_transforms::~hosm_transforms() = default;
hosm_transforms::hosm_transforms(hosm_transforms&&) noexcept = default;
hosm_transforms& hosm_transforms::operator=(hosm_transforms&&) noexcept = default;

void hosm_transforms::forward(std::span<const double> f, std::span<cplx> F) { p_->sim.forward(f, F); }
void hosm_transforms::backward(std::span<cplx> F, std::span<double> f) { p_->sim.backward(F, f); }
void hosm_transforms::forward_ext(std::span<const double> f, std::span<cplx> F) {
  p_->ext.forward(f, F);
}
void hosm_transforms::backward_ext(std::span<cplx> F, std::span<double> f) {
  p_->ext.backward(F, f);
}

void hosm_transforms::pad(std::span<const cplx> A, std::span<cplx> R) const {
  const grid_shape& s = p_->shape;
  const int nxh = s.nxh(), nxhe = s.nxh_ext(), ny = s.ny, nye = s.ny_ext;
  const int nyh = ny / 2 + 1;
  std::fill(R.begin(), R.end(), cplx(0.0, 0.0));
  // An even grid keeps +nx/2 and -nx/2 in one coefficient, while a larger grid holds them apart,
  // so each takes half. With nx = 8 and nx_ext = 16, entry 4 is halved.
  const bool halve_x = s.nx % 2 == 0 && nxhe != nxh;
  if (s.ndim() == 1) {
    for (int p = 0; p < nxh; ++p) R[p] = A[p];
    if (halve_x) R[nxh - 1] *= 0.5;
    return;
  }
  for (int q = 0; q < ny; ++q) {
    // Rows past the middle hold negative ky and move to the end: with ny = 8 and nye = 16, row 5
    // (ky = -3) goes to row 13.
    const int qe = q < nyh ? q : nye - ny + q;
    for (int p = 0; p < nxh; ++p) R[std::size_t(qe) * nxhe + p] = A[std::size_t(q) * nxh + p];
  }
  if (halve_x)
    for (int q = 0; q < nye; ++q) R[std::size_t(q) * nxhe + nxh - 1] *= 0.5;
  // The ky = ny/2 row is split the same way: for 8 to 16, row 4 is halved and copied to row 12.
  // The x halving has already run, so the corner carries a quarter.
  if (ny % 2 == 0 && nye != ny) {
    const std::size_t row = std::size_t(nyh - 1) * nxhe;
    const std::size_t mirror = std::size_t(nye - ny / 2) * nxhe;
    for (int p = 0; p < nxhe; ++p) {
      R[row + p] *= 0.5;
      R[mirror + p] = R[row + p];
    }
  }
}

void hosm_transforms::truncate(std::span<const cplx> B, std::span<cplx> T) const {
  const grid_shape& s = p_->shape;
  const int nxh = s.nxh(), nxhe = s.nxh_ext(), ny = s.ny, nye = s.ny_ext;
  const int nyh = ny / 2 + 1;
  const bool fold_x = s.nx % 2 == 0 && nxhe != nxh;
  if (s.ndim() == 1) {
    for (int p = 0; p < nxh; ++p) T[p] = B[p];
    // For a real field the coefficient at -nx/2 is the conjugate of this one, so their sum is
    // twice the real part; this undoes the halving in pad.
    if (fold_x) T[nxh - 1] = cplx(2.0 * T[nxh - 1].real(), 0.0);
    return;
  }
  for (int q = 0; q < ny; ++q) {
    const int qe = q < nyh ? q : nye - ny + q;
    for (int p = 0; p < nxh; ++p) T[std::size_t(q) * nxh + p] = B[std::size_t(qe) * nxhe + p];
  }
  if (ny % 2 == 0 && nye != ny) {
    const std::size_t row = std::size_t(nyh - 1) * nxh;
    const std::size_t mirror = std::size_t(nye - ny / 2) * nxhe;
    // At kx = 0 the mirror entry is the conjugate of this one, so no second read is needed.
    T[row] = cplx(2.0 * T[row].real(), 0.0);
    for (int p = 1; p < nxh; ++p) T[row + p] += B[mirror + p];
  }
  if (fold_x) {
    // (-nx/2, ky) is held as the conjugate of (+nx/2, -ky): the rows q and
    // ny - q fold onto each other, so their new values are conjugates.
    const int c = nxh - 1;
    T[c] = cplx(2.0 * T[c].real(), 0.0);
    for (int q = 1; 2 * q <= ny; ++q) {
      cplx& a = T[std::size_t(q) * nxh + c];
      cplx& b = T[std::size_t(ny - q) * nxh + c];
      // For q = ny/2 both references name the same entry; forming the sum before either write
      // gives twice its real part.
      const cplx sum = a + std::conj(b);
      a = sum;
      b = std::conj(sum);
    }
  }
}
