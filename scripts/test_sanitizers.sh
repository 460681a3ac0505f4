#!/bin/sh
# Builds the whole test suite with the address and undefined-behaviour
# sanitizers in build-sanitize and runs it; any sanitizer report fails.
#
# A report ends its process at once (halt_on_error, and undefined behaviour
# is built without recovery) with status 86, which neither the program
# (0, 1 or 2) nor a test expects; the environment carries the options into
# death-test children and into the program runs of the tests. The address
# sanitizer (leaks included) also writes each report to a file under
# build-sanitize/reports, so a report of a process whose status a test does
# not look at fails the run as well.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh

build=build-sanitize
jobs="$(nproc)"
# The instrumented tests run up to about four times slower than the release
# build's; the slowest takes some 20 s.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEPLI_SANITIZE=ON -DKEPLI_BUILD_TESTS=ON \
  -DKEPLI_BUILD_BENCHMARKS=OFF -DKEPLI_TEST_TIMEOUT=60 -DKEPLI_BUILD_DATE="Dec 31 2026"
cmake --build "$build" -j"$jobs"

reports="$(pwd)/$build/reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"

status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "Sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
