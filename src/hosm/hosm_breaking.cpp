#include "hosm/hosm_breaking.hpp"

#include <algorithm>
#include <cmath>

#include "frame/io.hpp"
#include "hosm/wave_geometry.hpp"

namespace {

constexpr const char* no_peaks_warning =
    "Warning: No local peaks are found in surface elevation. Something is likely wrong!";

// Damping factor of model 4 (a double-precision constant).
constexpr double damping_factor = 1.44;

}  // namespace

hosm_breaking::hosm_breaking(const grid& ext, std::span<const double> kx, std::span<const double> k_abs,
                             const breaking_settings& settings)
    : n_(std::int32_t(ext.nx)),
      nh_(std::size_t(ext.nxh)),
      g_(ext.g),
      h_(ext.h),
      settings_(settings),
      kx_(kx.begin(), kx.begin() + std::ptrdiff_t(nh_)),
      k_abs_(k_abs.begin(), k_abs.begin() + std::ptrdiff_t(nh_)),
      x_ext_(ext.get_x_vector()),
      viscosity_(std::size_t(n_), 0.0),
      end_time_(std::size_t(n_), 0.0),
      spec_(nh_),
      hil_(std::size_t(n_)),
      dhil_(std::size_t(n_)),
      field_(std::size_t(n_)),
      mask_(std::size_t(n_), 0.0),
      peaks_(std::size_t(n_), 0),
      breaking_(std::size_t(n_), 0),
      up_(std::size_t(n_), 0),
      down_(std::size_t(n_), 0),
      crest_(std::size_t(n_), 0) {}

bool hosm_breaking::any_viscosity() const {
  return std::any_of(viscosity_.begin(), viscosity_.end(), [](double v) { return v != 0.0; });
}

// The Hilbert transform of eta (hil_) and its x derivative (dhil_), from the
// half spectrum: -i c at every mode but the mean, and |k| c for the slope.
void hosm_breaking::local_wavenumber_fields(fft_layer& fft, std::span<const complex> etah_ext) {
  complex* s = spec_.data();
  s[0] = 0.0;
  for (std::size_t j = 1; j < nh_; ++j) s[j] = complex(etah_ext[j].imag(), -etah_ext[j].real());
  fft.backward_ext_destroying({s, nh_}, {hil_.data(), hil_.size()});
  for (std::size_t j = 0; j < nh_; ++j) s[j] = kx_[j] * etah_ext[j];
  fft.backward_ext_destroying({s, nh_}, {dhil_.data(), dhil_.size()});
}

void hosm_breaking::breaking_onset_check(fft_layer& fft, double ucratio, std::span<const double> eta_ext,
                                         std::span<const complex> etah_ext, std::span<const double> eta_x,
                                         std::span<const double> psi_x, std::int32_t np,
                                         std::span<const std::int32_t> peaks, std::int32_t& nb,
                                         std::span<std::int32_t> breaking) {
  nb = 0;
  if (np <= 0) return;
  local_wavenumber_fields(fft, etah_ext);
  const double g = g_, h = h_;
  for (std::int32_t b = 1; b <= np; ++b) {
    const std::size_t i = std::size_t(peaks[std::size_t(b - 1)] - 1);
    const double e = eta_ext[i];
    // d/dx of the phase of eta + i hil.
    const double k = (e * dhil_[i] - eta_x[i] * hil_[i]) / (e * e + hil_[i] * hil_[i]);
    if (!(k > 0.0)) continue;
    const double c = h <= 0.0 ? std::sqrt(g / k) : std::sqrt(g * std::tanh(k * h) / k);
    if (psi_x[i] > ucratio * c) breaking[std::size_t(nb++)] = b;
  }
}

void hosm_breaking::breaking_model4(fft_layer& fft, std::span<const double> eta_ext,
                                    std::span<const complex> etah_ext, std::span<const double> eta_x,
                                    std::span<const double> psi_x, std::span<const double> eta_t,
                                    std::span<double> result) {
  const std::int32_t n = n_;
  std::int32_t np = 0, nb = 0;
  find_local_peaks(eta_ext, np, peaks_);
  if (np == 0) {
    io::console_free(no_peaks_warning);
    std::fill(result.begin(), result.end(), 0.0);
    return;
  }
  breaking_onset_check(fft, settings_.ucratio, eta_ext, etah_ext, eta_x, psi_x, np, peaks_, nb, breaking_);
  if (nb == 0) {
    std::fill(result.begin(), result.end(), 0.0);
    return;
  }

  // Breaking regions: from each breaking crest forward to the last point
  // before psi_x falls below the fraction r of its crest value. A region
  // that reaches point N goes on through the periodic end; one that finds no
  // end there either covers the whole domain.
  auto u = [&](std::int32_t i) { return psi_x[std::size_t(i - 1)]; };
  const double r = settings_.br_thresh_br4;
  std::fill(mask_.begin(), mask_.end(), 0.0);
  for (std::int32_t j = 0; j < nb; ++j) {
    const std::int32_t start = peaks_[std::size_t(breaking_[std::size_t(j)] - 1)];
    const double limit = r * u(start);
    std::int32_t length = 0;
    for (std::int32_t i = start + 1; i <= n && length == 0; ++i)
      if (limit > u(i)) length = i - start;
    if (length == 0) {
      if (limit >= u(1)) {
        length = n - start + 1;
      } else {
        length = n;
        for (std::int32_t i = 2; i <= n; ++i)
          if (limit >= u(i)) {
            const std::int32_t end = i - 1;
            length = end >= start ? end - start + 1 : n - start + 1 + end;
            break;
          }
      }
    }
    for (std::int32_t m = 0; m < length; ++m) mask_[std::size_t((start - 1 + m) % n)] = 1.0;
  }

  if (h_ <= 0.0) {
    for (std::size_t i = 0; i < std::size_t(n); ++i) result[i] = -(mask_[i] * damping_factor * eta_t[i]);
    return;
  }
  // Over finite depth the damping acts on the depth-integrated flux: with
  // a = -1.44 mask D eta_t, the term is the zero-mean antiderivative of
  // (da/dx) / D.
  const double h = h_;
  for (std::size_t i = 0; i < std::size_t(n); ++i)
    field_[i] = -(mask_[i] * damping_factor * (eta_ext[i] + h) * eta_t[i]);
  complex* s = spec_.data();
  fft.forward_ext({field_.data(), field_.size()}, {s, nh_});
  for (std::size_t j = 0; j < nh_; ++j) s[j] = complex(-(kx_[j] * s[j].imag()), kx_[j] * s[j].real());
  fft.backward_ext_destroying({s, nh_}, {hil_.data(), hil_.size()});
  for (std::size_t i = 0; i < std::size_t(n); ++i) field_[i] = hil_[i] / (eta_ext[i] + h);
  fft.forward_ext({field_.data(), field_.size()}, {s, nh_});
  s[0] = 0.0;
  for (std::size_t j = 1; j < nh_; ++j) s[j] = complex(s[j].imag() / k_abs_[j], -(s[j].real() / k_abs_[j]));
  fft.backward_ext_destroying({s, nh_}, result);
}

