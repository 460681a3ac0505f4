#!/bin/sh
# Installs what is missing, builds in Release and runs every shipped example
# input (examples/*.nml, with its side files examples/<name>.*.dat) end to
# end, each in a directory of its own under build/examples/. Fails when a run
# fails.
set -e
cd "$(dirname "$0")/.."
root="$(pwd)"
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target KEPLI
found=0
for input in "$root"/examples/*.nml; do
  [ -f "$input" ] || continue
  found=1
  name="$(basename "$input" .nml)"
  dir="$root/build/examples/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$input" "$dir/"
  # Side files the input names (influx series, bathymetry): <name>.*.dat.
  for side in "$root/examples/$name".*.dat; do
    if [ -f "$side" ]; then cp "$side" "$dir/"; fi
  done
  echo "== $name: KEPLI $name.nml (in $dir)"
  status=0
  (cd "$dir" && "$root/build/src/KEPLI" "$name.nml") || status=$?
  echo "== listing file $dir/KEPLI.LIS:"
  cat "$dir/KEPLI.LIS" 2>/dev/null || true
  echo "== files written:"
  ls -l "$dir"
  if [ "$status" -ne 0 ]; then
    echo "== $name failed with exit status $status" >&2
    exit "$status"
  fi
done
if [ "$found" -eq 0 ]; then
  echo "No example input in examples/ yet; the program is built at build/src/KEPLI."
fi
