#include "numerics/fft_layer.hpp"

#include <gtest/gtest.h>

#include <array>

#include <cstring>
#include <map>
#include <type_traits>
#include <utility>

#include "numerics/complex.hpp"
#include "numerics/fft_fixtures.hpp"
#include "numerics/grid.hpp"
#include "testing/run_error_checks.hpp"

namespace {

using namespace fft_fixture;

struct sizes_case {
  std::int64_t nx, ny, nx_ext, ny_ext;
};

// Every parity in one and two dimensions, padded and unpadded directions.
const sizes_case size_cases[] = {
    {8, 1, 16, 1}, {9, 1, 13, 1}, {10, 1, 15, 1}, {8, 6, 16, 12}, {7, 5, 10, 7},
    {6, 5, 9, 5},  {5, 6, 5, 9},  {8, 4, 8, 4},   {4, 1, 4, 1},
};

std::string describe(const sizes_case& c) {
  return std::to_string(c.nx) + "x" + std::to_string(c.ny) + " -> " + std::to_string(c.nx_ext) + "x" +
         std::to_string(c.ny_ext);
}

// Forward or backward on the simulation grid (ext = false) or the extended grid.
struct side {
  fft_layer& layer;
  bool ext;
  std::int64_t nx() const { return ext ? layer.sizes().nx_ext : layer.sizes().nx; }
  std::int64_t ny() const { return ext ? layer.sizes().ny_ext : layer.sizes().ny; }
  std::int64_t nxh() const { return nx() / 2 + 1; }
  std::vector<complex> forward(const std::vector<double>& f) const {
    std::vector<complex> F(static_cast<std::size_t>(nxh() * ny()));
    ext ? layer.forward_ext(f, F) : layer.forward(f, F);
    return F;
  }
  std::vector<double> backward(const std::vector<complex>& F) const {
    std::vector<double> f(static_cast<std::size_t>(nx() * ny()));
    ext ? layer.backward_ext(F, f) : layer.backward(F, f);
    return f;
  }
};

// A constant gives only the mean; cos(2 pi (m i/nx + l j/ny) + phi) gives
// 0.5 exp(i phi) at column m and the row of l; for even nx the alternating
// field gives 1 in the Nyquist column. The backward transform returns each
// field without any factor.
TEST(FftLayer, ConstantAndSingleModes) {
  for (const auto& c : size_cases) {
    fft_layer layer(c.nx, c.ny, c.nx_ext, c.ny_ext);
    for (bool ext : {false, true}) {
      const side s{layer, ext};
      SCOPED_TRACE(describe(c) + (ext ? " extended" : " simulation"));
      const std::int64_t nx = s.nx(), ny = s.ny(), nxh = s.nxh();
      const auto at = [&](std::int64_t p, std::int64_t q) { return static_cast<std::size_t>(p + q * nxh); };

      const auto constant = field(nx, ny, [](auto, auto) { return 2.5; });
      std::vector<complex> expected(static_cast<std::size_t>(nxh * ny));
      expected[0] = 2.5;
      EXPECT_LT(max_abs_diff(s.forward(constant), expected), 1e-15);
      EXPECT_LT(max_abs_diff(s.backward(expected), constant), 1e-15);

      const std::int64_t m = 1, l = ny > 2 ? -1 : 0;
      const double phi = 0.7;
      const auto mode = field(nx, ny, [&](std::int64_t i, std::int64_t j) {
        return std::cos(two_pi * (static_cast<double>(m * i) / nx + static_cast<double>(l * j) / ny) + phi);
      });
      expected.assign(expected.size(), 0.0);
      expected[at(m, fft_row(l, ny))] = 0.5 * std::polar(1.0, phi);
      EXPECT_LT(max_abs_diff(s.forward(mode), expected), 1e-15);
      EXPECT_LT(max_abs_diff(s.backward(expected), mode), 1e-14);

      if (nx % 2 == 0) {
        const auto alternating = field(nx, ny, [](std::int64_t i, auto) { return i % 2 == 0 ? 1.0 : -1.0; });
        expected.assign(expected.size(), 0.0);
        expected[at(nxh - 1, 0)] = 1.0;
        EXPECT_LT(max_abs_diff(s.forward(alternating), expected), 1e-15);
        EXPECT_LT(max_abs_diff(s.backward(expected), alternating), 1e-14);
      }
    }
  }
}

// Random fields: the backward transform inverts the forward one, the
// spectrum carries the field's mean square (Parseval, counting the implied
// -kx columns), and neither transform touches its argument.
TEST(FftLayer, RoundTripParsevalAndUntouchedArguments) {
  for (const auto& c : size_cases) {
    fft_layer layer(c.nx, c.ny, c.nx_ext, c.ny_ext);
    for (bool ext : {false, true}) {
      const side s{layer, ext};
      SCOPED_TRACE(describe(c) + (ext ? " extended" : " simulation"));
      const auto f = random_field(s.nx() * s.ny(), 11);
      const auto f_copy = f;
      const auto F = s.forward(f);
      const auto F_copy = F;
      const auto back = s.backward(F);
      EXPECT_EQ(f, f_copy);
      EXPECT_EQ(F, F_copy);
      EXPECT_LT(max_abs_diff(back, f), 1e-14);

      double mean_square = 0.0;
      for (double v : f) mean_square += v * v;
      mean_square /= static_cast<double>(f.size());
      double spectral = 0.0;
      for (std::int64_t q = 0; q < s.ny(); ++q)
        for (std::int64_t p = 0; p < s.nxh(); ++p) {
          const bool self_conjugate = p == 0 || (s.nx() % 2 == 0 && p == s.nx() / 2);
          spectral += (self_conjugate ? 1.0 : 2.0) * std::norm(F[static_cast<std::size_t>(p + q * s.nxh())]);
        }
      EXPECT_NEAR(spectral, mean_square, 1e-15);
    }
  }
}

// Caller arrays of any alignment give the same bits: a field that starts
// one double into its allocation cannot be handed to the library directly
// and goes through the work arrays.
TEST(FftLayer, MisalignedBuffersGiveIdenticalBits) {
  fft_layer layer(12, 6, 18, 9);
  const auto& z = layer.sizes();
  const auto f = random_field(z.npts, 3);
  const auto g = random_field(z.npts_ext, 4);
  std::vector<double> f_off(f.size() + 1), g_off(g.size() + 1);
  std::copy(f.begin(), f.end(), f_off.begin() + 1);
  std::copy(g.begin(), g.end(), g_off.begin() + 1);
  const std::span<double> fs(f_off.data() + 1, f.size()), gs(g_off.data() + 1, g.size());

  std::vector<complex> F(static_cast<std::size_t>(z.nxh * z.ny)), F2(F.size());
  layer.forward(f, F);
  layer.forward(fs, F2);
  EXPECT_EQ(F, F2);
  // A spectrum one double off the library's alignment (complex<double>
  // needs only 8 bytes).
  std::vector<double> raw_off(2 * F.size() + 1);
  const std::span<complex> F_off(reinterpret_cast<complex*>(raw_off.data() + 1), F.size());
  layer.forward(f, F_off);
  EXPECT_TRUE(std::equal(F.begin(), F.end(), F_off.begin()));
  std::vector<double> back(f.size()), back_off(f.size() + 1);
  layer.backward(F, back);
  layer.backward(F, std::span<double>(back_off.data() + 1, back.size()));
  EXPECT_TRUE(std::equal(back.begin(), back.end(), back_off.begin() + 1));

  std::vector<double> r(f.size()), r2(f.size() + 1);
  layer.restrict_to_grid(g, r);
  layer.restrict_to_grid(gs, std::span<double>(r2.data() + 1, r.size()));
  EXPECT_TRUE(std::equal(r.begin(), r.end(), r2.begin() + 1));
}

TEST(FftLayer, DestroyingBackwardGivesTheBitsOfBackward) {
  fft_layer layer(12, 6, 18, 9);
  const auto& z = layer.sizes();
  std::vector<complex> F(static_cast<std::size_t>(z.nxh_ext * z.ny_ext));
  layer.forward_ext(random_field(z.npts_ext, 5), F);
  std::vector<double> expected(static_cast<std::size_t>(z.npts_ext));
  layer.backward_ext(F, expected);
  // On aligned arrays the library works in the argument itself.
  fftw_array<complex> scratch(F.size());
  fftw_array<double> out(expected.size());
  std::copy(F.begin(), F.end(), scratch.data());
  layer.backward_ext_destroying({scratch.data(), scratch.size()}, {out.data(), out.size()});
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.data()));
  // Off the library's alignment it copies first.
  std::vector<double> raw_off(2 * F.size() + 1), back_off(expected.size() + 1);
  const std::span<complex> F_off(reinterpret_cast<complex*>(raw_off.data() + 1), F.size());
  std::copy(F.begin(), F.end(), F_off.begin());
  layer.backward_ext_destroying(F_off, std::span<double>(back_off.data() + 1, expected.size()));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), back_off.begin() + 1));
}

