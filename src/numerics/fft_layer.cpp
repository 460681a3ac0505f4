/*
 * Runs real-to-complex and complex-to-real transforms on a simulation grid and a larger or equal
 * extended grid, and moves half spectra between the two. The constructor allocates one set of work
 * arrays per grid and binds the plans to them; operations then use the caller's arrays directly
 * when their alignment allows and go through the work arrays otherwise. Forward results are
 * divided by the point count, often in the same pass that pads or truncates, while backward
 * transforms are unscaled. Since the operations share the work arrays, two transforms on one layer
 * must not run at the same time.
 */
#include "numerics/fft_layer.hpp"
#include "numerics/vector_clones.hpp"

#include <climits>
#include <cstring>
#include <string_view>

#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

[[noreturn]] void stop_with(std::string line) { throw run_error(listing_record(std::move(line))); }

// A new array of count values filled by the buffer form of an operation.
template <class T, class Op>
std::vector<T> filled(std::int64_t count, Op op) {
  std::vector<T> out(static_cast<std::size_t>(count));
  op(std::span<T>(out));
  return out;
}

// The operation text is the name of the public free function, so messages read the same whether a
// caller uses the layer or the wrapper.
void check_size(const char* operation, const char* what, std::size_t got, std::int64_t expected) {
  if (static_cast<std::int64_t>(got) != expected)
    stop_with(io::free_line(operation, ": ", what, " has", static_cast<long long>(got), " values, expected",
                            static_cast<long long>(expected), "."));
}

fftw_complex* as_fftw(complex* p) { return reinterpret_cast<fftw_complex*>(p); }

// The plans were made on arrays from fftw_malloc; caller arrays of the same
// alignment class can be handed to the library directly.
bool plan_aligned(const void* p) {
  // FFTW's new-array execute functions require arrays aligned like those the plan was made with.
  // The const_cast only satisfies the signature; the address is examined, not the data.
  return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))) == 0;
}

