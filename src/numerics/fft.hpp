#pragma once
// The process-wide FFT layer of the run: fft_init sets it up once from the
// sizes of the simulation grid and of the extended grid; every transform
// below then works on it. Each procedure forwards to the operation of that
// fft_layer whose name it has without the prefix "fft_" (fft_forward_ext to
// forward_ext; spectrum_pad, restrict_to_grid, hilbert and the like keep
// their names), so a component that is handed the run's layer calls the
// operation on it instead, with bit-identical results; the procedures stay
// only until every component holds the layer. See
// numerics/fft_layer.hpp for the half-spectrum layout (complex (nxh, ny),
// x fastest, ky in FFT order, forward divided by the point count, backward
// unscaled).
//
// Each operation comes in two forms with bit-identical results: one that
// returns a new array (cold callers) and one that writes into a caller
// buffer of the right size and allocates nothing (hot paths such as
// right-hand sides). A transform before fft_init throws a run_error (an
// error stop with a message line); so does an argument of the wrong size.
//
// Not reentrant: the transforms share the layer's work arrays.

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "numerics/complex.hpp"
#include "numerics/fft_any_length.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/fft_wisdom.hpp"

// The layer of plan_fft_layer (numerics/fft_wisdom.hpp: the wisdom file
// read, the plans made, the wisdom written back). Called once during
// set-up; a later call replaces the layer by a new one (tests).
void fft_init(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext);
// Releases the plans and work arrays, and cleans up FFTW's planner state
// when no other fft_layer is alive. fft_init may follow.
void fft_finalize();
// The layer set up by fft_init (a run_error when there is none).
fft_layer& fft();

// Whole-field transforms: real (nx, ny) <-> complex (nxh, ny).
std::vector<complex> fft_forward(std::span<const double> f);
void fft_forward(std::span<const double> f, std::span<complex> out);
std::vector<double> fft_backward(std::span<const complex> F);
void fft_backward(std::span<const complex> F, std::span<double> out);
std::vector<complex> fft_forward_ext(std::span<const double> f);
void fft_forward_ext(std::span<const double> f, std::span<complex> out);
std::vector<double> fft_backward_ext(std::span<const complex> F);
void fft_backward_ext(std::span<const complex> F, std::span<double> out);

// Padding and truncation of half spectra between the two grids.
std::vector<complex> spectrum_pad(std::span<const complex> A);
void spectrum_pad(std::span<const complex> A, std::span<complex> out);
std::vector<complex> spectrum_truncate(std::span<const complex> B);
void spectrum_truncate(std::span<const complex> B, std::span<complex> out);

// Composites.
std::vector<complex> fft_forward_to_ext(std::span<const double> f);         // (nx, ny) -> (nxh_ext, ny_ext)
void fft_forward_to_ext(std::span<const double> f, std::span<complex> out);
std::vector<double> fft_backward_to_ext(std::span<const complex> A);        // (nxh, ny) -> (nx_ext, ny_ext)
void fft_backward_to_ext(std::span<const complex> A, std::span<double> out);
std::vector<complex> fft_forward_truncated(std::span<const double> f_ext);  // (nx_ext, ny_ext) -> (nxh, ny)
void fft_forward_truncated(std::span<const double> f_ext, std::span<complex> out);
std::vector<double> fft_backward_truncated(std::span<const complex> B);     // (nxh_ext, ny_ext) -> (nx, ny)
void fft_backward_truncated(std::span<const complex> B, std::span<double> out);
std::vector<double> restrict_to_grid(std::span<const double> f_ext);        // (nx_ext, ny_ext) -> (nx, ny)
void restrict_to_grid(std::span<const double> f_ext, std::span<double> out);
std::vector<double> interpolate_to_ext(std::span<const double> f);          // (nx, ny) -> (nx_ext, ny_ext)
void interpolate_to_ext(std::span<const double> f, std::span<double> out);
// In place on an extended field.
void dealias_ext(std::span<double> f_ext);

// Transforms along one axis of a two-dimensional field: along x real (nx, ny)
// <-> complex (nxh, ny) divided by nx; along y real (nx, ny) <-> complex
// (nx, nyh) divided by ny; the _ext forms on the extended grid.
std::vector<complex> fft_forward_x(std::span<const double> f);
std::vector<complex> fft_forward_y(std::span<const double> f);
std::vector<double> fft_backward_x(std::span<const complex> G);
std::vector<double> fft_backward_y(std::span<const complex> H);
std::vector<complex> fft_forward_x_ext(std::span<const double> f);
std::vector<complex> fft_forward_y_ext(std::span<const double> f);
std::vector<double> fft_backward_x_ext(std::span<const complex> G);
std::vector<double> fft_backward_y_ext(std::span<const complex> H);

// Hilbert transform along x of a one-dimensional field (ny = 1); in a
// two-dimensional run it throws a run_error.
std::vector<double> hilbert(std::span<const double> f);
std::vector<double> hilbert_ext(std::span<const double> f);