// The forms for hot paths that fold the division by the point count into
// their own pass, or that lend the transform their own work spectrum, give
// the bits of the plain forms: on extended grids whose point count is a
// power of two (a product with the reciprocal) or not (a division), with
// arrays of the library's alignment and off it.
TEST(FftLayer, UnscaledAndLentWorkFormsGiveTheBitsOfThePlainForms) {
  for (const auto& [nx, ny, nx_ext, ny_ext] :
       {std::array<std::int64_t, 4>{16, 8, 32, 16}, {12, 6, 18, 9}, {64, 1, 96, 1}, {32, 1, 64, 1}}) {
    SCOPED_TRACE(nx_ext * ny_ext);
    fft_layer layer(nx, ny, nx_ext, ny_ext);
    const auto& z = layer.sizes();
    const auto f = random_field(z.npts_ext, 7);
    const std::size_t nh = static_cast<std::size_t>(z.nxh_ext * z.ny_ext);
    std::vector<complex> scaled(nh);
    layer.forward_ext(f, scaled);
    const fft_layer::point_count_scaling s = layer.ext_scaling();
    EXPECT_EQ(s.by_reciprocal, (z.npts_ext & (z.npts_ext - 1)) == 0);
    fftw_array<complex> aligned(nh);
    std::vector<double> raw_off(2 * nh + 1);
    const std::span<complex> off(reinterpret_cast<complex*>(raw_off.data() + 1), nh);
    for (const std::span<complex> F : {std::span<complex>(aligned.data(), nh), off}) {
      layer.forward_ext_unscaled(f, F);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < nh; ++i) {
        const complex v = s.by_reciprocal ? complex(F[i].real() * s.factor, F[i].imag() * s.factor)
                                          : complex(F[i].real() / s.factor, F[i].imag() / s.factor);
        differ += std::memcmp(&v, &scaled[i], sizeof(complex)) != 0;
      }
      EXPECT_EQ(differ, 0u);
    }
    std::vector<complex> T(static_cast<std::size_t>(z.nxh * z.ny)), T2(T.size()), T3(T.size());
    layer.forward_truncated(f, T);
    layer.forward_truncated(f, std::span<complex>(aligned.data(), nh), T2);
    layer.forward_truncated(f, off, T3);
    EXPECT_EQ(std::memcmp(T.data(), T2.data(), T.size() * sizeof(complex)), 0);
    EXPECT_EQ(std::memcmp(T.data(), T3.data(), T.size() * sizeof(complex)), 0);
  }
}