// Whether a field and a spectrum share memory (then the library cannot
// write the spectrum while reading the field).
bool overlaps(std::span<const double> f, std::span<const complex> F) {
  // Compares half-open byte ranges, so arrays that merely touch do not count as overlapping: a
  // field at bytes 0 to 80 and a spectrum starting at byte 80 fail the second test, 80 < 80.
  const auto* f0 = reinterpret_cast<const char*>(f.data());
  const auto* F0 = reinterpret_cast<const char*>(F.data());
  return f0 < F0 + F.size_bytes() && F0 < f0 + f.size_bytes();
}

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 = 0, but 12 & 11 = 8.
bool is_power_of_two(std::int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// How a forward transform divides by a point count: for a power of two the
// product with the exact reciprocal equals the quotient bit for bit and is
// cheaper.
fft_layer::point_count_scaling scaling_of(std::int64_t count) {
  // For 64 points the factor is 1/64, exact in binary, and values are multiplied. For 48 points
  // 1/48 would be rounded, so the factor stays 48 and values are divided, which keeps results
  // identical to a plain quotient.
  const double d = static_cast<double>(count);
  if (is_power_of_two(count)) return {true, 1.0 / d};
  return {false, d};
}

// The division by a point count as a functor on complex values, for the
// padding and truncation loops.
struct unscaled {
  complex operator()(complex c) const { return c; }
};
struct times_reciprocal {
  double r;
  complex operator()(complex c) const { return {c.real() * r, c.imag() * r}; }
};
struct divided_by {
  double d;
  complex operator()(complex c) const { return {c.real() / d, c.imag() / d}; }
};

// Chooses the scaling once and hands f a functor of a distinct type, so the loops inside f are
// compiled separately for each case and carry no branch per element. f must accept all three
// functor types, hence the generic lambdas at the call sites.
template <class F>
void with_scale(std::int64_t divisor, F&& f) {
  const fft_layer::point_count_scaling s = scaling_of(divisor);
  if (divisor == 1)
    f(unscaled{});
  else if (s.by_reciprocal)
    f(times_reciprocal{s.factor});
  else
    f(divided_by{s.factor});
}

// The scaling pass costs a noticeable part of a transform of a few thousand
// points; wider vector units halve it.

// out = in / divisor for count complex values (in place when out == in), as
// plain doubles so the loops vectorise.
KEPLI_VECTOR_CLONES void scaled_copy(const complex* in, complex* out, std::int64_t count, std::int64_t divisor) {
  using scaling = fft_layer::point_count_scaling;
  // std::complex<double> may be accessed as two consecutive doubles, so count = 3 complex values
  // become m = 6 independent scalings. The arrays must be either the same or disjoint.
  const double* a = reinterpret_cast<const double*>(in);
  double* b = reinterpret_cast<double*>(out);
  const std::int64_t m = 2 * count;
  const scaling s = scaling_of(divisor);
  const double c = s.factor;
  // The in-place case has its own loops that name a single pointer, so reads and writes plainly
  // concern the same element.
  if (a == b) {
    if (s.by_reciprocal)
      for (std::int64_t i = 0; i < m; ++i) b[i] = scaling::apply<true>(b[i], c);
    else
      for (std::int64_t i = 0; i < m; ++i) b[i] = scaling::apply<false>(b[i], c);
  } else {
    if (s.by_reciprocal)
      for (std::int64_t i = 0; i < m; ++i) b[i] = scaling::apply<true>(a[i], c);
    else
      for (std::int64_t i = 0; i < m; ++i) b[i] = scaling::apply<false>(a[i], c);
  }
}

complex halved(complex c) { return {c.real() * 0.5, c.imag() * 0.5}; }

// FFTW takes each axis length as an int. Only the lengths are limited here; point counts are kept
// in 64 bits.
int plan_size(std::int64_t n) {
  if (n < 1 || n > INT_MAX)
    stop_with(io::free_line("fft_init: a grid size of", static_cast<long long>(n), " cannot be transformed."));
  return static_cast<int>(n);
}

// FFTW reports a planning failure by a null pointer. Stopping here means that a null plan held by
// a layer can only be one that was never requested, which require_axis_plans relies on.
fftw_plan_owner checked_plan(fftw_plan p) {
  if (!p) stop_with(io::free_line("fft_init: FFTW could not make a plan."));
  return fftw_plan_owner(p);
}

// Executes an r2c plan from the caller's field into the plan's own output,
// through the plan's input array when the field's alignment differs.
void run_r2c(const fftw_plan_owner& plan, double* work_in, complex* work_out, std::span<const double> f) {
  // Dropping const is acceptable because an out-of-place r2c transform preserves its input by
  // default. The output must not overlap the field, which is why run_r2c_into tests for it.
  double* in = const_cast<double*>(f.data());
  if (!plan_aligned(in)) {
    std::memcpy(work_in, f.data(), f.size_bytes());
    in = work_in;
  }
  fftw_execute_dft_r2c(plan.get(), in, as_fftw(work_out));
}

// Executes a c2r plan on its own (already filled) input into the caller's
// field. The library overwrites its input, which therefore is never the
// caller's array.
void run_c2r(const fftw_plan_owner& plan, complex* work_in, double* work_out, std::span<double> f) {
  // Only the output alignment is tested: the input is the plan's own array. Its contents are not
  // usable after the call.
  if (plan_aligned(f.data())) {
    fftw_execute_dft_c2r(plan.get(), as_fftw(work_in), f.data());
  } else {
    fftw_execute_dft_c2r(plan.get(), as_fftw(work_in), work_out);
    std::memcpy(f.data(), work_out, f.size_bytes());
  }
}

// Executes an r2c plan into the caller's spectrum F when it has the plan's
// alignment (which keeps the working set that of the bare transform), else
// into the plan's own output; returns where the spectrum is.
complex* run_r2c_into(const fftw_plan_owner& plan, double* work_in, complex* work_out, std::span<const double> f,
                      std::span<complex> F) {
  // Callers must read the spectrum through the returned pointer, not through F, since it may lie
  // in the work array. There it lasts only until the next transform that uses that array.
  complex* out = plan_aligned(F.data()) && !overlaps(f, F) ? F.data() : work_out;
  run_r2c(plan, work_in, out, f);
  return out;
}

// Executes an r2c plan and divides by the point count, into F (scaled in
// place when the transform went straight there).
void run_r2c_scaled(const fftw_plan_owner& plan, double* work_in, complex* work_out, std::span<const double> f,
                    std::span<complex> F, std::int64_t divisor) {
  complex* out = run_r2c_into(plan, work_in, work_out, f, F);
  // When out is F this scales in place; otherwise it copies and scales in one pass, so F is
  // complete in both cases.
  scaled_copy(out, F.data(), static_cast<std::int64_t>(F.size()), divisor);
}

}  // namespace

namespace {
// Number of layers that hold plans, read by fft_finalize to decide on FFTW's global clean-up. It
// is a plain int, so layers must not be created or destroyed concurrently.
int layers_alive = 0;
}  // namespace

fft_layer::alive_token::alive_token() { ++layers_alive; }
// Moving hands over the duty to decrement and leaves the count unchanged; the emptied source then
// does nothing in its destructor.
fft_layer::alive_token::alive_token(alive_token&& o) noexcept : owns(o.owns) { o.owns = false; }
fft_layer::alive_token& fft_layer::alive_token::operator=(alive_token&& o) noexcept {
  // With two layers alive, a = std::move(b) lowers the count from 2 to 1, because the plans a held
  // are replaced. Without the self-assignment test, a token moved onto itself would drop its count
  // while its plans live on.
  if (this != &o) {
    if (owns) --layers_alive;  // the plans held so far are released
    owns = o.owns;
    o.owns = false;
  }
  return *this;
}
fft_layer::alive_token::~alive_token() {
  if (owns) --layers_alive;
}

