#pragma once
// Transforms of the HOSM right-hand side on the simulation and extended
// grids, writing into caller buffers (no allocation per call).
//
// Half spectra are (nx/2 + 1, ny), x fastest, ky rows in FFT order; forward
// transforms divide by the point count, backward transforms are unscaled.

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

using cplx = std::complex<double>;

// Point counts of the simulation grid and of the extended grid.
struct grid_shape {
  int nx = 1, ny = 1, nx_ext = 1, ny_ext = 1;
  int ndim() const { return ny > 1 ? 2 : 1; }
  int nxh() const { return nx / 2 + 1; }
  int nxh_ext() const { return nx_ext / 2 + 1; }
  std::size_t n() const { return std::size_t(nx) * std::size_t(ny); }
  std::size_t nh() const { return std::size_t(nxh()) * std::size_t(ny); }
  std::size_t n_ext() const { return std::size_t(nx_ext) * std::size_t(ny_ext); }
  std::size_t nh_ext() const { return std::size_t(nxh_ext()) * std::size_t(ny_ext); }
};

class hosm_transforms {
 public:
  explicit hosm_transforms(const grid_shape& shape);
  ~hosm_transforms();
  hosm_transforms(hosm_transforms&&) noexcept;
  hosm_transforms& operator=(hosm_transforms&&) noexcept;

  void forward(std::span<const double> f, std::span<cplx> F);
  // The spectrum may be overwritten.
  void backward(std::span<cplx> F, std::span<double> f);
  void forward_ext(std::span<const double> f, std::span<cplx> F);
  // The spectrum may be overwritten.
  void backward_ext(std::span<cplx> F, std::span<double> f);
  // Zero-padding of a simulation half spectrum to the extended one, and back.
  void pad(std::span<const cplx> A, std::span<cplx> R) const;
  void truncate(std::span<const cplx> B, std::span<cplx> T) const;

 private:
  struct impl;
  std::unique_ptr<impl> p_;
};
