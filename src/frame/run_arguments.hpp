#pragma once
// How the program runs: attended or unattended (batch mode).

// True in batch mode. This program has no run arguments and never stores
// key BATCH, so it runs attended.
bool is_batch_mode();