int fft_layer::alive() { return layers_alive; }

fft_layer::fft_layer(std::int64_t nx, std::int64_t ny, std::int64_t nx_ext, std::int64_t ny_ext) {
  // The extended grid may equal the simulation grid on either axis but not be smaller, because
  // padding and truncation index extended rows and columns by simulation indices.
  if (nx < 1 || ny < 1 || nx_ext < nx || ny_ext < ny)
    stop_with(io::free_line("fft_init: illegal grid sizes nx, ny, nx_ext, ny_ext =", static_cast<long long>(nx),
                            static_cast<long long>(ny), static_cast<long long>(nx_ext),
                            static_cast<long long>(ny_ext), "."));
  s_.nx = nx;
  s_.ny = ny;
  // A real field needs only the non-negative frequencies of the halved axis: nx = 8 gives 5
  // columns, nx = 7 gives 4.
  s_.nxh = nx / 2 + 1;
  s_.nyh = ny / 2 + 1;
  s_.npts = nx * ny;
  s_.nx_ext = nx_ext;
  s_.ny_ext = ny_ext;
  s_.nxh_ext = nx_ext / 2 + 1;
  s_.nyh_ext = ny_ext / 2 + 1;
  s_.npts_ext = nx_ext * ny_ext;
  s_.nx_even = nx % 2 == 0;
  s_.ny_even = ny % 2 == 0;
  s_.ndim = ny > 1 ? 2 : 1;

  // Both grids are set up by the same steps. The y half spectrum (nx, nyh) exists only for ny > 1,
  // matching the plans that use it.
  for (grid_plans* g : {&sim_, &ext_}) {
    const bool ext = g == &ext_;
    g->nx = ext ? s_.nx_ext : s_.nx;
    g->ny = ext ? s_.ny_ext : s_.ny;
    g->nxh = g->nx / 2 + 1;
    g->nyh = g->ny / 2 + 1;
    g->npts = g->nx * g->ny;
    g->real = page_array<double>(static_cast<std::size_t>(g->npts));
    g->half = page_array<complex>(static_cast<std::size_t>(g->nxh * g->ny));
    if (g->ny > 1) g->yhalf = page_array<complex>(static_cast<std::size_t>(g->nx * g->nyh));
  }
  // Planning comes after all allocations, since each plan is made on these arrays and takes its
  // alignment from them.
  make_plans(sim_, sim_.ny > 1);
  make_plans(ext_, ext_.ny > 1);
}

void fft_layer::make_plans(grid_plans& g, bool two_dimensional) {
  const int nx = plan_size(g.nx);
  const int ny = plan_size(g.ny);
  const int nxh = nx / 2 + 1;
  double* real = g.real.data();
  fftw_complex* half = as_fftw(g.half.data());
  // A one-dimensional grid gets no axis plans. The four owners stay null, and the axis transforms
  // detect this and throw.
  if (!two_dimensional) {
    g.forward = checked_plan(fftw_plan_dft_r2c_1d(nx, real, half, FFTW_ESTIMATE));
    g.backward = checked_plan(fftw_plan_dft_c2r_1d(nx, half, real, FFTW_ESTIMATE));
    return;
  }
  fftw_complex* yhalf = as_fftw(g.yhalf.data());
  // FFTW expects the slowest dimension first and halves the last one. With x fastest the order is
  // therefore ny, nx, and the spectrum is (nxh, ny).
  g.forward = checked_plan(fftw_plan_dft_r2c_2d(ny, nx, real, half, FFTW_ESTIMATE));
  g.backward = checked_plan(fftw_plan_dft_c2r_2d(ny, nx, half, real, FFTW_ESTIMATE));
  // Along x there are ny transforms of contiguous values, so the stride is 1 and successive rows
  // start nx reals or nxh coefficients apart.
  g.forward_x = checked_plan(
      fftw_plan_many_dft_r2c(1, &nx, ny, real, nullptr, 1, nx, half, nullptr, 1, nxh, FFTW_ESTIMATE));
  // Along y there are nx transforms whose values lie nx apart, so the stride is nx and
  // neighbouring transforms start 1 apart. The spectrum keeps this arrangement with nyh rows.
  g.forward_y = checked_plan(
      fftw_plan_many_dft_r2c(1, &ny, nx, real, nullptr, nx, 1, yhalf, nullptr, nx, 1, FFTW_ESTIMATE));
  g.backward_x = checked_plan(
      fftw_plan_many_dft_c2r(1, &nx, ny, half, nullptr, 1, nxh, real, nullptr, 1, nx, FFTW_ESTIMATE));
  g.backward_y = checked_plan(
      fftw_plan_many_dft_c2r(1, &ny, nx, yhalf, nullptr, nx, 1, real, nullptr, nx, 1, FFTW_ESTIMATE));
}

// ---- whole-field transforms ----

