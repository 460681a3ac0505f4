/*
 * Derives the sizes and spacings of a rectangular periodic domain once, in the constructor, then
 * tabulates wavenumbers, dispersion weights, coordinates and filters from them. Wavenumber vectors
 * are spread over the half, full or quadrant layout and combined into |k|; |k| feeds tanh(kh), and
 * both feed the frequency and amplitude weights. Nothing is kept between calls, so get_omega
 * builds |k| twice. Arrays combined element by element must share one layout, so the half and full
 * chains stay separate.
 */
#include "numerics/grid.hpp"

#include <cmath>
#include <numbers>

#include "frame/io.hpp"
#include "state/run_error.hpp"

namespace {

constexpr double pi = std::numbers::pi;

// Padding of one direction. A factor f >= 2 gives n(f+1)/2 points. For an
// even product the maximum wavenumber grows by (f+1)/2; for an odd one that
// would change the domain length, so the spacing is taken from the
// simulation domain instead.
struct padded_axis {
  std::int64_t n;
  double kmax;
  double d;       // point spacing
  double length;  // domain length
};

// With n_in = 8 and f = 2 the product 24 is even: 12 points, kmax 1.5 times larger, same length.
// With n_in = 5 and f = 2 it is 15: integer division gives 7 points, so the length is kept and
// kmax grows by 7/5 instead of 3/2.
padded_axis pad_axis(std::int64_t n_in, double kmax_in, std::int64_t f) {
  if (f <= 1) {
    const double d = pi / kmax_in;
    return {n_in, kmax_in, d, static_cast<double>(n_in) * d};
  }
  const std::int64_t product = n_in * (f + 1);
  const std::int64_t n = product / 2;
  if (product % 2 == 0) {
    const double kmax = (static_cast<double>(f + 1) * kmax_in) * 0.5;
    const double d = pi / kmax;
    return {n, kmax, d, static_cast<double>(n) * d};
  }
  const double length = static_cast<double>(n_in) * (pi / kmax_in);
  const double d = length / static_cast<double>(n);
  return {n, pi / d, d, length};
}

// Entry i (0-based) of a wavenumber vector of n values in FFT order.
double fft_order_wavenumber(std::int64_t i, std::int64_t n, std::int64_t nh, double dk) {
  // With nh = n/2 + 1, n = 8 gives the multiples 0 to 3 and then -4 to -1; n = 7 gives 0 to 3 and
  // then -3 to -1.
  return i < n - nh + 1 ? static_cast<double>(i) * dk : static_cast<double>(i - n) * dk;
}

// An (nx, ny) array whose entry (i, j) is f(i, j).
template <class F>
std::vector<double> tabulate(std::int64_t nx, std::int64_t ny, F f) {
  std::vector<double> a(static_cast<std::size_t>(nx * ny));
  for (std::int64_t j = 0; j < ny; ++j)
    for (std::int64_t i = 0; i < nx; ++i) a[static_cast<std::size_t>(i + j * nx)] = f(i, j);
  return a;
}

template <class F>
std::vector<double> map(std::vector<double> a, F f) {
  for (double& v : a) v = f(v);
  return a;
}

// h <= 0 selects the deep-water limit 1 at every k, k = 0 included; the factor k in the formulas
// below still makes the frequency vanish there.
std::vector<double> tanh_kh(std::vector<double> k, double h) {
  return map(std::move(k), [h](double kv) { return h <= 0.0 ? 1.0 : std::tanh(kv * h); });
}

std::vector<double> omega(const std::vector<double>& k, const std::vector<double>& t, double g) {
  std::vector<double> w(k.size());
  for (std::size_t i = 0; i < k.size(); ++i) w[i] = std::sqrt((k[i] * g) * t[i]);
  return w;
}

// With w = sqrt(g k t), w / 2g equals sqrt(k t / 4g), so two nested roots give sqrt(w / 2g)
// without forming w.
std::vector<double> sqrt_omega_2g(const std::vector<double>& k, const std::vector<double>& t, double g) {
  std::vector<double> w(k.size());
  for (std::size_t i = 0; i < k.size(); ++i) w[i] = std::sqrt(std::sqrt((k[i] * t[i]) / (4.0 * g)));
  return w;
}

std::vector<double> sqrt_2g_omega(const std::vector<double>& k, const std::vector<double>& t, double g) {
  std::vector<double> w(k.size());
  for (std::size_t i = 0; i < k.size(); ++i) {
    const double p = k[i] * t[i];
    // g / 2w equals sqrt(g / (4 k t)), hence the nested roots. At k = 0 the division would give
    // infinity, so that entry gets weight 0.
    w[i] = p > 0.0 ? std::sqrt(std::sqrt(g / (p * 4.0))) : 0.0;
  }
  return w;
}

std::vector<double> magnitude(const std::vector<double>& kx, const std::vector<double>& ky, int ndim) {
  std::vector<double> k(kx.size());
  for (std::size_t i = 0; i < kx.size(); ++i)
    k[i] = ndim == 1 ? std::abs(kx[i]) : std::sqrt(kx[i] * kx[i] + ky[i] * ky[i]);
  return k;
}

[[noreturn]] void filter_stop(std::string line) { throw run_error(listing_record(std::move(line))); }

void require_positive(const char* name, double value) {
  // The negated comparison refuses NaN too.
  if (!(value > 0.0))
    filter_stop(io::free_line(": Illegal value of ", name, " in grid::get_kxky_filter:", value,
                              " (must be positive)."));
}

}  // namespace

