#pragma once
// Floating-point mode of the run: denormal results are flushed to zero and
// denormal operands are read as zero. The program sets it before anything
// else runs, so every result of the run is computed in this mode.

void enable_denormal_flushing();