// The first point whose x is nearest to xv.
std::int32_t hosm_breaking::nearest_point(double xv) const {
  const auto it = std::lower_bound(x_ext_.begin(), x_ext_.end(), xv);
  std::size_t j = std::size_t(it - x_ext_.begin());
  if (j == x_ext_.size()) return n_;
  if (j > 0 && std::fabs(x_ext_[j - 1] - xv) <= std::fabs(x_ext_[j] - xv)) --j;
  return std::int32_t(j + 1);
}

void hosm_breaking::hosm_breaking_model5(fft_layer& fft, double t, std::span<const double> eta_ext,
                                         std::span<const complex> etah_ext, std::span<const double> eta_x,
                                         std::span<const double> psi_x) {
  if (!(t > last_break_time_)) return;
  last_break_time_ = t;

  // Events whose duration has passed end now, whether or not a wave breaks.
  for (std::size_t i = 0; i < viscosity_.size(); ++i)
    if (end_time_[i] > 0.0 && end_time_[i] <= t) {
      viscosity_[i] = 0.0;
      end_time_[i] = 0.0;
    }

  std::int32_t nw = 0, nb = 0;
  find_crest_regions(eta_ext, nw, up_, down_, crest_);
  if (nw == 0) {
    io::console_free(no_peaks_warning);
    return;
  }
  breaking_onset_check(fft, settings_.ucratio, eta_ext, etah_ext, eta_x, psi_x, nw, crest_, nb, breaking_);

  const std::int32_t n = n_;
  auto at = [](std::vector<std::int32_t>& v, std::int32_t j) { return v[std::size_t(j - 1)]; };
  auto paint = [&](std::int32_t i, double nu, double t_end) {
    viscosity_[std::size_t(i - 1)] = nu;
    end_time_[std::size_t(i - 1)] = t_end;
  };
  for (std::int32_t b = 0; b < nb; ++b) {
    const std::int32_t w = breaking_[std::size_t(b)];
    const std::int32_t c = at(crest_, w);
    if (viscosity_[std::size_t(c - 1)] > 0.0) continue;  // an event is under way at this crest
    const std::int32_t previous_down = w == 1 ? at(down_, nw) : at(down_, w - 1);
    const std::int32_t next_up = w == nw ? at(up_, 1) : at(up_, w + 1);
    const breaking_scales s = breaking_eddy_viscosity(x_ext_, eta_ext, previous_down, at(up_, w), at(down_, w), next_up,
                                                      g_, h_, settings_.alpha_br5);
    // Coincident crossings give no finite scales: no event.
    if (!(std::isfinite(s.nu) && std::isfinite(s.Tb) && s.Tb > 0.0)) continue;
    const double nu_b = s.nu, t_end = t + s.Tb;
    const std::int32_t n_lb = nearest_point(s.Lb), n_q = nearest_point(0.25 * s.Lb);
    std::int32_t e = c + n_lb;
    if (e > n) e -= n;
    // Core from the crest to e, then the cosine flanks before and after it.
    if (c < e) {
      for (std::int32_t i = c; i <= e; ++i) paint(i, 2.0 * nu_b, t_end);
    } else {
      for (std::int32_t i = c; i <= n; ++i) paint(i, 2.0 * nu_b, t_end);
      for (std::int32_t i = 1; i <= e; ++i) paint(i, 2.0 * nu_b, t_end);
    }
    for (std::int32_t m = 1; m <= n_q; ++m) {
      const double w_m = (1.0 - std::cos(M_PI * (double(m) / double(n_q) - 1.0))) * nu_b;
      const std::int32_t before = c - m < 1 ? c - m + n : c - m;
      const std::int32_t after = e + m > n ? e + m - n : e + m;
      paint(before, w_m, t_end);
      paint(after, w_m, t_end);
    }
  }
}
