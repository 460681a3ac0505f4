/*
 * Owns the single transform layer shared by the whole process and forwards free functions to it.
 * Control runs from fft_init, which builds the layer, through any number of transforms, to
 * fft_finalize, which destroys it. Each wrapper reaches the layer through fft(), so a call outside
 * that span throws instead of touching a missing layer. Size checks, scaling and work arrays
 * belong to the layer; nothing is computed here.
 */
#include "numerics/fft.hpp"

#include <optional>
#include <string>
#include <utility>

#include "frame/io.hpp"
#include "numerics/fft_wisdom.hpp"
#include "state/run_error.hpp"

namespace {

// Empty before fft_init and after fft_finalize; fft() tests exactly this state.
std::optional<fft_layer> layer;

}  // namespace

void fft_init(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext) {
  // The old layer goes first, so its plans and arrays are not held while the new ones are made. If
  // planning throws, the optional stays empty and the next transform reports a missing layer
  // rather than using the old sizes.
  layer.reset();
  layer.emplace(plan_fft_layer(nx, ny, nx_ext, ny_ext));
}

void fft_finalize() {
  // The reset has to come before the count is read: this layer is itself counted by alive(), so
  // the test below could not reach zero while it exists. References obtained from fft() must not
  // be used after this point.
  layer.reset();
  // Another layer (a model's own) would lose its plans to the clean-up.
  if (fft_layer::alive() == 0) fftw_cleanup();
}

// Returns a reference to the layer inside the optional, not a copy, so callers share its plans and
// work arrays.
fft_layer& fft() {
  if (!layer) throw run_error(listing_free("FFT layer used before fft_init."));
  return *layer;
}

// The one-argument forms allocate their result on each call; the two-argument forms write into
// out, whose size the layer checks against its grids.
std::vector<complex> fft_forward(std::span<const double> f) { return fft().forward(f); }
void fft_forward(std::span<const double> f, std::span<complex> out) { fft().forward(f, out); }
std::vector<double> fft_backward(std::span<const complex> F) { return fft().backward(F); }
void fft_backward(std::span<const complex> F, std::span<double> out) { fft().backward(F, out); }
std::vector<complex> fft_forward_ext(std::span<const double> f) { return fft().forward_ext(f); }
void fft_forward_ext(std::span<const double> f, std::span<complex> out) { fft().forward_ext(f, out); }
std::vector<double> fft_backward_ext(std::span<const complex> F) { return fft().backward_ext(F); }
void fft_backward_ext(std::span<const complex> F, std::span<double> out) { fft().backward_ext(F, out); }
std::vector<complex> spectrum_pad(std::span<const complex> A) { return fft().spectrum_pad(A); }
void spectrum_pad(std::span<const complex> A, std::span<complex> out) { fft().spectrum_pad(A, out); }
std::vector<complex> spectrum_truncate(std::span<const complex> B) { return fft().spectrum_truncate(B); }
void spectrum_truncate(std::span<const complex> B, std::span<complex> out) { fft().spectrum_truncate(B, out); }
std::vector<complex> fft_forward_to_ext(std::span<const double> f) { return fft().forward_to_ext(f); }
void fft_forward_to_ext(std::span<const double> f, std::span<complex> out) { fft().forward_to_ext(f, out); }
std::vector<double> fft_backward_to_ext(std::span<const complex> A) { return fft().backward_to_ext(A); }
void fft_backward_to_ext(std::span<const complex> A, std::span<double> out) { fft().backward_to_ext(A, out); }
std::vector<complex> fft_forward_truncated(std::span<const double> f_ext) { return fft().forward_truncated(f_ext); }
void fft_forward_truncated(std::span<const double> f_ext, std::span<complex> out) {
  fft().forward_truncated(f_ext, out);
}
std::vector<double> fft_backward_truncated(std::span<const complex> B) { return fft().backward_truncated(B); }
void fft_backward_truncated(std::span<const complex> B, std::span<double> out) { fft().backward_truncated(B, out); }
std::vector<double> restrict_to_grid(std::span<const double> f_ext) { return fft().restrict_to_grid(f_ext); }
void restrict_to_grid(std::span<const double> f_ext, std::span<double> out) { fft().restrict_to_grid(f_ext, out); }
std::vector<double> interpolate_to_ext(std::span<const double> f) { return fft().interpolate_to_ext(f); }
void interpolate_to_ext(std::span<const double> f, std::span<double> out) { fft().interpolate_to_ext(f, out); }
// The argument is both input and output, so the caller's unfiltered field is lost.
void dealias_ext(std::span<double> f_ext) { fft().dealias_ext(f_ext); }
// The transforms along one axis exist here only in the allocating form. They need a grid with ny >
// 1 and throw otherwise.
std::vector<complex> fft_forward_x(std::span<const double> f) { return fft().forward_x(f); }
std::vector<complex> fft_forward_y(std::span<const double> f) { return fft().forward_y(f); }
std::vector<double> fft_backward_x(std::span<const complex> G) { return fft().backward_x(G); }
std::vector<double> fft_backward_y(std::span<const complex> H) { return fft().backward_y(H); }
std::vector<complex> fft_forward_x_ext(std::span<const double> f) { return fft().forward_x_ext(f); }
std::vector<complex> fft_forward_y_ext(std::span<const double> f) { return fft().forward_y_ext(f); }
std::vector<double> fft_backward_x_ext(std::span<const complex> G) { return fft().backward_x_ext(G); }
std::vector<double> fft_backward_y_ext(std::span<const complex> H) { return fft().backward_y_ext(H); }
// The opposite condition to the axis transforms: these two need ny = 1.
std::vector<double> hilbert(std::span<const double> f) { return fft().hilbert(f); }
std::vector<double> hilbert_ext(std::span<const double> f) { return fft().hilbert_ext(f); }
