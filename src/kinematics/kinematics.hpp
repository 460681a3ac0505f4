#pragma once
// Kinematics: the velocity potential phi and its time derivative phi_t on a
// horizontal level z below the free surface (z = 0 the still-water level,
// negative downwards), at the time of the last update.
//
// One object per run, bound to the run's wave model and the run's FFT layer
// (both referred to, never owned). The main program calls update(t) at
// every output instant after the model has been stepped there; evaluations
// then answer from a level cache (one array and one level per evaluation)
// and, for the kinds that need the model's surface fields on the extended
// (dealiasing) grid, from lazily filled extended caches. update is the only
// operation that empties them; the evaluations are const, the caches being
// the object's mutable part. A new object caches nothing, at any level.
//
// The getters hand out references to those caches rather than copies: a
// reference stays valid for the object's life and holds its result until the
// next update or the next evaluation of the same getter at another level (a
// caller that keeps a result across those copies it).
//
// The vertical transfer of a surface potential to a level (modal potentials,
// potential_at_level, transfer_to_level, transfer_between_levels) is shared
// by the nonlinear kinds and lives in kinematics_transfer.cpp. It writes into
// caller arrays and works in arrays sized once for the order (by the kind's
// constructor, or at the first call of a higher order), so an output instant
// allocates nothing.
//
// The extended caches and the transfer's work arrays lie in the FFT layer's
// scratch area, which the model's right-hand side uses during the steps: an
// output instant comes between steps, so the two never need their arrays at
// the same time. When the right-hand side has worked there since the last
// evaluation, the extended caches count as empty and are filled again. A
// view of an extended cache holds until then (the next update or step); the
// level caches are the object's own.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "models/bit_flags.hpp"
#include "models/wave_model.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"

class kinematics {
 public:
  // The extended caches, one flag each: the model's surface fields on the
  // extended grid and the two fields of the second-order kind's companion.
  enum class extended : std::uint8_t {
    none = 0,
    eta = 1 << 0,
    psi = 1 << 1,
    eta_t = 1 << 2,
    psi_t = 1 << 3,
    psih = 1 << 4,
    linear_eta = 1 << 5,
    linear_w = 1 << 6,
  };
  friend constexpr bool enable_bit_flags(extended) { return true; }
  // The caches that the object keeps itself (the rest lie in the FFT
  // layer's scratch area).
  static constexpr extended own_caches = extended::linear_eta | extended::linear_w;

  virtual ~kinematics() = default;

  // Records t and empties every cache. t must equal the model's time
  // exactly; otherwise it throws a run_error (an error stop).
  void update(double t);

  // phi and phi_t at the level z on the grid (nx, ny), and their half
  // spectra (nxh, ny).
  virtual const std::vector<double>& get_psi(double z) const = 0;
  virtual const std::vector<complex>& get_psih(double z) const = 0;
  virtual const std::vector<double>& get_psi_t(double z) const = 0;
  virtual const std::vector<complex>& get_psih_t(double z) const = 0;

  // The model's surface fields on the extended grid, each computed at most
  // once per update (while the object keeps the scratch area).
  std::span<const double> psi_ext() const;
  std::span<const double> eta_ext() const;
  std::span<const double> psi_t_ext() const;
  std::span<const double> eta_t_ext() const;
  std::span<const complex> psih_ext() const;

  // E = 0.5 / (nx ny) sum (psi eta_t + g eta^2) of the bound model.
  double energy() const;