// A real field's half spectrum with exactly conjugate-symmetric kx = 0 and
// Nyquist columns (and real self-conjugate entries).
std::vector<complex> symmetric_spectrum(fft_layer& layer, unsigned seed) {
  const auto& z = layer.sizes();
  std::vector<complex> A(static_cast<std::size_t>(z.nxh * z.ny));
  layer.forward(random_field(z.npts, seed), A);
  for (std::int64_t p : {std::int64_t{0}, z.nx_even ? z.nxh - 1 : std::int64_t{0}}) {
    for (std::int64_t q = 0; q < z.ny; ++q) {
      const std::int64_t mq = (z.ny - q) % z.ny;
      auto& a = A[static_cast<std::size_t>(p + q * z.nxh)];
      if (mq == q)
        a = a.real();
      else if (mq < q)
        a = std::conj(A[static_cast<std::size_t>(p + mq * z.nxh)]);
    }
  }
  return A;
}

TEST(FftLayer, TruncateUndoesPad) {
  for (const auto& c : size_cases) {
    SCOPED_TRACE(describe(c));
    fft_layer layer(c.nx, c.ny, c.nx_ext, c.ny_ext);
    const auto& z = layer.sizes();
    const auto A = symmetric_spectrum(layer, 5);
    std::vector<complex> R(static_cast<std::size_t>(z.nxh_ext * z.ny_ext)), T(A.size());
    layer.spectrum_pad(A, R);
    layer.spectrum_truncate(R, T);
    EXPECT_EQ(T, A);
    if (c.nx == c.nx_ext && c.ny == c.ny_ext) {
      EXPECT_EQ(R, A);  // equal grids: a plain copy
    }
  }
}

// Padding 4x4 to 8x8: rows keep their ky, the Nyquist column and row are
// split evenly between +N/2 and -N/2 (the corner as a quarter in both rows),
// and everything the simulation grid does not hold is zero.
TEST(FftLayer, PadSplitsNyquistAmplitudes) {
  fft_layer layer(4, 4, 8, 8);
  std::vector<complex> A(12);
  for (std::size_t k = 0; k < A.size(); ++k) A[k] = complex(1.0 + static_cast<double>(k), -2.0);
  std::vector<complex> R(5 * 8);
  layer.spectrum_pad(A, R);
  const auto a = [&](int p, int q) { return A[static_cast<std::size_t>(p + 3 * q)]; };
  const auto r = [&](int p, int q) { return R[static_cast<std::size_t>(p + 5 * q)]; };
  for (int p = 0; p < 5; ++p) {
    for (int q = 0; q < 8; ++q) {
      complex want = 0.0;
      const int src = q < 3 ? q : q == 6 ? 2 : q == 7 ? 3 : -1;  // row 6 is ky = -2, row 7 ky = -1
      if (p < 3 && src >= 0) {
        want = a(p, src);
        if (p == 2) want *= 0.5;
        if (src == 2) want *= 0.5;
      }
      EXPECT_EQ(r(p, q), want) << p << "," << q;
    }
  }
  EXPECT_EQ(r(2, 2), 0.25 * a(2, 2));
  EXPECT_EQ(r(2, 6), 0.25 * a(2, 2));
}

