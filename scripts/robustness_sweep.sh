#!/bin/sh
# Robustness sweep of the KEPLI program as users meet it (not part of the
# test suite): many generated and damaged input files, file-system
# conditions (unwritable directory, older listing file, input that is a
# directory or missing, result files on /dev/full, ...), each run in a
# scratch directory of its own under a timeout. Every run must end with
# status 0, 1 or 2 and no sanitizer report; status 0 must leave a readable
# wave-data file whose header step count matches its content and holds no
# NaN; status 1 or 2 must leave a message in KEPLI.LIS or on stderr.
#
#   sh scripts/robustness_sweep.sh [--sanitize] [sweep options]
#
# --sanitize builds and sweeps the address/undefined-sanitizer build
# (build-sanitize/) instead of the Release build (build/). Sweep options
# (scripts/robustness/sweep.py --help): --runs N random cases (default
# 2000), --features N feature cases with generated side files (default
# 1000), --seed S, --jobs J, --timeout SEC, --memory MB (address-space
# limit of each run; not with --sanitize), --systematic BASES (every key
# with every extreme value, one at a time, on the named base inputs, e.g.
# linear1d,hosm2d,stokes1d), --no-fs, --work DIR, --keep.
#
# Prints each fault with its scratch directory (kept for a closer look) and
# exits 1 when there was one.
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"

build=build
flags="-DCMAKE_BUILD_TYPE=Release"
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build=build-sanitize
  flags="$flags -DKEPLI_SANITIZE=ON -DKEPLI_BUILD_TESTS=OFF -DKEPLI_BUILD_BENCHMARKS=OFF"
fi

if ! command -v python3 >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends python3
fi
sh scripts/install-deps.sh
# shellcheck disable=SC2086
cmake -S . -B "$build" $flags >/dev/null
cmake --build "$build" -j4 --target KEPLI >/dev/null

checker="$root/$build/swd_check"
c++ -std=c++20 -O2 -I "$root/tests" -I "$root/src" -o "$checker" "$root/scripts/robustness/swd_check.cpp"

# The sanitizers report, and exit with a status of their own, on the first
# fault; leaks of a process that ends through exit() are not faults here.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:exitcode=99"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=98"
exec python3 "$root/scripts/robustness/sweep.py" --kepli "$root/$build/src/KEPLI" --checker "$checker" "$@"