void fft_layer::forward(std::span<const double> f, std::span<complex> F) {
  check_size("fft_forward", "argument", f.size(), sim_.npts);
  check_size("fft_forward", "result", F.size(), sim_.nxh * sim_.ny);
  run_r2c_scaled(sim_.forward, sim_.real.data(), sim_.half.data(), f, F, sim_.npts);
}

void fft_layer::forward_ext(std::span<const double> f, std::span<complex> F) {
  check_size("fft_forward_ext", "argument", f.size(), ext_.npts);
  check_size("fft_forward_ext", "result", F.size(), ext_.nxh * ext_.ny);
  run_r2c_scaled(ext_.forward, ext_.real.data(), ext_.half.data(), f, F, ext_.npts);
}

void fft_layer::forward_ext_unscaled(std::span<const double> f, std::span<complex> F) {
  check_size("fft_forward_ext", "argument", f.size(), ext_.npts);
  check_size("fft_forward_ext", "result", F.size(), ext_.nxh * ext_.ny);
  // Nothing is divided here, so a caller has to apply ext_scaling() itself, for example merged
  // into a later loop over the spectrum.
  const complex* out = run_r2c_into(ext_.forward, ext_.real.data(), ext_.half.data(), f, F);
  if (out != F.data()) std::memcpy(F.data(), out, F.size_bytes());
}

fft_layer::point_count_scaling fft_layer::ext_scaling() const { return scaling_of(ext_.npts); }

void fft_layer::backward(std::span<const complex> F, std::span<double> f) {
  check_size("fft_backward", "argument", F.size(), sim_.nxh * sim_.ny);
  check_size("fft_backward", "result", f.size(), sim_.npts);
  // The copy protects the caller's F, which a c2r execution would overwrite, and also gives the
  // plan an input of the right alignment.
  std::memcpy(sim_.half.data(), F.data(), F.size_bytes());
  run_c2r(sim_.backward, sim_.half.data(), sim_.real.data(), f);
}

void fft_layer::backward_ext(std::span<const complex> F, std::span<double> f) {
  check_size("fft_backward_ext", "argument", F.size(), ext_.nxh * ext_.ny);
  check_size("fft_backward_ext", "result", f.size(), ext_.npts);
  std::memcpy(ext_.half.data(), F.data(), F.size_bytes());
  run_c2r(ext_.backward, ext_.half.data(), ext_.real.data(), f);
}

void fft_layer::backward_ext_destroying(std::span<complex> F, std::span<double> f) {
  check_size("fft_backward_ext", "argument", F.size(), ext_.nxh * ext_.ny);
  check_size("fft_backward_ext", "result", f.size(), ext_.npts);
  // Both arrays must suit the plan to skip the copy. F is overwritten on this path and left intact
  // on the one below, so callers must treat its contents as lost. F and f must not overlap.
  if (plan_aligned(F.data()) && plan_aligned(f.data())) {
    fftw_execute_dft_c2r(ext_.backward.get(), as_fftw(F.data()), f.data());
    return;
  }
  std::memcpy(ext_.half.data(), F.data(), F.size_bytes());
  run_c2r(ext_.backward, ext_.half.data(), ext_.real.data(), f);
}

// ---- padding and truncation ----