struct domain_case {
  std::int64_t nx_in, ny_in, fx, fy;
};

// Fields made of modes the simulation grid resolves (below its Nyquist
// wavenumbers) are trigonometric polynomials: interpolate_to_ext evaluates
// them exactly at the points of the extended grid built by grid, also when
// n (f + 1) is odd, and restrict_to_grid brings them back.
TEST(FftLayer, InterpolationToExtendedGridIsExact) {
  const domain_case cases[] = {{8, 1, 3, 1}, {5, 1, 2, 1}, {16, 1, 4, 1}, {8, 6, 3, 3}, {7, 5, 2, 2}, {6, 4, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx_in << "x" << c.ny_in << " f=" << c.fx << "," << c.fy);
    const grid sim(c.nx_in, c.ny_in, 0.7, 0.4, 1, 1, 9.81, -1.0);
    const grid ext(c.nx_in, c.ny_in, 0.7, 0.4, c.fx, c.fy, 9.81, -1.0);
    fft_layer layer(sim.nx, sim.ny, ext.nx, ext.ny);
    const std::int64_t mx = (sim.nx - 1) / 2, my = (sim.ny - 1) / 2;  // highest resolved indices
    const auto u = [&](double x, double y) {
      return 0.3 + std::cos(static_cast<double>(mx) * sim.dkx * x + 0.4) +
             0.5 * std::sin(sim.dkx * x - static_cast<double>(my) * sim.dky * y + 1.1) +
             0.25 * std::cos(static_cast<double>(my) * sim.dky * y);
    };
    const auto on = [&](const grid& g) {
      return field(g.nx, g.ny, [&](std::int64_t i, std::int64_t j) {
        return u(static_cast<double>(i) * g.dx, g.ndim == 2 ? static_cast<double>(j) * g.dy : 0.0);
      });
    };
    const auto f = on(sim);
    std::vector<double> f_ext(static_cast<std::size_t>(ext.n)), back(f.size());
    layer.interpolate_to_ext(f, f_ext);
    EXPECT_LT(max_abs_diff(f_ext, on(ext)), 1e-13);
    layer.restrict_to_grid(f_ext, back);
    EXPECT_LT(max_abs_diff(back, f), 1e-13);
    const auto before = f_ext;
    layer.dealias_ext(f_ext);
    EXPECT_LT(max_abs_diff(f_ext, before), 1e-13);
  }
}

// A Nyquist mode of the simulation grid, stored once, becomes on a finer
// grid the cosine at that wavenumber: half of it at +N/2, half at -N/2.
TEST(FftLayer, NyquistModesInterpolateToCosines) {
  const grid sim(8, 6, 1.0, 1.0, 1, 1, 9.81, -1.0);
  const grid ext(8, 6, 1.0, 1.0, 3, 3, 9.81, -1.0);
  fft_layer layer(sim.nx, sim.ny, ext.nx, ext.ny);
  const double kx = 4 * sim.dkx, ky = 3 * sim.dky;
  const auto alt = [](std::int64_t i) { return i % 2 == 0 ? 1.0 : -1.0; };
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> fields = {
      {field(8, 6, [&](auto i, auto) { return alt(i); }),
       field(16, 12, [&](auto i, auto) { return std::cos(kx * i * ext.dx); })},
      {field(8, 6, [&](auto, auto j) { return alt(j); }),
       field(16, 12, [&](auto, auto j) { return std::cos(ky * j * ext.dy); })},
      {field(8, 6, [&](auto i, auto j) { return alt(i + j); }),
       field(16, 12, [&](auto i, auto j) { return std::cos(kx * i * ext.dx) * std::cos(ky * j * ext.dy); })},
  };
  for (const auto& [f, want] : fields) {
    std::vector<double> f_ext(want.size());
    layer.interpolate_to_ext(f, f_ext);
    EXPECT_LT(max_abs_diff(f_ext, want), 1e-14);
  }
}

