#!/bin/sh
# Installs the Debian packages the build needs, only when one is missing.
set -e
pkgs="cmake g++ make pkg-config libfftw3-dev googletest libgtest-dev libbenchmark-dev"
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends $missing
fi