namespace {

// Embeds the simulation-grid half spectrum A, scaled by sc, into the zero
// extended half spectrum R. Rows keep their ky; a Nyquist column or row
// whose direction grows is halved, and the halved Nyquist row is repeated
// at -ny/2.
template <class Scale>
void pad(const fft_sizes& s, const complex* A, complex* R, Scale sc) {
  const std::int64_t nxh = s.nxh, nxh_e = s.nxh_ext, ny = s.ny, ny_e = s.ny_ext, nyh = s.nyh;
  // A Nyquist coefficient is halved only where its axis grows. There it turns from a mode counted
  // once into an ordinary one counted together with its conjugate, and 0.5 + 0.5 restores the
  // amplitude. On an axis of unchanged size it remains the Nyquist mode.
  const bool halve_x = s.nx_even && s.nx_ext != s.nx;
  const bool split_y = s.ny_even && s.ny_ext != s.ny;
  const std::int64_t nyquist_row = nyh - 1;
  const std::int64_t mirror_row = ny_e - ny / 2;
  const std::int64_t shift = ny_e - ny;
  // Example for ny = 4, ny_e = 8: nyh = 3 and shift = 4, so extended rows 0 to 2 take rows 0 to 2,
  // row 7 takes row 3 (ky = -1), row 6 is the mirror and takes Nyquist row 2, and rows 3 to 5
  // become zero. Each extended row is written, so R need not be cleared beforehand.
  for (std::int64_t qe = 0; qe < ny_e; ++qe) {
    std::int64_t q = -1;
    if (qe < nyh)
      q = qe;
    else if (qe >= shift + nyh)
      q = qe - shift;
    else if (split_y && qe == mirror_row)
      q = nyquist_row;
    complex* r = R + qe * nxh_e;
    if (q < 0) {
      for (std::int64_t p = 0; p < nxh_e; ++p) r[p] = complex{};
      continue;
    }
    const complex* a = A + q * nxh;
    for (std::int64_t p = 0; p < nxh; ++p) r[p] = sc(a[p]);
    for (std::int64_t p = nxh; p < nxh_e; ++p) r[p] = complex{};
    // The two halvings are independent. A coefficient at both the Nyquist column and row ends up
    // as a quarter, which its four images on the extended grid add up to the original.
    if (halve_x) r[nxh - 1] = halved(r[nxh - 1]);
    if (split_y && q == nyquist_row)
      for (std::int64_t p = 0; p < nxh; ++p) r[p] = halved(r[p]);
  }
}

// Keeps the modes of the extended half spectrum B, scaled by sc, that the
// simulation grid holds, and folds the coefficients at +N/2 and -N/2 into
// the Nyquist row and column.
template <class Scale>
void truncate(const fft_sizes& s, const complex* B, complex* T, Scale sc) {
  const std::int64_t nxh = s.nxh, nxh_e = s.nxh_ext, ny = s.ny, ny_e = s.ny_ext, nyh = s.nyh;
  const std::int64_t shift = ny_e - ny;
  // Negative ky sit at the end of either spectrum, so they are read shift rows further on: for ny
  // = 4 and ny_e = 8, row 3 comes from extended row 7.
  for (std::int64_t q = 0; q < ny; ++q) {
    const complex* b = B + (q < nyh ? q : q + shift) * nxh_e;
    complex* t = T + q * nxh;
    for (std::int64_t p = 0; p < nxh; ++p) t[p] = sc(b[p]);
  }
  // This fold has to precede the column fold below. The corner coefficient must already hold both
  // the +ny/2 and -ny/2 parts when its conjugate is added, otherwise part of it would be missed.
  if (s.ny_even && s.ny_ext != s.ny) {
    complex* t = T + (nyh - 1) * nxh;
    const complex* mirror = B + (ny_e - ny / 2) * nxh_e;
    // For a real field the coefficients at (0, +ny/2) and (0, -ny/2) are conjugates, so their sum
    // is twice the real part and no mirror read is needed.
    t[0] = {2.0 * t[0].real(), 0.0};
    for (std::int64_t p = 1; p < nxh; ++p) t[p] = t[p] + sc(mirror[p]);
  }
  if (s.nx_even && s.nx_ext != s.nx) {
    // (nx/2, ky) gains the coefficient of (-nx/2, ky), held as the conjugate
    // of (nx/2, -ky); pairs of rows are updated together from old values.
    auto at = [&](std::int64_t q) -> complex& { return T[q * nxh + nxh - 1]; };
    at(0) = {2.0 * at(0).real(), 0.0};
    // With ny = 4 the loop pairs row 1 with row 3, then row 2 with itself, where a + conj(a) is
    // real and is stored once. With ny = 1 it does not run, and row 0 above is the whole column.
    for (std::int64_t q = 1; q <= ny - q; ++q) {
      const complex a = at(q);
      const complex b = at(ny - q);
      at(q) = a + std::conj(b);
      if (ny - q != q) at(ny - q) = b + std::conj(a);
    }
  }
}

}  // namespace

// Takes raw pointers and checks no sizes: A must hold nxh * ny values and R nxh_ext * ny_ext, and
// the two must not overlap.
void fft_layer::spectrum_pad_scaled(const complex* A, complex* R, std::int64_t divisor) const {
  with_scale(divisor, [&](auto sc) { pad(s_, A, R, sc); });
}

void fft_layer::spectrum_truncate_scaled(const complex* B, complex* T, std::int64_t divisor) const {
  with_scale(divisor, [&](auto sc) { truncate(s_, B, T, sc); });
}

// This operation and spectrum_truncate can be const because they write only to the caller's result
// and touch no work array.
void fft_layer::spectrum_pad(std::span<const complex> A, std::span<complex> R) const {
  check_size("spectrum_pad", "argument", A.size(), s_.nxh * s_.ny);
  check_size("spectrum_pad", "result", R.size(), s_.nxh_ext * s_.ny_ext);
  pad(s_, A.data(), R.data(), unscaled{});
}

void fft_layer::spectrum_truncate(std::span<const complex> B, std::span<complex> T) const {
  check_size("spectrum_truncate", "argument", B.size(), s_.nxh_ext * s_.ny_ext);
  check_size("spectrum_truncate", "result", T.size(), s_.nxh * s_.ny);
  truncate(s_, B.data(), T.data(), unscaled{});
}

// ---- composites ----

void fft_layer::forward_to_ext(std::span<const double> f, std::span<complex> R) {
  check_size("fft_forward_to_ext", "argument", f.size(), s_.npts);
  check_size("fft_forward_to_ext", "result", R.size(), s_.nxh_ext * s_.ny_ext);
  // The transform stays unscaled in the work array, and the division by npts happens while
  // padding, which saves a separate pass over the spectrum.
  run_r2c(sim_.forward, sim_.real.data(), sim_.half.data(), f);
  spectrum_pad_scaled(sim_.half.data(), R.data(), s_.npts);
}