// A mode of the extended grid above what the simulation grid holds is
// removed by dealiasing; one below it stays.
TEST(FftLayer, DealiasingRemovesUnresolvedModes) {
  fft_layer layer(8, 6, 16, 12);
  const auto mode = [](std::int64_t m, std::int64_t l) {
    return field(16, 12, [=](std::int64_t i, std::int64_t j) {
      return std::cos(two_pi * (static_cast<double>(m * i) / 16 + static_cast<double>(l * j) / 12) + 0.3);
    });
  };
  for (auto [m, l] : {std::pair{5, 0}, {0, 4}, {7, -5}, {2, 5}, {8, 0}}) {
    auto f = mode(m, l);
    layer.dealias_ext(f);
    EXPECT_LT(max_abs(f), 1e-14) << m << "," << l;
  }
  auto kept = mode(3, -2);
  const auto before = kept;
  layer.dealias_ext(kept);
  EXPECT_LT(max_abs_diff(kept, before), 1e-14);
}

// The cube of a field without Nyquist content, formed on the extended grid
// with f = 3 (twice the points), has no aliased modes in the band of the
// simulation grid: its truncated spectrum equals the exact discrete
// convolution of the spectrum with itself three times, restricted to the
// band with the +N/2 and -N/2 coefficients folded into the Nyquist entries.
TEST(FftLayer, CubicProductOnExtendedGridIsAliasFree) {
  for (const auto& c : {sizes_case{16, 1, 32, 1}, sizes_case{8, 6, 16, 12}, sizes_case{8, 7, 16, 14}}) {
    SCOPED_TRACE(describe(c));
    fft_layer layer(c.nx, c.ny, c.nx_ext, c.ny_ext);
    const std::int64_t kx = (c.nx - 1) / 2, ky = (c.ny - 1) / 2;
    // Full spectrum of u with coefficients at every resolved (m, l) but none at Nyquist.
    std::map<std::pair<std::int64_t, std::int64_t>, complex> u;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (std::int64_t m = 0; m <= kx; ++m)
      for (std::int64_t l = -ky; l <= ky; ++l) {
        if (m == 0 && l < 0) continue;
        const complex a = (m == 0 && l == 0) ? complex(d(gen)) : complex(d(gen), d(gen));
        u[{m, l}] = a;
        u[{-m, -l}] = std::conj(a);
      }
    std::map<std::pair<std::int64_t, std::int64_t>, complex> u2, u3;
    for (const auto& [k1, a] : u)
      for (const auto& [k2, b] : u) u2[{k1.first + k2.first, k1.second + k2.second}] += a * b;
    for (const auto& [k1, a] : u2)
      for (const auto& [k2, b] : u) u3[{k1.first + k2.first, k1.second + k2.second}] += a * b;

    const auto& z = layer.sizes();
    std::vector<complex> A(static_cast<std::size_t>(z.nxh * z.ny));
    for (const auto& [k, a] : u)
      if (k.first >= 0) A[static_cast<std::size_t>(k.first + fft_row(k.second, z.ny) * z.nxh)] = a;
    std::vector<double> f(static_cast<std::size_t>(z.npts_ext));
    layer.backward_to_ext(A, f);
    for (double& v : f) v = v * v * v;
    std::vector<complex> T(A.size());
    layer.forward_truncated(f, T);

    std::vector<complex> want(A.size());
    for (const auto& [k, a] : u3) {
      const auto [m, l] = k;
      if (m < 0 || 2 * m > z.nx || 2 * std::abs(l) > z.ny) continue;  // outside the band, or the -kx half
      const std::int64_t row = fft_row(l, z.ny);  // +ny/2 and -ny/2 share the Nyquist row
      want[static_cast<std::size_t>(m + row * z.nxh)] += a;
      if (z.nx % 2 == 0 && 2 * m == z.nx) {  // (-nx/2, l) folds onto (nx/2, l)
        const auto mirror = u3.find({-m, l});
        if (mirror != u3.end()) want[static_cast<std::size_t>(m + row * z.nxh)] += mirror->second;
      }
    }
    EXPECT_LT(max_abs_diff(T, want), 1e-13);
  }
}

