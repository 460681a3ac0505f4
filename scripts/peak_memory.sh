#!/bin/sh
# Peak resident memory of a 2-D HOSM run: JONSWAP Hs 4.5 m, Tp 10 s over
# 35 m, 256 x 256 points, M = 3, 20 s with wave-data output every 5 s (the
# output instants hold the kinematics' arrays besides the integrator's).
# Runs the program RUNS times (3 by default) in a scratch directory and
# prints each run's peak resident set and wall time, then their minimum and
# median. Needs python3 (for the children's resource usage).
#
#   sh scripts/peak_memory.sh [path/to/KEPLI] [RUNS]
set -e
kepli=$(realpath "${1:-build/src/KEPLI}")
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/peak.nml" <<'NML'
&HOSM
  SOLVER = 'HOSM', M = 3, NDIM = 2, NX = 256, NY = 256, H = 35.0, HS = 4.5, TP = 10.0, NJ = 4,
  TA = 30.0, TMAX = 20.0, SF_NOUT = 5, OUTPUT(1) = 'swd', OUTFILE = 'peak'
/
NML
cd "$work"
python3 - "$kepli" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
kepli, runs = sys.argv[1], int(sys.argv[2])
peaks = []
for i in range(runs):
    start = time.monotonic()
    child = subprocess.Popen([kepli, "peak.nml"], stdout=subprocess.DEVNULL)
    # wait4 gives the resource usage of this child alone.
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - start
    if child.returncode != 0:
        sys.exit(f"KEPLI ended with status {child.returncode}")
    peaks.append(usage.ru_maxrss / 1024.0)  # KiB to MiB
    print(f"run {i + 1}: peak resident {peaks[-1]:.1f} MiB, {wall:.2f} s")
print(f"peak resident: min {min(peaks):.1f} MiB, median {statistics.median(peaks):.1f} MiB")
PY
