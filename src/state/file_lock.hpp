#pragma once
// Exclusive use of a run's output files.
//
// Two runs started with the same OUTFILE in one directory would write one
// wave-data file from both. Before a run replaces its wave-data file or the
// echo of its input, it takes an exclusive lock on the file (flock, without
// waiting) and holds it until the process ends, however it ends. The lock
// is taken on a descriptor of its own that opens the file without
// truncating it, so a file that another run holds is never touched: this
// run refuses to start, with a message naming the file (status 1).
// A file the process has locked already counts as locked; a file system
// without locks leaves the file unlocked.

#include <string_view>

// Locks the named output file for this run, creating it empty when it does
// not exist. Another run's lock raises an error stop (a run_error with the
// message naming the file); a file that cannot be opened raises the I/O
// ending, whose report names it (status 2).
void lock_output_file(std::string_view name);