// Each composite gives exactly the bits of the chain of elementary
// operations it stands for.
TEST(FftLayer, CompositesEqualTheirChains) {
  for (const auto& c : size_cases) {
    SCOPED_TRACE(describe(c));
    fft_layer L(c.nx, c.ny, c.nx_ext, c.ny_ext);
    const auto& z = L.sizes();
    const auto f = random_field(z.npts, 21);
    const auto g = random_field(z.npts_ext, 22);
    const auto half = static_cast<std::size_t>(z.nxh * z.ny), half_e = static_cast<std::size_t>(z.nxh_ext * z.ny_ext);
    std::vector<complex> S(half), S_e(half_e), P(half_e), T(half), A = symmetric_spectrum(L, 23);
    std::vector<double> r(f.size()), r_e(g.size()), chain(f.size()), chain_e(g.size());

    L.forward(f, S);
    L.spectrum_pad(S, P);
    L.forward_to_ext(f, S_e);
    EXPECT_EQ(S_e, P);
    L.backward_ext(P, chain_e);
    L.interpolate_to_ext(f, r_e);
    EXPECT_EQ(r_e, chain_e);

    L.spectrum_pad(A, P);
    L.backward_ext(P, chain_e);
    L.backward_to_ext(A, r_e);
    EXPECT_EQ(r_e, chain_e);

    L.forward_ext(g, S_e);
    L.spectrum_truncate(S_e, S);
    L.forward_truncated(g, T);
    EXPECT_EQ(T, S);
    L.backward(S, chain);
    L.restrict_to_grid(g, r);
    EXPECT_EQ(r, chain);
    L.spectrum_pad(S, P);
    L.backward_ext(P, chain_e);
    auto d = g;
    L.dealias_ext(d);
    EXPECT_EQ(d, chain_e);

    L.spectrum_truncate(S_e, T);
    L.backward(T, chain);
    L.backward_truncated(S_e, r);
    EXPECT_EQ(r, chain);
  }
}

// Along one axis: cos(2 pi i / nx) has 0.5 in column 1 of every row,
// cos(2 pi j / ny) 0.5 in row 1 of every column, and each backward
// transform inverts its forward one, for odd and even sizes.
TEST(FftLayer, TransformsAlongOneAxis) {
  for (const auto& c : {sizes_case{6, 4, 12, 8}, sizes_case{5, 7, 7, 10}}) {
    fft_layer L(c.nx, c.ny, c.nx_ext, c.ny_ext);
    for (bool ext : {false, true}) {
      SCOPED_TRACE(describe(c) + (ext ? " extended" : " simulation"));
      const std::int64_t nx = ext ? c.nx_ext : c.nx, ny = ext ? c.ny_ext : c.ny;
      const std::int64_t nxh = nx / 2 + 1, nyh = ny / 2 + 1;
      std::vector<complex> G(static_cast<std::size_t>(nxh * ny)), H(static_cast<std::size_t>(nx * nyh));
      std::vector<double> back(static_cast<std::size_t>(nx * ny));
      const auto fx = field(nx, ny, [&](std::int64_t i, auto) { return std::cos(two_pi * i / nx); });
      const auto fy = field(nx, ny, [&](auto, std::int64_t j) { return std::cos(two_pi * j / ny); });
      ext ? L.forward_x_ext(fx, G) : L.forward_x(fx, G);
      ext ? L.forward_y_ext(fy, H) : L.forward_y(fy, H);
      std::vector<complex> want_g(G.size()), want_h(H.size());
      for (std::int64_t j = 0; j < ny; ++j) want_g[static_cast<std::size_t>(1 + j * nxh)] = 0.5;
      for (std::int64_t i = 0; i < nx; ++i) want_h[static_cast<std::size_t>(i + nx)] = 0.5;
      EXPECT_LT(max_abs_diff(G, want_g), 1e-15);
      EXPECT_LT(max_abs_diff(H, want_h), 1e-15);

      const auto f = random_field(nx * ny, 9);
      ext ? L.forward_x_ext(f, G) : L.forward_x(f, G);
      ext ? L.backward_x_ext(G, back) : L.backward_x(G, back);
      EXPECT_LT(max_abs_diff(back, f), 1e-14);
      ext ? L.forward_y_ext(f, H) : L.forward_y(f, H);
      ext ? L.backward_y_ext(H, back) : L.backward_y(H, back);
      EXPECT_LT(max_abs_diff(back, f), 1e-14);
    }
  }
}