void fft_layer::backward_to_ext(std::span<const complex> A, std::span<double> f_ext) {
  check_size("fft_backward_to_ext", "argument", A.size(), s_.nxh * s_.ny);
  check_size("fft_backward_to_ext", "result", f_ext.size(), s_.npts_ext);
  // Padding straight into the plan's input avoids a temporary, and the backward transform may then
  // destroy it without harm to A.
  pad(s_, A.data(), ext_.half.data(), unscaled{});
  run_c2r(ext_.backward, ext_.half.data(), ext_.real.data(), f_ext);
}

void fft_layer::forward_truncated(std::span<const double> f_ext, std::span<complex> T) {
  check_size("fft_forward_truncated", "argument", f_ext.size(), s_.npts_ext);
  check_size("fft_forward_truncated", "result", T.size(), s_.nxh * s_.ny);
  run_r2c(ext_.forward, ext_.real.data(), ext_.half.data(), f_ext);
  spectrum_truncate_scaled(ext_.half.data(), T.data(), s_.npts_ext);
}

void fft_layer::forward_truncated(std::span<const double> f_ext, std::span<complex> work, std::span<complex> T) {
  check_size("fft_forward_truncated", "argument", f_ext.size(), s_.npts_ext);
  check_size("fft_forward_truncated", "work", work.size(), s_.nxh_ext * s_.ny_ext);
  check_size("fft_forward_truncated", "result", T.size(), s_.nxh * s_.ny);
  // work is scratch space: it receives the unscaled spectrum only when its alignment fits and it
  // does not overlap the field. Callers should not read it as a result.
  const complex* out = run_r2c_into(ext_.forward, ext_.real.data(), ext_.half.data(), f_ext, work);
  spectrum_truncate_scaled(out, T.data(), s_.npts_ext);
}

void fft_layer::backward_truncated(std::span<const complex> B, std::span<double> f) {
  check_size("fft_backward_truncated", "argument", B.size(), s_.nxh_ext * s_.ny_ext);
  check_size("fft_backward_truncated", "result", f.size(), s_.npts);
  truncate(s_, B.data(), sim_.half.data(), unscaled{});
  run_c2r(sim_.backward, sim_.half.data(), sim_.real.data(), f);
}

void fft_layer::restrict_to_grid(std::span<const double> f_ext, std::span<double> f) {
  check_size("restrict_to_grid", "argument", f_ext.size(), s_.npts_ext);
  check_size("restrict_to_grid", "result", f.size(), s_.npts);
  // The result is the band-limited field, not a sampling of every few points: modes that the
  // simulation grid cannot hold are removed before going back.
  run_r2c(ext_.forward, ext_.real.data(), ext_.half.data(), f_ext);
  spectrum_truncate_scaled(ext_.half.data(), sim_.half.data(), s_.npts_ext);
  run_c2r(sim_.backward, sim_.half.data(), sim_.real.data(), f);
}

void fft_layer::interpolate_to_ext(std::span<const double> f, std::span<double> f_ext) {
  check_size("interpolate_to_ext", "argument", f.size(), s_.npts);
  check_size("interpolate_to_ext", "result", f_ext.size(), s_.npts_ext);
  run_r2c(sim_.forward, sim_.real.data(), sim_.half.data(), f);
  // The divisor belongs to the grid of the forward transform. A constant 3 on 8 points sums to 24,
  // becomes 3 after division by 8, and the unscaled backward transform yields 3 at each extended
  // point.
  spectrum_pad_scaled(sim_.half.data(), ext_.half.data(), s_.npts);
  run_c2r(ext_.backward, ext_.half.data(), ext_.real.data(), f_ext);
}

void fft_layer::dealias_ext(std::span<double> f_ext) {
  check_size("dealias_ext", "argument", f_ext.size(), s_.npts_ext);
  // The field is read completely before the last step writes it, so working in place is sound.
  // Truncating and padding again clears the modes beyond the simulation grid, and the work arrays
  // of both grids are overwritten on the way.
  run_r2c(ext_.forward, ext_.real.data(), ext_.half.data(), f_ext);
  spectrum_truncate_scaled(ext_.half.data(), sim_.half.data(), s_.npts_ext);
  pad(s_, sim_.half.data(), ext_.half.data(), unscaled{});
  run_c2r(ext_.backward, ext_.half.data(), ext_.real.data(), f_ext);
}

// ---- transforms along one axis ----

namespace {

// Relies on make_plans leaving the axis plans null when ny = 1.
void require_axis_plans(const char* operation, const fftw_plan_owner& plan) {
  if (!plan) stop_with(io::free_line(operation, ": transforms along one axis need a two-dimensional grid."));
}

}  // namespace

