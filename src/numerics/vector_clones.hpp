#pragma once
// KEPLI_VECTOR_CLONES before a function with pointwise loops over large
// arrays: the compiler builds it for AVX2 as well as for the baseline, and
// the loader picks the widest the processor has. The loops are memory-bound
// on large grids and compute-bound on small ones, where wider vector units
// pay. Each element is the same IEEE operations in the same order whatever
// the vector width (AVX2 brings no fused multiply-add to contract into), so
// every variant gives the same bits.

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define KEPLI_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef KEPLI_VECTOR_CLONES
#define KEPLI_VECTOR_CLONES
#endif
