#include "hosm/hosm_module_state.hpp"

hosm_module_state make_hosm_module_state(const grid& ext) {
  hosm_module_state s;
  s.hosm_k_abs = ext.get_k();
  s.hosm_tanh_kh = ext.get_tanh_kh();
  s.hosm_kx = ext.get_kx();
  s.hosm_ky = ext.get_ky();
  // The Nyquist modes of an even count have no derivative (their +k and -k
  // parts cancel); |k| and tanh(|k| h) keep their values there.
  const std::size_t nxh = std::size_t(ext.nxh), ny = std::size_t(ext.ny);
  if (ext.nx_even)
    for (std::size_t j = 0; j < ny; ++j) s.hosm_kx[j * nxh + nxh - 1] = 0.0;
  if (ext.ny % 2 == 0)
    for (std::size_t i = 0; i < nxh; ++i) s.hosm_ky[std::size_t(ext.nyh - 1) * nxh + i] = 0.0;
  return s;
}