namespace {

// spectrum must be the work array the plan was made on: half for x, yhalf for y. The division uses
// the length of the transformed axis alone, not the point count. The plan is tested before the
// sizes, so a one-dimensional grid gets the message about its dimension.
template <class Grid>
void axis_forward(const char* op, Grid& g, const fftw_plan_owner& plan, complex* spectrum,
                  std::int64_t spectrum_size, std::int64_t length, std::span<const double> f,
                  std::span<complex> out) {
  require_axis_plans(op, plan);
  check_size(op, "argument", f.size(), g.npts);
  check_size(op, "result", out.size(), spectrum_size);
  run_r2c_scaled(plan, g.real.data(), spectrum, f, out, length);
}

template <class Grid>
void axis_backward(const char* op, Grid& g, const fftw_plan_owner& plan, complex* spectrum,
                   std::int64_t spectrum_size, std::span<const complex> in, std::span<double> f) {
  require_axis_plans(op, plan);
  check_size(op, "argument", in.size(), spectrum_size);
  check_size(op, "result", f.size(), g.npts);
  // The input is copied into the plan's own array because the execution destroys it. No scaling
  // follows, as the forward direction already divided by the axis length.
  std::memcpy(spectrum, in.data(), in.size_bytes());
  run_c2r(plan, spectrum, g.real.data(), f);
}

}  // namespace

void fft_layer::forward_x(std::span<const double> f, std::span<complex> G) {
  axis_forward("fft_forward_x", sim_, sim_.forward_x, sim_.half.data(), sim_.nxh * sim_.ny, sim_.nx, f, G);
}
void fft_layer::forward_y(std::span<const double> f, std::span<complex> H) {
  // The y transform halves ky instead of kx, so the spectrum has another shape and its own work
  // array. For nx = 8, ny = 6, forward_x gives 5 * 6 = 30 coefficients and forward_y 8 * 4 = 32.
  axis_forward("fft_forward_y", sim_, sim_.forward_y, sim_.yhalf.data(), sim_.nx * sim_.nyh, sim_.ny, f, H);
}
void fft_layer::forward_x_ext(std::span<const double> f, std::span<complex> G) {
  axis_forward("fft_forward_x_ext", ext_, ext_.forward_x, ext_.half.data(), ext_.nxh * ext_.ny, ext_.nx, f, G);
}
void fft_layer::forward_y_ext(std::span<const double> f, std::span<complex> H) {
  axis_forward("fft_forward_y_ext", ext_, ext_.forward_y, ext_.yhalf.data(), ext_.nx * ext_.nyh, ext_.ny, f, H);
}
void fft_layer::backward_x(std::span<const complex> G, std::span<double> f) {
  axis_backward("fft_backward_x", sim_, sim_.backward_x, sim_.half.data(), sim_.nxh * sim_.ny, G, f);
}
void fft_layer::backward_y(std::span<const complex> H, std::span<double> f) {
  axis_backward("fft_backward_y", sim_, sim_.backward_y, sim_.yhalf.data(), sim_.nx * sim_.nyh, H, f);
}
void fft_layer::backward_x_ext(std::span<const complex> G, std::span<double> f) {
  axis_backward("fft_backward_x_ext", ext_, ext_.backward_x, ext_.half.data(), ext_.nxh * ext_.ny, G, f);
}
void fft_layer::backward_y_ext(std::span<const complex> H, std::span<double> f) {
  axis_backward("fft_backward_y_ext", ext_, ext_.backward_y, ext_.yhalf.data(), ext_.nx * ext_.nyh, H, f);
}

// ---- Hilbert transform ----

void fft_layer::hilbert_on(grid_plans& g, std::span<const double> f, std::span<double> out, const char* name) {
  // The dimension is tested first, so a two-dimensional grid throws before any work array is
  // written.
  if (g.ny > 1) stop_with(io::free_line("Hilbert only works for 1D array (ny = 1, ndim = 1)."));
  check_size(name, "argument", f.size(), g.npts);
  check_size(name, "result", out.size(), g.npts);
  run_r2c(g.forward, g.real.data(), g.half.data(), f);
  complex* S = g.half.data();
  with_scale(g.npts, [&](auto sc) {
    // The mean has no transform of its own and is set to zero, so the mean of f cannot be
    // recovered from the result.
    S[0] = complex{};
    for (std::int64_t p = 1; p < g.nxh; ++p) {
      const complex v = sc(S[p]);
      // Multiplying a + ib by -i gives b - ia. A cosine with coefficient 0.5 becomes -0.5i, which
      // is a sine of the same amplitude. Only positive frequencies are stored; the real backward
      // transform implies the conjugate ones.
      S[p] = {v.imag(), -v.real()};  // -i S
    }
  });
  run_c2r(g.backward, g.half.data(), g.real.data(), out);
}

void fft_layer::hilbert(std::span<const double> f, std::span<double> out) { hilbert_on(sim_, f, out, "hilbert"); }

