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
// (dealiasing) grid, from five lazily filled extended caches. update is the
// only operation that empties them.
//
// The vertical transfer of a surface potential to a level (modal potentials,
// potential_at_level, transfer_to_level, transfer_between_levels) is shared
// by the nonlinear kinds and lives in kinematics_transfer.cpp.

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "models/wave_model.hpp"
#include "numerics/complex.hpp"
#include "numerics/fft_layer.hpp"
#include "numerics/grid.hpp"

class kinematics {
 public:
  virtual ~kinematics() = default;

  // Records t and empties every cache. t must equal the model's time
  // exactly; otherwise it throws a run_error (an error stop).
  void update(double t);

  virtual std::vector<double> get_psi(double z) = 0;
  virtual std::vector<complex> get_psih(double z) = 0;
  virtual std::vector<double> get_psi_t(double z) = 0;
  virtual std::vector<complex> get_psih_t(double z) = 0;

  // The model's surface fields on the extended grid, each computed at most
  // once per update.
  std::vector<double> psi_ext();
  std::vector<double> eta_ext();
  std::vector<double> psi_t_ext();
  std::vector<double> eta_t_ext();
  std::vector<complex> psih_ext();

  // E = 0.5 / (nx ny) sum (psi eta_t + g eta^2) of the bound model.
  double energy();

  // Vertical transfer (shared by the nonlinear kinds).
  std::vector<double> modal_potentials(std::span<const double> eta_e, std::span<const complex> psih_e,
                                       std::int32_t count);
  std::vector<double> potential_at_level(std::span<const double> surface_values, std::span<const double> eta_e,
                                         double z, std::int32_t order, std::int32_t nsteps);
  std::vector<double> transfer_to_level(std::span<const double> field, std::span<const double> d,
                                        std::span<const double> depth_factor, std::int32_t order);
  std::vector<double> transfer_between_levels(std::span<const double> field, std::span<const double> a,
                                              std::span<const double> b, std::span<const double> depth_factor,
                                              std::int32_t order);

  // Level cache protocol: z equal to the cached level (floating equality).
  static bool level_hit(double z, double cached) { return z == cached; }
  static constexpr double no_level = 666.666;

  std::vector<double> psi_cache;
  std::vector<double> psi_t_cache;
  std::vector<complex> psih_cache;
  std::vector<complex> psih_t_cache;
  std::vector<double> eta_ext_cache;
  std::vector<double> psi_ext_cache;
  std::vector<double> eta_t_ext_cache;
  std::vector<double> psi_t_ext_cache;
  std::vector<complex> psih_ext_cache;
  wave_model* model = nullptr;
  bool eta_ext_valid = false;
  bool psi_ext_valid = false;
  bool eta_t_ext_valid = false;
  bool psi_t_ext_valid = false;
  bool psih_ext_valid = false;
  bool linear_eta_valid = false;
  bool linear_w_valid = false;
  double z_psi = 0.0;
  double z_psih = 0.0;
  double z_psi_t = 0.0;
  double z_psih_t = 0.0;
  double g = 0.0;
  double h = 0.0;
  std::int32_t nx = 0, ny = 0, n = 0, nxh = 0, ndim = 0;
  std::int32_t nx_ext = 0, ny_ext = 0, nxh_ext = 0;
  double t = 0.0;
  std::vector<double> k_ext;
  std::vector<double> tanh_kh_ext;

 protected:
  // Sizes the caches from the simulation grid and the extended grid and
  // binds the model and the layer; called by every kind's constructor.
  kinematics(const grid& sim, const grid& ext, wave_model& bound_model, fft_layer& fft);
  kinematics(const kinematics&) = delete;
  kinematics& operator=(const kinematics&) = delete;

  fft_layer& fft_;

  // Level cache getter: the cached array when z is the cached level, else
  // compute() stored as the array of level z.
  template <class T, class Compute>
  static std::vector<T> at_level(double z, double& level, std::vector<T>& cache, Compute&& compute) {
    if (level_hit(z, level)) return cache;
    cache = compute();
    level = z;
    return cache;
  }
};