grid::grid(std::int64_t nx_in, std::int64_t ny_in, double kxmax_in, double kymax_in, std::int64_t fx,
           std::int64_t fy, double g_in, double h_in)
    : g(g_in), h(h_in) {
  const padded_axis x = pad_axis(nx_in, kxmax_in, fx);
  const padded_axis y = pad_axis(ny_in, kymax_in, fy);
  // The padded count decides: ny_in = 1 with fy = 2 gives 3 / 2 = 1 point, still one-dimensional.
  // The y values of pad_axis are then replaced by neutral ones; ny = 1 makes loops over y run once
  // and keeps nx * ny right.
  if (y.n < 2) {
    ndim = 1;
    ny = 1;
    nyh = 1;
    dky = 1.0;
    dy = 1.0;
    kymax = 0.0;
    ly = 0.0;
    ny_even = false;
  } else {
    ndim = 2;
    ny = y.n;
    kymax = y.kmax;
    // Taken from the unpadded inputs: the spacing is 2 pi / length, and padding keeps the length.
    dky = (kymax_in * 2.0) / static_cast<double>(ny_in);
    dy = y.d;
    ly = y.length;
    nyh = ny / 2 + 1;
    ny_even = ny % 2 == 0;
  }
  nx = x.n;
  kxmax = x.kmax;
  dkx = (2.0 * kxmax_in) / static_cast<double>(nx_in);
  dx = x.d;
  lx = x.length;
  nxh = nx / 2 + 1;
  nx_even = nx % 2 == 0;
  n = nx * ny;
}

// No entry is negative here: for even nx the last one is +nx/2 * dkx, while get_kx_vector_full
// stores that Nyquist entry with a minus sign.
std::vector<double> grid::get_kx_vector() const {
  return tabulate(nxh, 1, [this](std::int64_t i, std::int64_t) { return static_cast<double>(i) * dkx; });
}

std::vector<double> grid::get_ky_vector() const {
  return tabulate(ny, 1, [this](std::int64_t j, std::int64_t) { return fft_order_wavenumber(j, ny, nyh, dky); });
}

std::vector<double> grid::get_kx_vector_full() const {
  return tabulate(nx, 1, [this](std::int64_t i, std::int64_t) { return fft_order_wavenumber(i, nx, nxh, dkx); });
}

std::vector<double> grid::get_ky_vector_half() const {
  return tabulate(nyh, 1, [this](std::int64_t j, std::int64_t) { return static_cast<double>(j) * dky; });
}

std::vector<double> grid::get_kx() const {
  const auto v = get_kx_vector();
  return tabulate(nxh, ny, [&v](std::int64_t i, std::int64_t) { return v[static_cast<std::size_t>(i)]; });
}

std::vector<double> grid::get_ky() const {
  const auto v = get_ky_vector();
  return tabulate(nxh, ny, [&v](std::int64_t, std::int64_t j) { return v[static_cast<std::size_t>(j)]; });
}

std::vector<double> grid::get_kx_full() const {
  const auto v = get_kx_vector_full();
  return tabulate(nx, ny, [&v](std::int64_t i, std::int64_t) { return v[static_cast<std::size_t>(i)]; });
}

std::vector<double> grid::get_ky_full() const {
  const auto v = get_ky_vector();
  return tabulate(nx, ny, [&v](std::int64_t, std::int64_t j) { return v[static_cast<std::size_t>(j)]; });
}

std::vector<double> grid::get_kx_quadrant() const {
  const auto v = get_kx_vector();
  return tabulate(nxh, nyh, [&v](std::int64_t i, std::int64_t) { return v[static_cast<std::size_t>(i)]; });
}

