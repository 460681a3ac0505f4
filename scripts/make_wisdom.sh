#!/bin/sh
# Makes FFTW wisdom by trial planning for the transforms of one run and adds
# it to the wisdom file that KEPLI reads in the run directory,
# "my_wisdom.dat". KEPLI plans in estimate mode (no trial runs at start-up);
# wisdom of a more thorough planning for the same problems serves those plans.
#
#   sh scripts/make_wisdom.sh [-e|-m|-p|-x] [-o FILE] [-n] NX NY NX_EXT NY_EXT
#   sh scripts/make_wisdom.sh [-e|-m|-p|-x] [-o FILE] [-n] RUN.log_nml
#
# NX, NY: the simulation grid (NY = 1 in one dimension); NX_EXT, NY_EXT: the
# extended grid, N (F + 1) / 2 points along an axis of N points with the
# factor F = FX or FY when F >= 2, else N. Or the echo file a run writes,
# OUTFILE.log_nml, which holds NX, NY, FX and FY as the run used them.
#
#   -p  patient planning (the default), -m measure, -x exhaustive,
#       -e estimate (no trials: only to check the problem strings)
#   -o  the wisdom file to add to (default my_wisdom.dat); wisdom already in
#       it is kept, and the file is replaced only when planning succeeded
#   -n  print the problem strings only
#
# Needs fftw-wisdom (Debian package libfftw3-bin) of the FFTW that KEPLI is
# linked with; it runs without threads, since the threaded planner's wisdom
# has another signature and KEPLI would not take it in.
set -e
set -f  # the problem strings hold '*'

usage() {
  echo "usage: sh scripts/make_wisdom.sh [-e|-m|-p|-x] [-o FILE] [-n] (NX NY NX_EXT NY_EXT | RUN.log_nml)" >&2
  exit 2
}

rigor=""
out="my_wisdom.dat"
print_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    -e | -m | -x) rigor="$1" ;;
    -p) rigor="" ;;
    -o)
      [ $# -ge 2 ] || usage
      out="$2"
      shift
      ;;
    -n) print_only=1 ;;
    -h | --help)
      sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done

# One value "KEY=..." of a run's echo file.
echo_value() {
  sed -n "s/^ *$1 *= *\([0-9-]*\).*/\1/p" "$2" | head -n 1
}

# Points of the extended grid along an axis of $1 points with factor $2.
padded() {
  if [ "$2" -ge 2 ]; then echo $(($1 * ($2 + 1) / 2)); else echo "$1"; fi
}

if [ $# -eq 1 ]; then
  [ -f "$1" ] || { echo "make_wisdom.sh: cannot read $1" >&2; exit 1; }
  nx=$(echo_value NX "$1")
  ny=$(echo_value NY "$1")
  fx=$(echo_value FX "$1")
  fy=$(echo_value FY "$1")
  if [ -z "$nx" ] || [ -z "$ny" ] || [ -z "$fx" ] || [ -z "$fy" ]; then
    echo "make_wisdom.sh: $1 does not hold NX, NY, FX and FY (the echo file of a run, OUTFILE.log_nml)" >&2
    exit 1
  fi
  nx_ext=$(padded "$nx" "$fx")
  ny_ext=$(padded "$ny" "$fy")
elif [ $# -eq 4 ]; then
  nx=$1 ny=$2 nx_ext=$3 ny_ext=$4
else
  usage
fi
for n in "$nx" "$ny" "$nx_ext" "$ny_ext"; do
  case "$n" in
    '' | *[!0-9]* | 0*)
      echo "make_wisdom.sh: grid sizes must be positive integers: $nx $ny $nx_ext $ny_ext" >&2
      exit 1
      ;;
  esac
done
if [ "$nx_ext" -lt "$nx" ] || [ "$ny_ext" -lt "$ny" ]; then
  echo "make_wisdom.sh: the extended grid $nx_ext x $ny_ext is smaller than the grid $nx x $ny" >&2
  exit 1
fi

# The problems of the plans KEPLI makes for a grid of $1 x $2 points, as
# fftw-wisdom names them: r real, o out of place, f forward (real to half
# spectrum), db backward destroying its input (the default of FFTW's
# complex-to-real plans); sizes of a two-dimensional transform slowest
# first (NY x NX); "N*V" V transforms of N points one after the other;
# "N:S:S*V:1:1" V interleaved transforms of N points at stride S.
problems() {
  if [ "$2" -eq 1 ]; then
    echo "rof$1 rodb$1"
  else
    echo "rof$2x$1 rodb$2x$1 rof$1*$2 rodb$1*$2 rof$2:$1:$1*$1:1:1 rodb$2:$1:$1*$1:1:1"
  fi
}
strings="$(problems "$nx" "$ny") $(problems "$nx_ext" "$ny_ext")"

if [ "$print_only" -eq 1 ]; then
  for s in $strings; do echo "$s"; done
  exit 0
fi

command -v fftw-wisdom >/dev/null 2>&1 || {
  echo "make_wisdom.sh: fftw-wisdom not found (Debian package libfftw3-bin)" >&2
  exit 1
}
tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
echo "planning for grid $nx x $ny, extended grid $nx_ext x $ny_ext: $strings"
status=0
# The strings and the rigor option are split into words on purpose.
# shellcheck disable=SC2086
if [ -s "$out" ]; then
  fftw-wisdom -n $rigor -w "$out" -o "$tmp" $strings || status=$?
else
  fftw-wisdom -n $rigor -o "$tmp" $strings || status=$?
fi
if [ "$status" -ne 0 ]; then
  echo "make_wisdom.sh: fftw-wisdom failed, $out is unchanged" \
    "(wisdom of another FFTW version or configuration in it must be moved away first)" >&2
  exit 1
fi
mv "$tmp" "$out"
trap - EXIT
echo "wisdom written to $out"
