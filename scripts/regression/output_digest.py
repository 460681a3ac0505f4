#!/usr/bin/env python3
"""Digest of what the KEPLI binary writes for a fixed set of runs.

Runs every shipped example and a table of small runs that together reach
every solver, dimension, depth kind, initial condition, integrator, breaking
model, variable-depth formulation, output layout and backward runs, plus a
few refused inputs, each in a scratch directory of its own. For each run it
prints one line: the case, the exit status and a SHA-256 of every file the
run leaves (the wave-data file with its creation date masked, the listing
file with its clock-dependent lines masked) and of standard output and
standard error.

Two digests of the same cases agree line by line when a change of structure
or speed kept every result, message and exit status:

    scripts/regression/output_digest.py --kepli build/src/KEPLI > before.txt
    ... change, rebuild ...
    scripts/regression/output_digest.py --kepli build/src/KEPLI > after.txt
    diff before.txt after.txt

--keep DIR keeps the scratch directories (for a closer look at a case that
differs); --cases lists the case names; --only NAME,... runs those cases.
"""

import argparse
import hashlib
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "robustness"))
import sweep  # noqa: E402  (bases and side-file generators of the robustness sweep)

DATE = re.compile(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")
# Listing lines whose numbers depend on the clock or the machine.
CLOCK_LINES = re.compile(
    r"^(\s*\d+% \[.*\]|Time spent:.*|\s*Access time.*|\s*Release date.*|\s*User id.*|"
    r"\s*Program id.*|\s*Installation.*|.*CPU.*)$")


def group(settings):
    lines = ["&HOSM"] + ["  %s = %s" % (k, v) for k, v in settings.items()] + ["/"]
    return "\n".join(lines) + "\n"


def influx_series(period=6.0, amplitude=0.3, step=0.2, count=501):
    return ["%r %r" % (i * step, amplitude * math.sin(2 * math.pi * i * step / period)) for i in range(count)]


def cases():
    """(name, input text, {side file: lines}) of every run."""
    out = []
    for path in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        if not path.endswith(".nml"):
            continue
        stem = path[:-4]
        with open(os.path.join(ROOT, "examples", path)) as f:
            text = f.read()
        side = {}
        for other in os.listdir(os.path.join(ROOT, "examples")):
            if other.startswith(stem + ".") and other.endswith(".dat"):
                with open(os.path.join(ROOT, "examples", other)) as f:
                    side[other] = f.read().splitlines()
        out.append(("example_" + stem, text, side, path))

    for name, settings in sweep.BASES.items():
        out.append((name, group(settings), {}, None))
        backward = dict(settings)
        if "TMAX" in backward and not backward["TMAX"].startswith("-"):
            backward["TMAX"] = "-" + backward["TMAX"]
            out.append((name + "_backward", group(backward), {}, None))

    spectrum = sweep.spectrum_lines(random.Random(7))
    structures = sweep.structure_lines(random.Random(7))
    for name, (settings, side) in sweep.SIDE_BASES.items():
        lines = spectrum if side == "spec.dat" else structures
        out.append((name, group(settings), {side: lines}, None))

    for name, (settings, side) in sweep.feature_bases().items():
        out.append((name, group(settings), side, None))
        for solver in ("'rkf45'", "'rkf45_step'"):
            if settings.get("SOLVER") == "'HOSM'" and name != "influx":
                alt = dict(settings, ODESOLVER=solver, DT="0.5")
                out.append((name + "_" + solver.strip("'"), group(alt), side, None))

    hosm = sweep.BASES["hosm1d"]
    extra = {
        "hosm1d_fmt3": dict(hosm, SWD_FMT="3"),
        "hosm2d_fmt3": dict(sweep.BASES["hosm2d"], SWD_FMT="3"),
        "hosm1d_finite": dict(hosm, H="30.0"),
        "hosm1d_m5": dict(hosm, M="5", H="40.0"),
        "hosm1d_breaking1": dict(hosm, BREAKING="1", ODESOLVER="'rkf45_step'", DT="0.5"),
        "hosm1d_breaking2": dict(hosm, BREAKING="2", ODESOLVER="'rkf45_step'", DT="0.5", BETA_1="0.5"),
        "hosm1d_initsecond": dict(hosm, INIT_SECONDORDER="T", H="30.0"),
        "hosm1d_crossing": dict(sweep.BASES["crossing"], SOLVER="'HOSM'", M="3", NX="16", NY="16"),
        "stokes1d_finite": dict(sweep.BASES["stokes1d"], H="20.0"),
        "stokes2d_deep": dict(sweep.BASES["stokes2d"], H="-1.0"),
        "linear1d_finite_fmt3": dict(sweep.BASES["linear1d"], H="25.0", SWD_FMT="3"),
        "second1d_finite": dict(sweep.BASES["second1d"], H="30.0"),
        "secondode_finite": dict(sweep.BASES["secondode"], H="30.0"),
        "refused_solver": dict(hosm, SOLVER="'Nonsense'"),
        "refused_nx": dict(hosm, NX="3"),
        "refused_tp_kpj": dict(hosm, KPJ="0.05"),
        "refused_initfile": dict(hosm, ITYPE="3", INITFILE="'missing.dat'"),
    }
    for name, settings in extra.items():
        out.append((name, group(settings), {}, None))
    return out


def masked(name, data):
    if name.endswith(".swd"):
        return DATE.sub(b"DATE", data, count=1)
    if name == "KEPLI.LIS" or name == "stdout":
        text = data.decode("latin-1").splitlines()
        return "\n".join("MASKED" if CLOCK_LINES.match(line) else line for line in text).encode("latin-1")
    return data


def run_case(kepli, case, keep):
    name, text, side, input_name = case
    work = tempfile.mkdtemp(prefix="digest_" + name + "_")
    try:
        input_name = input_name or "in.nml"
        with open(os.path.join(work, input_name), "w") as f:
            f.write(text)
        for side_name, lines in side.items():
            with open(os.path.join(work, side_name), "w") as f:
                f.write("\n".join(lines) + "\n")
        proc = subprocess.run([kepli, input_name], cwd=work, capture_output=True, timeout=600)
        parts = ["%s status=%d" % (name, proc.returncode)]
        files = {"stdout": proc.stdout, "stderr": proc.stderr}
        for entry in sorted(os.listdir(work)):
            if entry in (input_name, "my_wisdom.dat") or entry in side:
                continue
            with open(os.path.join(work, entry), "rb") as f:
                files[entry] = f.read()
        for entry, data in files.items():
            parts.append("%s=%s" % (entry, hashlib.sha256(masked(entry, data)).hexdigest()[:16]))
        return " ".join(parts)
    finally:
        if keep:
            dest = os.path.join(keep, name)
            shutil.rmtree(dest, ignore_errors=True)
            shutil.move(work, dest)
        else:
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kepli", default=os.path.join(ROOT, "build", "src", "KEPLI"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep")
    parser.add_argument("--only")
    parser.add_argument("--cases", action="store_true")
    args = parser.parse_args()
    table = cases()
    if args.cases:
        print("\n".join(c[0] for c in table))
        return 0
    if args.only:
        wanted = set(args.only.split(","))
        table = [c for c in table if c[0] in wanted]
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    kepli = os.path.abspath(args.kepli)
    with ThreadPoolExecutor(args.jobs) as pool:
        for line in pool.map(lambda c: run_case(kepli, c, args.keep), table):
            print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
