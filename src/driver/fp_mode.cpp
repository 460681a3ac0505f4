/*
 * Switches the processor's floating-point control register to flushing denormals, with one branch
 * per architecture and a compile error on any other.
 */
#include "driver/fp_mode.hpp"

#if defined(__SSE2__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

void enable_denormal_flushing() {
#if defined(__SSE2__) || defined(__x86_64__)
  constexpr unsigned flush_to_zero = 0x8000;      // MXCSR.FTZ
  constexpr unsigned denormals_are_zero = 0x0040;  // MXCSR.DAZ
  // The bits are ORed into the current value, so rounding mode and exception masks stay as they
  // were.
  _mm_setcsr(_mm_getcsr() | flush_to_zero | denormals_are_zero);
#elif defined(__aarch64__)
  // FPCR.FZ flushes both denormal results and operands.
  unsigned long fpcr = 0;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  fpcr |= 1UL << 24;
  __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
#else
#error "no way to flush denormals on this processor"
#endif
}