// Every operation's form that returns a new array gives the bits of its
// buffer form, and the array has the size of the operation's result. Odd
// and even sizes in two dimensions (every axis transform exists), and one
// dimension for the Hilbert transforms.
TEST(FftLayer, EveryOperationReturnsTheBitsOfItsBufferForm) {
  for (const auto& c : {sizes_case{6, 4, 12, 8}, sizes_case{5, 7, 7, 10}, sizes_case{10, 1, 15, 1}}) {
    SCOPED_TRACE(describe(c));
    fft_layer L(c.nx, c.ny, c.nx_ext, c.ny_ext);
    const fft_sizes& z = L.sizes();
    const bool two_d = z.ndim == 2, one_d = z.ndim == 1;
    const auto f = random_field(z.npts, 3), f_ext = random_field(z.npts_ext, 4);
    const auto F = L.forward(f), F_ext = L.forward_ext(f_ext);
    // The value form of the operation against its buffer form, into an
    // array of the result's size.
    const auto check = [&](const char* name, auto value, auto buffer, const auto& in, std::int64_t size) {
      SCOPED_TRACE(name);
      const auto got = (L.*value)(in);
      std::remove_const_t<decltype(got)> want(static_cast<std::size_t>(size));
      (L.*buffer)(in, want);
      EXPECT_EQ(got, want);
    };
    using r2c_value = std::vector<complex> (fft_layer::*)(std::span<const double>);
    using r2c_buffer = void (fft_layer::*)(std::span<const double>, std::span<complex>);
    using c2r_value = std::vector<double> (fft_layer::*)(std::span<const complex>);
    using c2r_buffer = void (fft_layer::*)(std::span<const complex>, std::span<double>);
    using r2r_value = std::vector<double> (fft_layer::*)(std::span<const double>);
    using r2r_buffer = void (fft_layer::*)(std::span<const double>, std::span<double>);
    using c2c_value = std::vector<complex> (fft_layer::*)(std::span<const complex>) const;
    using c2c_buffer = void (fft_layer::*)(std::span<const complex>, std::span<complex>) const;

    check("forward", r2c_value(&fft_layer::forward), r2c_buffer(&fft_layer::forward), f, z.nxh * z.ny);
    check("forward_ext", r2c_value(&fft_layer::forward_ext), r2c_buffer(&fft_layer::forward_ext), f_ext,
          z.nxh_ext * z.ny_ext);
    check("forward_to_ext", r2c_value(&fft_layer::forward_to_ext), r2c_buffer(&fft_layer::forward_to_ext), f,
          z.nxh_ext * z.ny_ext);
    check("forward_truncated", r2c_value(&fft_layer::forward_truncated), r2c_buffer(&fft_layer::forward_truncated),
          f_ext, z.nxh * z.ny);
    check("backward", c2r_value(&fft_layer::backward), c2r_buffer(&fft_layer::backward), F, z.npts);
    check("backward_ext", c2r_value(&fft_layer::backward_ext), c2r_buffer(&fft_layer::backward_ext), F_ext,
          z.npts_ext);
    check("backward_to_ext", c2r_value(&fft_layer::backward_to_ext), c2r_buffer(&fft_layer::backward_to_ext), F,
          z.npts_ext);
    check("backward_truncated", c2r_value(&fft_layer::backward_truncated),
          c2r_buffer(&fft_layer::backward_truncated), F_ext, z.npts);
    check("restrict_to_grid", r2r_value(&fft_layer::restrict_to_grid), r2r_buffer(&fft_layer::restrict_to_grid),
          f_ext, z.npts);
    check("interpolate_to_ext", r2r_value(&fft_layer::interpolate_to_ext),
          r2r_buffer(&fft_layer::interpolate_to_ext), f, z.npts_ext);
    check("spectrum_pad", c2c_value(&fft_layer::spectrum_pad), c2c_buffer(&fft_layer::spectrum_pad), F,
          z.nxh_ext * z.ny_ext);
    check("spectrum_truncate", c2c_value(&fft_layer::spectrum_truncate), c2c_buffer(&fft_layer::spectrum_truncate),
          F_ext, z.nxh * z.ny);
    if (two_d) {
      check("forward_x", r2c_value(&fft_layer::forward_x), r2c_buffer(&fft_layer::forward_x), f, z.nxh * z.ny);
      check("forward_y", r2c_value(&fft_layer::forward_y), r2c_buffer(&fft_layer::forward_y), f, z.nx * z.nyh);
      check("forward_x_ext", r2c_value(&fft_layer::forward_x_ext), r2c_buffer(&fft_layer::forward_x_ext), f_ext,
            z.nxh_ext * z.ny_ext);
      check("forward_y_ext", r2c_value(&fft_layer::forward_y_ext), r2c_buffer(&fft_layer::forward_y_ext), f_ext,
            z.nx_ext * z.nyh_ext);
      check("backward_x", c2r_value(&fft_layer::backward_x), c2r_buffer(&fft_layer::backward_x), L.forward_x(f),
            z.npts);
      check("backward_y", c2r_value(&fft_layer::backward_y), c2r_buffer(&fft_layer::backward_y), L.forward_y(f),
            z.npts);
      check("backward_x_ext", c2r_value(&fft_layer::backward_x_ext), c2r_buffer(&fft_layer::backward_x_ext),
            L.forward_x_ext(f_ext), z.npts_ext);
      check("backward_y_ext", c2r_value(&fft_layer::backward_y_ext), c2r_buffer(&fft_layer::backward_y_ext),
            L.forward_y_ext(f_ext), z.npts_ext);
    }
    if (one_d) {
      check("hilbert", r2r_value(&fft_layer::hilbert), r2r_buffer(&fft_layer::hilbert), f, z.npts);
      check("hilbert_ext", r2r_value(&fft_layer::hilbert_ext), r2r_buffer(&fft_layer::hilbert_ext), f_ext,
            z.npts_ext);
    }
  }
}