  // Vertical transfer (shared by the nonlinear kinds). Fields are extended
  // fields (nx_ext, ny_ext), spectra and depth factors extended half planes;
  // the result goes to out, of the stated size (a size that differs throws
  // std::invalid_argument):
  //   modal_potentials         the slices W_1 .. W_count, count fields one after the other
  //   vertical_velocity        their sum W_1 + ... + W_count, one field
  //   potential_at_level       the field at the level z on the simulation grid (nx, ny)
  //   transfer_to_level        the field on z + d carried to the level, dealiased
  //   transfer_between_levels  the field on z + a carried to z + b, dealiased
  // out of the last two may be their field itself, and the surface values of
  // potential_at_level may lie in transfer_field(order).
  void modal_potentials(std::span<const double> eta_e, std::span<const complex> psih_e, std::int32_t count,
                        std::span<double> out) const;
  void vertical_velocity(std::span<const double> eta_e, std::span<const complex> psih_e, std::int32_t count,
                         std::span<double> out) const;
  void potential_at_level(std::span<const double> surface_values, std::span<const double> eta_e, double z,
                          std::int32_t order, std::int32_t nsteps, std::span<double> out) const;
  void transfer_to_level(std::span<const double> field, std::span<const double> d,
                         std::span<const double> depth_factor, std::int32_t order, std::span<double> out) const;
  void transfer_between_levels(std::span<const double> field, std::span<const double> a,
                               std::span<const double> b, std::span<const double> depth_factor,
                               std::int32_t order, std::span<double> out) const;

  // The bound model and the time of the last update.
  const wave_model& model() const { return model_; }
  double t() const { return t_; }
  // Gravity, depth (h <= 0: infinite) and sizes of the simulation grid, and
  // the sizes of the grid passed as the extended grid.
  double g() const { return g_; }
  double h() const { return h_; }
  std::int32_t nx() const { return nx_; }
  std::int32_t ny() const { return ny_; }
  std::int32_t n() const { return n_; }
  std::int32_t nxh() const { return nxh_; }
  std::int32_t ndim() const { return ndim_; }
  std::int32_t nx_ext() const { return nx_ext_; }
  std::int32_t ny_ext() const { return ny_ext_; }
  std::int32_t nxh_ext() const { return nxh_ext_; }
  // |k| and tanh(|k| h) (1 over infinite depth) on the extended half plane.
  std::span<const double> k_ext() const { return k_ext_; }
  std::span<const double> tanh_kh_ext() const { return tanh_kh_ext_; }

  // The level whose result each evaluation holds (none: nothing cached).
  std::optional<double> psi_level() const { return psi_.level; }
  std::optional<double> psih_level() const { return psih_.level; }
  std::optional<double> psi_t_level() const { return psi_t_.level; }
  std::optional<double> psih_t_level() const { return psih_t_.level; }
  // Whether every extended cache of f holds its field of this update (the
  // caches in the scratch area only while the object keeps the area).
  bool is_filled(extended f) const {
    const extended held = fft_.scratch().held_by(scratch_user_) ? filled_ : filled_ & own_caches;
    return (held & f) == f;
  }

 protected:
  // Sizes the caches from the simulation grid and the extended grid and
  // binds the model and the layer; called by every kind's constructor.
  kinematics(const grid& sim, const grid& ext, const wave_model& bound_model, fft_layer& fft);
  kinematics(const kinematics&) = delete;
  kinematics& operator=(const kinematics&) = delete;

  // The result of one evaluation and the level it belongs to.
  template <class T>
  struct level_cache {
    std::optional<double> level;
    std::vector<T> values;
  };

  // Level cache protocol: the cached array when z is the cached level
  // (floating equality: -0 hits 0, NaN hits nothing), else the array that
  // fill(values) writes, as the array of level z. The cache is sized for its
  // grid; a fill that throws leaves it empty.
  template <class T, class Fill>
  static const std::vector<T>& at_level(double z, level_cache<T>& cache, Fill&& fill) {
    if (cache.level && z == *cache.level) return cache.values;
    cache.level.reset();
    fill(cache.values);
    cache.level = z;
    return cache.values;
  }
  // The getter of one extended cache: fill(cache) unless its flag is set.
  template <class Cache, class Fill>
  const Cache& extended_field(extended which, Cache& cache, Fill&& fill) const {
    if (!is_filled(which)) {
      fill(cache);
      filled_ = filled_ | which;
    }
    return cache;
  }

  fft_layer& transforms() const { return fft_; }

  // Sizes the transfer's work arrays for the order (nothing when they are
  // that large already); a kind that transfers calls it in its constructor.
  void reserve_transfer(std::int32_t order) const;
  // Makes room for the extended caches; a kind that reads them calls it in
  // its constructor (else the first read does).
  void reserve_extended() const;
  // The extended field in which potential_at_level carries its field through
  // the sub-steps: a kind may build surface values there and pass them in.
  std::span<double> transfer_field(std::int32_t order) const;