void fft_layer::hilbert_ext(std::span<const double> f, std::span<double> out) {
  hilbert_on(ext_, f, out, "hilbert_ext");
}

// ---- the forms that return new arrays ----

std::vector<complex> fft_layer::forward(std::span<const double> f) {
  // Each allocating form sizes its result from s_ and calls the buffer form of the same name,
  // which checks the argument. The two therefore cannot differ in their values.
  return filled<complex>(s_.nxh * s_.ny, [&](std::span<complex> o) { forward(f, o); });
}
std::vector<double> fft_layer::backward(std::span<const complex> F) {
  return filled<double>(s_.npts, [&](std::span<double> o) { backward(F, o); });
}
std::vector<complex> fft_layer::forward_ext(std::span<const double> f) {
  return filled<complex>(s_.nxh_ext * s_.ny_ext, [&](std::span<complex> o) { forward_ext(f, o); });
}
std::vector<double> fft_layer::backward_ext(std::span<const complex> F) {
  return filled<double>(s_.npts_ext, [&](std::span<double> o) { backward_ext(F, o); });
}
std::vector<complex> fft_layer::spectrum_pad(std::span<const complex> A) const {
  return filled<complex>(s_.nxh_ext * s_.ny_ext, [&](std::span<complex> o) { spectrum_pad(A, o); });
}
std::vector<complex> fft_layer::spectrum_truncate(std::span<const complex> B) const {
  return filled<complex>(s_.nxh * s_.ny, [&](std::span<complex> o) { spectrum_truncate(B, o); });
}
std::vector<complex> fft_layer::forward_to_ext(std::span<const double> f) {
  return filled<complex>(s_.nxh_ext * s_.ny_ext, [&](std::span<complex> o) { forward_to_ext(f, o); });
}
std::vector<double> fft_layer::backward_to_ext(std::span<const complex> A) {
  return filled<double>(s_.npts_ext, [&](std::span<double> o) { backward_to_ext(A, o); });
}
std::vector<complex> fft_layer::forward_truncated(std::span<const double> f_ext) {
  return filled<complex>(s_.nxh * s_.ny, [&](std::span<complex> o) { forward_truncated(f_ext, o); });
}
std::vector<double> fft_layer::backward_truncated(std::span<const complex> B) {
  return filled<double>(s_.npts, [&](std::span<double> o) { backward_truncated(B, o); });
}
std::vector<double> fft_layer::restrict_to_grid(std::span<const double> f_ext) {
  return filled<double>(s_.npts, [&](std::span<double> o) { restrict_to_grid(f_ext, o); });
}
std::vector<double> fft_layer::interpolate_to_ext(std::span<const double> f) {
  return filled<double>(s_.npts_ext, [&](std::span<double> o) { interpolate_to_ext(f, o); });
}
std::vector<complex> fft_layer::forward_x(std::span<const double> f) {
  return filled<complex>(s_.nxh * s_.ny, [&](std::span<complex> o) { forward_x(f, o); });
}
std::vector<complex> fft_layer::forward_y(std::span<const double> f) {
  // Sized with nyh rather than nxh, because the halved axis is y here.
  return filled<complex>(s_.nx * s_.nyh, [&](std::span<complex> o) { forward_y(f, o); });
}
std::vector<double> fft_layer::backward_x(std::span<const complex> G) {
  return filled<double>(s_.npts, [&](std::span<double> o) { backward_x(G, o); });
}
std::vector<double> fft_layer::backward_y(std::span<const complex> H) {
  return filled<double>(s_.npts, [&](std::span<double> o) { backward_y(H, o); });
}
std::vector<complex> fft_layer::forward_x_ext(std::span<const double> f) {
  return filled<complex>(s_.nxh_ext * s_.ny_ext, [&](std::span<complex> o) { forward_x_ext(f, o); });
}
std::vector<complex> fft_layer::forward_y_ext(std::span<const double> f) {
  return filled<complex>(s_.nx_ext * s_.nyh_ext, [&](std::span<complex> o) { forward_y_ext(f, o); });
}
std::vector<double> fft_layer::backward_x_ext(std::span<const complex> G) {
  return filled<double>(s_.npts_ext, [&](std::span<double> o) { backward_x_ext(G, o); });
}
std::vector<double> fft_layer::backward_y_ext(std::span<const complex> H) {
  return filled<double>(s_.npts_ext, [&](std::span<double> o) { backward_y_ext(H, o); });
}
std::vector<double> fft_layer::hilbert(std::span<const double> f) {
  return filled<double>(s_.npts, [&](std::span<double> o) { hilbert(f, o); });
}
std::vector<double> fft_layer::hilbert_ext(std::span<const double> f) {
  // On a two-dimensional grid the buffer form throws, and the newly allocated array is released as
  // the exception passes through.
  return filled<double>(s_.npts_ext, [&](std::span<double> o) { hilbert_ext(f, o); });
}