// The Hilbert transform along x turns cos into sin and sin into -cos at
// every wavenumber below Nyquist, and removes the mean.
TEST(FftLayer, HilbertTransformShiftsPhaseByQuarterPeriod) {
  for (const auto& c : {sizes_case{16, 1, 32, 1}, sizes_case{15, 1, 22, 1}}) {
    fft_layer L(c.nx, c.ny, c.nx_ext, c.ny_ext);
    for (bool ext : {false, true}) {
      SCOPED_TRACE(describe(c) + (ext ? " extended" : " simulation"));
      const std::int64_t nx = ext ? c.nx_ext : c.nx;
      std::vector<double> out(static_cast<std::size_t>(nx));
      const auto h = [&](const std::vector<double>& f) {
        ext ? L.hilbert_ext(f, out) : L.hilbert(f, out);
        return out;
      };
      for (std::int64_t m = 1; 2 * m < nx; ++m) {
        const auto wave = [&](auto fn) {
          return field(nx, 1, [&](std::int64_t i, auto) { return fn(two_pi * static_cast<double>(m * i) / nx); });
        };
        const auto cosine = wave([](double a) { return std::cos(a); });
        const auto sine = wave([](double a) { return std::sin(a); });
        auto minus_cosine = cosine;
        for (double& v : minus_cosine) v = -v;
        EXPECT_LT(max_abs_diff(h(cosine), sine), 1e-14) << m;
        EXPECT_LT(max_abs_diff(h(sine), minus_cosine), 1e-14) << m;
      }
      EXPECT_LT(max_abs(h(std::vector<double>(static_cast<std::size_t>(nx), 3.0))), 1e-15);
    }
  }
}

// The count of layers that hold plans follows their lifetimes; a move hands
// the count over with the plans, which go on transforming.
TEST(FftLayer, AliveCountsTheLayersThatHoldPlans) {
  const int before = fft_layer::alive();
  fft_layer own(16, 1, 32, 1);
  {
    const fft_layer other(8, 1, 16, 1);
    EXPECT_EQ(fft_layer::alive(), before + 2);
  }
  EXPECT_EQ(fft_layer::alive(), before + 1);
  fft_layer moved(std::move(own));
  EXPECT_EQ(fft_layer::alive(), before + 1);
  const auto f = random_field(16, 4);
  std::vector<complex> F(9);
  std::vector<double> back(16);
  moved.forward(f, F);
  moved.backward(F, back);
  EXPECT_LT(max_abs_diff(back, f), 1e-15);
  moved = fft_layer(4, 1, 4, 1);
  EXPECT_EQ(fft_layer::alive(), before + 1);
}

TEST(FftLayer, MisuseRaisesAnErrorStopWithAMessage) {
  EXPECT_ERROR_STOP(fft_layer(8, 4, 4, 4), " fft_init: illegal grid sizes nx, ny, nx_ext, ny_ext = 8 4 4 4.");
  EXPECT_ERROR_STOP(fft_layer(0, 1, 4, 1), " fft_init: illegal grid sizes nx, ny, nx_ext, ny_ext = 0 1 4 1.");
  fft_layer L(8, 1, 16, 1);
  std::vector<double> f7(7), f8(8), f16(16);
  std::vector<complex> F5(5), F4(4), F9(9);
  EXPECT_ERROR_STOP(L.forward(f7, F5), " fft_forward: argument has 7 values, expected 8.");
  EXPECT_ERROR_STOP(L.forward(f8, F4), " fft_forward: result has 4 values, expected 5.");
  EXPECT_ERROR_STOP(L.backward_ext(F5, f16), " fft_backward_ext: argument has 5 values, expected 9.");
  EXPECT_ERROR_STOP(L.dealias_ext(f8), " dealias_ext: argument has 8 values, expected 16.");
  EXPECT_ERROR_STOP(L.spectrum_pad(F5, F5), " spectrum_pad: result has 5 values, expected 9.");
  EXPECT_ERROR_STOP(L.forward_x(f8, F5), " fft_forward_x: transforms along one axis need a two-dimensional grid.");
  EXPECT_ERROR_STOP(L.backward_y_ext(F9, f16),
                    " fft_backward_y_ext: transforms along one axis need a two-dimensional grid.");
  fft_layer two(8, 2, 8, 4);
  std::vector<double> f16b(16), f32(32);
  EXPECT_ERROR_STOP(two.hilbert(f16b, f16b), " Hilbert only works for 1D array (ny = 1, ndim = 1).");
  EXPECT_ERROR_STOP(two.hilbert_ext(f32, f32), " Hilbert only works for 1D array (ny = 1, ndim = 1).");
}

}  // namespace