  mutable level_cache<double> psi_;
  mutable level_cache<complex> psih_;
  mutable level_cache<double> psi_t_;
  mutable level_cache<complex> psih_t_;

 private:
  // A height above the level at every extended point: scale (base - offset),
  // so that the sub-steps' heights a (eta - z) need no arrays of their own
  // (with scale 1 and offset 0 it is the base itself).
  struct heights {
    const double* base;
    double offset;
    double scale;
    double operator[](std::size_t i) const { return scale * (base[i] - offset); }
  };
  // The work arrays of the transfer for orders up to order: the next modal
  // field (order >= 3), the derivative fields of one order (order - 1
  // fields), the modal fields' spectra (order - 1, unscaled forward
  // transforms, divided by the point count as they are multiplied), the
  // multiplied spectrum that a backward transform consumes, the field
  // carried through the sub-steps, l! for l = 0 .. order, and the depth
  // factor of a level other than z = 0 over finite depth (filled by
  // potential_at_level).
  // The fields and spectra lie in the scratch area; l! and the depth factor
  // are the object's own.
  struct transfer_workspace {
    std::int32_t order = 0;
    std::span<double> next;
    std::vector<std::span<double>> derivatives;
    std::vector<const double*> rows;  // the derivative fields' data
    std::vector<std::span<complex>> spectra;
    std::span<complex> product;
    std::span<double> carried;
    std::vector<double> factorial;
    std::vector<double> level_factor;
  };
  // The extended caches in the scratch area.
  struct extended_caches {
    std::span<double> eta, psi, eta_t, psi_t;
    std::span<complex> psih;
  };

  // The getter of one extended cache in the scratch area: fill(cache)
  // unless its flag is set. The cache is read only after the area is
  // claimed, since a claim may lay the caches out anew.
  template <class T, class Fill>
  std::span<const T> scratch_field(extended which, std::span<T>& cache, Fill&& fill) const {
    reserve_extended();
    claim_scratch();
    return extended_field(which, cache, fill);
  }
  // Claims the scratch area; when another component has worked there since,
  // lays the arrays out again, the extended caches empty.
  void claim_scratch() const;
  // Places the arrays in the area (or, with assign false, only adds up the
  // bytes they need) and returns that size.
  std::size_t lay_out(bool assign) const;
  // Reserves the area for the arrays as they now are and lays them out.
  void rebind_scratch() const;

  void carry_to_level(std::span<const double> field, heights d, std::span<const double> depth_factor,
                      std::int32_t order, std::span<double> out) const;
  void carry_between_levels(std::span<const double> field, heights a, heights b,
                            std::span<const double> depth_factor, std::int32_t order, std::span<double> out) const;
  // W_j of the modal potentials, j = 1 .. count: sink(j, i, value) at each
  // extended point i, j ascending.
  template <class Sink>
  void modal_slices(std::span<const double> eta_e, std::span<const complex> psih_e, std::int32_t count,
                    Sink&& sink) const;
  // D_l = Dz^l of the modal fields whose spectra spectrum(l) gives, for
  // l = 1 .. count, into the workspace's derivative fields.
  template <class Spectrum>
  void derivative_fields(std::int32_t count, std::span<const double> depth_factor, Spectrum&& spectrum) const;

  mutable transfer_workspace work_;
  const wave_model& model_;
  fft_layer& fft_;
  const shared_scratch::user scratch_user_ = shared_scratch::new_user();
  mutable bool has_extended_ = false;
  mutable extended_caches ext_;
  mutable extended filled_ = extended::none;
  double g_ = 0.0;
  double h_ = 0.0;
  std::int32_t nx_ = 0, ny_ = 0, n_ = 0, nxh_ = 0, ndim_ = 0;
  std::int32_t nx_ext_ = 0, ny_ext_ = 0, nxh_ext_ = 0;
  double t_ = 0.0;
  std::vector<double> k_ext_;
  std::vector<double> tanh_kh_ext_;
};