std::vector<double> grid::get_ky_quadrant() const {
  const auto v = get_ky_vector_half();
  return tabulate(nxh, nyh, [&v](std::int64_t, std::int64_t j) { return v[static_cast<std::size_t>(j)]; });
}

std::vector<double> grid::get_k() const { return magnitude(get_kx(), get_ky(), ndim); }

std::vector<double> grid::get_k_full() const { return magnitude(get_kx_full(), get_ky_full(), ndim); }

std::vector<double> grid::get_tanh_kh() const { return tanh_kh(get_k(), h); }

std::vector<double> grid::get_tanh_kh_full() const { return tanh_kh(get_k_full(), h); }

std::vector<double> grid::get_omega() const { return omega(get_k(), get_tanh_kh(), g); }

std::vector<double> grid::get_omega_full() const { return omega(get_k_full(), get_tanh_kh_full(), g); }

std::vector<double> grid::get_sqrt_omega_2g() const { return sqrt_omega_2g(get_k(), get_tanh_kh(), g); }

std::vector<double> grid::get_sqrt_omega_2g_full() const {
  return sqrt_omega_2g(get_k_full(), get_tanh_kh_full(), g);
}

std::vector<double> grid::get_sqrt_2g_omega() const { return sqrt_2g_omega(get_k(), get_tanh_kh(), g); }

std::vector<double> grid::get_sqrt_2g_omega_full() const {
  return sqrt_2g_omega(get_k_full(), get_tanh_kh_full(), g);
}

// Deep water returns 0 even at k = 0, where finite depth gives 1. For very large kh cosh overflows
// to infinity and the quotient becomes 0.
std::vector<double> grid::get_sech_kh() const {
  return map(get_k(), [this](double kv) { return h <= 0.0 ? 0.0 : 1.0 / std::cosh(kv * h); });
}

// The last point lies at lx - dx; x = lx is the periodic image of x = 0 and is not stored.
std::vector<double> grid::get_x() const {
  return tabulate(nx, ny, [this](std::int64_t i, std::int64_t) { return static_cast<double>(i) * dx; });
}

std::vector<double> grid::get_y() const {
  return tabulate(nx, ny, [this](std::int64_t, std::int64_t j) { return static_cast<double>(j) * dy; });
}

std::vector<double> grid::get_x_vector() const {
  return tabulate(nx, 1, [this](std::int64_t i, std::int64_t) { return static_cast<double>(i) * dx; });
}

std::vector<double> grid::get_y_vector() const {
  return tabulate(ny, 1, [this](std::int64_t j, std::int64_t) { return static_cast<double>(j) * dy; });
}

std::vector<double> grid::get_kxky_filter(int breaking, std::optional<double> fc, std::optional<double> kp,
                                          std::optional<double> beta1, std::optional<double> beta2) const {
  if (breaking == 1) {
    if (!fc) filter_stop(io::free_line(": Missing input arguments in grid::get_kxky_filter."));
    require_positive("fc", *fc);
    // The cut-off is a fraction of this grid's own Nyquist wavenumber: nx = 8, dkx = 1 and fc =
    // 0.5 give kxc = 2, which keeps kx = 0, 1 and 2 where ky is 0.
    const double kxc = *fc * (static_cast<double>(nx / 2) * dkx);
    const double kyc = *fc * (static_cast<double>(ny / 2) * dky);
    const auto kx = get_kx();
    const auto ky = get_ky();
    std::vector<double> f(kx.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
      const double sx = kx[i] / kxc;
      double s = sx * sx;
      // In one dimension ny / 2 is 0 and so is kyc; the ky term would be 0 / 0, and the NaN would
      // fail the test below and zero the filter.
      if (ndim == 2) {
        const double sy = ky[i] / kyc;
        s = s + sy * sy;
      }
      f[i] = s <= 1.0 ? 1.0 : 0.0;
    }
    return f;
  }
  if (breaking == 2) {
    if (!kp || !beta1 || !beta2) filter_stop(io::free_line(": Missing input arguments in grid::get_kxky_filter."));
    require_positive("kp", *kp);
    require_positive("beta1", *beta1);
    require_positive("beta2", *beta2);
    const double kref = *kp * *beta1;
    // k = 0 gives v = 0 and passes with factor 1. With kp = 2 and beta1 = 8, kref is 16, and k =
    // 16 is damped by exp(-1), about 0.37, whatever beta2 is.
    return map(get_k(), [kref, b2 = *beta2](double kv) {
      const double v = std::pow(kv / kref, b2);
      return v > 30.0 ? 0.0 : std::exp(-v);
    });
  }
  filter_stop(io::free_line(":Illegal value of breaking in grid::get_kxky_filter."));
}
