#!/usr/bin/env python3
"""Robustness sweep of the KEPLI binary.

Runs the program on many generated and mutated input files and under
file-system conditions, each run in a scratch directory of its own under a
timeout, and checks how every run ends:

  - the exit status is 0, 1 or 2: no signal, no timeout, no other status;
  - standard error holds no sanitizer report;
  - status 0 leaves exactly one readable wave-data file whose header step
    count matches its content and which holds no NaN or infinity (a file of
    the older layout, "_old.swd", only has to be there and hold bytes);
  - status 1 or 2 leaves a message in KEPLI.LIS or on standard error.

Usage: sweep.py --kepli BIN --checker SWD_CHECK [--runs N] [--features N] [--seed S]
                [--jobs J] [--work DIR] [--timeout SEC] [--keep]

Prints one line per fault and a summary; exits 1 when a fault was found.
Faulty runs keep their directories under --work for a closer look.
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

# ---------------------------------------------------------------------------
# The input group: key, type, element count, text width.
# ---------------------------------------------------------------------------
KEYS = [
    ("SOLVER", "text", 1, 16), ("ODESOLVER", "text", 1, 10), ("NDIM", "int", 1, 0),
    ("NX", "int", 1, 0), ("NY", "int", 1, 0), ("M", "int", 1, 0), ("FX", "int", 1, 0),
    ("FY", "int", 1, 0), ("SF_NOUT", "int", 1, 0), ("TS_NOUT", "int", 1, 0),
    ("KXMAX", "real", 1, 0), ("KYMAX", "real", 1, 0), ("OUTPUT", "text", 15, 10),
    ("OUTPUT_TIMESERIES", "text", 15, 10), ("TMAX", "real", 1, 0), ("RELT", "real", 1, 0),
    ("ABST", "real", 1, 0), ("G", "real", 1, 0), ("H", "real", 1, 0), ("TA", "real", 1, 0),
    ("NA", "int", 1, 0), ("INIT_SECONDORDER", "logical", 1, 0), ("ENERGY_PUMPING", "logical", 1, 0),
    ("RAND_AMP", "logical", 1, 0), ("ITYPE", "int", 1, 0), ("GAMMAJ", "real", 1, 0),
    ("HS", "real", 1, 0), ("KPJ", "real", 1, 0), ("NJ", "int", 1, 0), ("INITFILE", "text", 1, 200),
    ("AC", "real", 1, 0), ("KCX", "real", 1, 0), ("KCY", "real", 1, 0), ("STOKES_ORDER", "int", 1, 0),
    ("RAND_SEED", "int", 1, 0), ("OUTFILE", "text", 1, 200), ("LSCALE", "real", 1, 0),
    ("TZ", "real", 1, 0), ("TP", "real", 1, 0), ("XDOM", "real", 1, 0), ("YDOM", "real", 1, 0),
    ("FC", "real", 1, 0), ("DT", "real", 1, 0), ("SWD_FMT", "int", 1, 0), ("BREAKING", "int", 1, 0),
    ("BETA_1", "real", 1, 0), ("BETA_2", "real", 1, 0), ("H2_NSTEP", "int", 1, 0),
    ("GAMMA1", "real", 1, 0), ("GAMMA2", "real", 1, 0), ("KP1", "real", 1, 0), ("KP2", "real", 1, 0),
    ("THP1", "real", 1, 0), ("THP2", "real", 1, 0), ("HS1", "real", 1, 0), ("HS2", "real", 1, 0),
    ("N1", "int", 1, 0), ("N2", "int", 1, 0), ("TZ1", "real", 1, 0), ("TZ2", "real", 1, 0),
    ("TP1", "real", 1, 0), ("TP2", "real", 1, 0), ("TMA", "logical", 1, 0), ("INIT_FMT", "int", 1, 0),
    ("S_ETAC", "real", 1, 0), ("S_TLAG", "real", 1, 0), ("S_LOCATIONS", "text", 1, 20),
    ("INFLUX_POS", "real", 1, 0), ("INFLUX_FILE", "text", 1, 200), ("DAMPING_LENGTH", "real", 1, 0),
    ("NLADJUST_LENGTH", "real", 1, 0), ("BATHYMETRY_FILE", "text", 1, 200), ("VARDEPTH", "int", 1, 0),
    ("MB", "int", 1, 0), ("ALPHA_DEPTH", "real", 1, 0), ("UCRATIO", "real", 1, 0),
    ("BR_THRESH_BR4", "real", 1, 0), ("ALPHA_BR5", "real", 1, 0),
    ("TIME_SERIES_LOCATIONS_X", "real", 256, 0), ("TIME_SERIES_LOCATIONS_Y", "real", 256, 0),
    ("TIME_SERIES_LOCATIONS_EXACT", "logical", 1, 0), ("TIME_SERIES_SHIP_SPEED", "real", 2, 0),
]
KEY = {k[0]: k for k in KEYS}

# Keys whose size sets the amount of work; large values are legitimate
# requests for long runs, so they get small values unless the case is one of
# the extreme ones.
WORK_KEYS = {"NX", "NY", "M", "FX", "FY", "SF_NOUT", "TS_NOUT", "H2_NSTEP", "XDOM", "YDOM",
             "KXMAX", "KYMAX", "TMAX", "DT", "KPJ", "TP", "TZ", "KP1", "KP2", "TP1", "TP2",
             "TZ1", "TZ2", "STOKES_ORDER"}

# Valid small runs that the mutations start from.
BASES = {
    "linear1d": dict(SOLVER="'Linear'", M="1", NDIM="1", NX="64", HS="4.0", TP="10.0", TMAX="60.0",
                     SF_NOUT="7", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "linear2d": dict(SOLVER="'Linear'", M="1", NDIM="2", NX="32", NY="16", H="50.0", HS="3.0", TP="9.0",
                     NJ="4", TMAX="30.0", SF_NOUT="4", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "hosm1d": dict(SOLVER="'HOSM'", M="3", NDIM="1", NX="64", HS="3.0", TP="10.0", TMAX="20.0",
                   SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "hosm2d": dict(SOLVER="'HOSM'", M="3", NDIM="2", NX="16", NY="16", H="50.0", HS="3.0", TP="9.0",
                   TMAX="10.0", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "rkf45": dict(SOLVER="'HOSM'", ODESOLVER="'rkf45'", M="3", NDIM="1", NX="32", HS="3.0", TP="10.0",
                  TMAX="20.0", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "rkf45step": dict(SOLVER="'HOSM'", ODESOLVER="'rkf45_step'", M="3", NDIM="1", NX="32", HS="3.0",
                      TP="10.0", TMAX="10.0", DT="0.5", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"},
                      OUTFILE="'run'"),
    "crossing": dict(SOLVER="'Linear'", M="1", NDIM="2", NX="32", NY="32", ITYPE="5", TP1="9.0", TP2="11.0",
                     TMAX="20.0", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "stokes1d": dict(SOLVER="'Stokes'", NDIM="1", NX="32", AC="0.1", KCX="0.1", STOKES_ORDER="5", H="-1.0",
                     TMAX="10.0", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "stokes2d": dict(SOLVER="'Stokes'", NDIM="2", NX="16", NY="8", AC="0.5", KCX="0.1", KCY="0.05",
                     STOKES_ORDER="3", H="30.0", TMAX="10.0", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"},
                     OUTFILE="'run'"),
    "hosmstokes": dict(SOLVER="'HOSM'", M="3", ITYPE="4", STOKES_ORDER="3", NDIM="1", NX="32", AC="0.5", KCX="0.1",
                       TMAX="10.0", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "second1d": dict(SOLVER="'SecondOrder'", M="2", NDIM="1", NX="64", HS="3.0", TP="10.0", TMAX="20.0",
                     SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "second2d": dict(SOLVER="'SecondOrder'", M="2", NDIM="2", NX="16", NY="16", H="40.0", HS="3.0", TP="9.0",
                     TMAX="10.0", SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "secondode": dict(SOLVER="'SecondOrderODE'", M="2", NDIM="1", NX="32", HS="3.0", TP="10.0", TMAX="10.0",
                      SF_NOUT="3", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"),
    "swdold": dict(SOLVER="'Linear'", M="1", NDIM="2", NX="16", NY="16", HS="3.0", TP="9.0", TMAX="10.0",
                   SF_NOUT="3", **{"OUTPUT(1)": "'swd_old'"}, OUTFILE="'run'"),
    "series": dict(SOLVER="'Linear'", M="1", NDIM="1", NX="64", KPJ="0.05", TMAX="30.0", SF_NOUT="4",
                   TS_NOUT="7", **{"OUTPUT(1)": "'swd'", "OUTPUT_TIMESERIES(1)": "'eta'",
                                   "OUTPUT_TIMESERIES(2)": "'psi'", "OUTPUT_TIMESERIES(3)": "'stat'",
                                   "OUTPUT_TIMESERIES(4)": "'invariants'"},
                   TIME_SERIES_LOCATIONS_X="10.0, 250.5", OUTFILE="'run'"),
}

INT_EXTREMES = ["0", "-1", "1", "2", "3", "4", "5", "6", "7", "8", "10", "11", "20", "31", "-7",
                "2147483647", "-2147483648", "2147483648", "-2147483649", "99999999999999999999",
                "+5", "007", "-0", "1e3", "1.5", "T", "'abc'", "0x10", "1_000", "--1", "5-", ""]
REAL_EXTREMES = ["0", "0.0", "-0.0", "1", "-1", "1e-300", "-1e-300", "1e300", "-1e300",
                 "1.7976931348623157e308", "1e309", "-1e309", "4.9e-324", "2.2250738585072014e-308",
                 "NaN", "nan", "Inf", "-Infinity", "+inf", "1.0d0", "1.5D2", "1.5q2", ".5", "5.", "1e",
                 "e5", "--1", "1.0.0", "T", "'x'", "1e+", ".", "-", "+", "0x1p3", "1e-400", "-666",
                 "-666.0", "2147483648", ""]
LOGICAL_EXTREMES = ["T", "F", ".true.", ".FALSE.", "t", "f", ".T.", ".f", ".tru", "'T'", "1", "0", "X",
                    ".", "..T", "Tabc", ""]
TEXT_EXTREMES = ["''", "'Linear'", "'HOSM'", "'Stokes'", "'HOSMexlin'", "'SecondOrder'", "'ode113'",
                 "'rkf45'", "'rkf45_step'", "'swd'", "'swd_old'", "'eta'", "'psi'", "'stat'",
                 "'invariants'", "'linear'", "'a''b'", '"dq"', "'" + "x" * 300 + "'", "'unterminated",
                 "bare", "'tab\there'", "'nul\x00here'", "'\xe9\xff\xfe'", "1", "T", "'  lead'",
                 "'" + "y" * 2100 + "'", "'.swd'", "'x.h5'", "'run.swd'", "'/nonexistent/dir/run'"]
SUBSCRIPTS = ["0", "-1", "1", "2", "15", "16", "255", "256", "257", "2147483647", "2147483648",
              "99999999999", "1:3", "3:1", "1:300", "1:10:0", "1:10:-1", "10:1:-1", "1:", ":", ":5", "",
              "a", "1,2", "1)(2", " 3 "]
REPEATS = ["3*", "0*", "-1*", "2147483648*", "300*", "100000000*", "15*", "256*", "2*", "*"]


def plausible(rng, kind, name):
    """A value of the key's own type, mostly in a sensible range."""
    if kind == "int":
        if name in ("M", "STOKES_ORDER", "FX", "FY"):
            return str(rng.choice([-1, 0, 1, 2, 3, 4, 5, 6]))
        if name in WORK_KEYS:
            return str(rng.choice([1, 2, 3, 4, 5, 8, 16, 17, 31, 32, 33, 64, 0, -1, -5]))
        return str(rng.randint(-10, 40))
    if kind == "real":
        if name in WORK_KEYS:
            return repr(rng.choice([rng.uniform(-50, 50), rng.uniform(0.01, 40), 0.0, -1.0,
                                    rng.uniform(1e-6, 1e-3), 10.0 ** rng.randint(-8, 3)]))
        return repr(rng.choice([rng.uniform(-1000, 1000), rng.uniform(-1, 1), 10.0 ** rng.randint(-20, 20),
                                -(10.0 ** rng.randint(-20, 20))]))
    if kind == "logical":
        return rng.choice(["T", "F"])
    return rng.choice(TEXT_EXTREMES[:16])


def random_value(rng, kind, name):
    r = rng.random()
    if r < 0.45:
        return plausible(rng, kind, name)
    if r < 0.85:
        table = {"int": INT_EXTREMES, "real": REAL_EXTREMES, "logical": LOGICAL_EXTREMES,
                 "text": TEXT_EXTREMES}[kind]
        return rng.choice(table)
    # a value of some other type
    return rng.choice(rng.choice([INT_EXTREMES, REAL_EXTREMES, LOGICAL_EXTREMES, TEXT_EXTREMES]))


def random_assignment(rng):
    name, kind, count, _ = rng.choice(KEYS)
    shown = rng.choice([name, name.lower(), name.capitalize()])
    r = rng.random()
    if count > 1 or r < 0.08:
        if rng.random() < 0.5:
            shown += "(" + rng.choice(SUBSCRIPTS) + ")"
        n = rng.choice([1, 1, 2, 3, count, count + 1]) if count > 1 else 1
        values = []
        for _ in range(max(1, min(n, 300))):
            v = random_value(rng, kind, name)
            if rng.random() < 0.1:
                v = rng.choice(REPEATS) + v
            values.append(v)
        return name, shown, ", ".join(values)
    v = random_value(rng, kind, name)
    if rng.random() < 0.05:
        v = rng.choice(REPEATS) + v
    return name, shown, v


def group_text(assignments, rng, crlf=False):
    lines = ["! generated input", "&HOSM"] if rng.random() < 0.5 else ["&HOSM"]
    for shown, value in assignments:
        lines.append("  %s = %s" % (shown, value))
    lines.append("/")
    sep = "\r\n" if crlf else "\n"
    return sep.join(lines).encode("latin-1", "replace") + sep.encode()


def mutate_bytes(rng, data):
    """File-level damage: truncation, garbage, long lines, odd bytes."""
    kind = rng.choice(["truncate", "garbage", "insert", "longline", "nonutf8", "noslash", "bom",
                       "nul", "flip", "empty", "only_header", "twice", "crlf_only_cr", "tabs"])
    if kind == "truncate":
        return kind, data[:rng.randint(0, len(data))]
    if kind == "garbage":
        return kind, bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 4000)))
    if kind == "insert":
        p = rng.randint(0, len(data))
        return kind, data[:p] + bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 50))) + data[p:]
    if kind == "longline":
        p = data.find(b"\n", data.find(b"&")) + 1
        n = rng.choice([2001, 5000, 100000, 2000000])
        filler = rng.choice([b" ", b"x", b"1,", b"!"])
        return kind, data[:p] + b"  NX = 64" + filler * (n // len(filler)) + b"\n" + data[p:]
    if kind == "nonutf8":
        p = rng.randint(0, len(data))
        return kind, data[:p] + rng.choice([b"\xff\xfe", b"\xc3", b"\xe9t\xe9", b"\x80\x81"]) + data[p:]
    if kind == "noslash":
        return kind, data.replace(b"/", b"")
    if kind == "bom":
        return kind, b"\xef\xbb\xbf" + data
    if kind == "nul":
        p = rng.randint(0, len(data))
        return kind, data[:p] + b"\x00" + data[p:]
    if kind == "flip":
        b = bytearray(data)
        for _ in range(rng.randint(1, 5)):
            if b:
                i = rng.randrange(len(b))
                b[i] ^= 1 << rng.randrange(8)
        return kind, bytes(b)
    if kind == "empty":
        return kind, b""
    if kind == "only_header":
        return kind, b"&HOSM\n"
    if kind == "twice":
        return kind, data + data.replace(b"'run'", b"'other'")
    if kind == "crlf_only_cr":
        return kind, data.replace(b"\n", b"\r")
    return kind, data.replace(b" = ", b"\t=\t")


def make_case(rng, index):
    base_name = rng.choice(list(BASES))
    settings = dict(BASES[base_name])
    assignments = [(k, v) for k, v in settings.items()]
    changed = []
    for _ in range(rng.choice([0, 1, 1, 2, 2, 3, 4, 6])):
        name, shown, value = random_assignment(rng)
        if name in ("OUTFILE", "INITFILE", "INFLUX_FILE", "BATHYMETRY_FILE", "S_LOCATIONS"):
            # stay inside the scratch directory
            if "/" in value and "nonexistent" not in value:
                value = value.replace("/", "_")
        assignments.append((shown, value))
        changed.append("%s=%s" % (shown, value[:60]))
    data = group_text(assignments, rng, crlf=rng.random() < 0.1)
    damage = None
    if rng.random() < 0.25:
        damage, data = mutate_bytes(rng, data)
    label = "%05d %s %s%s" % (index, base_name, " ".join(changed), (" [" + damage + "]") if damage else "")
    return label, data


TOKENS = ["=", "=", ",", ",", " ", " ", "(", ")", ":", "*", "/", "&", "&HOSM", "&hosm", "!", "\n", "\n",
          "&END", "$", "'", '"', "''", "1", "-1", "2.5", "1e5", "T", ".F.", "%", ";", "\t", "\r\n", "=" * 3]


def token_case(rng, index):
    """Random token soup inside a group: the reader's syntax paths."""
    base_name = rng.choice(list(BASES))
    parts = ["&HOSM\n"]
    for shown, value in BASES[base_name].items():
        parts.append(" %s = %s\n" % (shown, value))
    for _ in range(rng.randint(1, 30)):
        r = rng.random()
        if r < 0.3:
            parts.append(rng.choice(KEYS)[0])
        elif r < 0.5:
            parts.append(rng.choice(INT_EXTREMES + REAL_EXTREMES + TEXT_EXTREMES))
        else:
            parts.append(rng.choice(TOKENS))
    if rng.random() < 0.8:
        parts.append("\n/\n")
    data = "".join(parts).encode("latin-1", "replace")
    return "%05d tokens %s %r" % (index, base_name, data[-120:]), data


# Side files that inputs name: a frequency-direction spectrum (ITYPE 3), a
# structure list (event monitor), each valid at first and then damaged.
SIDE_BASES = {
    "spectrum": (dict(SOLVER="'Linear'", M="1", NDIM="1", NX="64", ITYPE="3", INITFILE="'spec.dat'",
                      TMAX="30.0", SF_NOUT="4", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"), "spec.dat"),
    "spectrum2d": (dict(SOLVER="'Linear'", M="1", NDIM="2", NX="16", NY="16", ITYPE="3", INITFILE="'spec.dat'",
                        TMAX="30.0", SF_NOUT="4", **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"), "spec.dat"),
    "structures": (dict(SOLVER="'Linear'", M="1", NDIM="2", NX="32", NY="32", HS="3.0", TP="9.0", S_ETAC="0.01",
                        S_TLAG="10.0", S_LOCATIONS="'s.dat'", TMAX="60.0", SF_NOUT="7",
                        **{"OUTPUT(1)": "'swd'"}, OUTFILE="'run'"), "s.dat"),
}


def spectrum_lines(rng):
    import math
    nf, nd = rng.choice([(30, 12), (5, 3), (2, 2), (1, 1), (40, 36)])
    f = [0.02 + 0.05 * i for i in range(nf)]
    d = [i * 360.0 / nd for i in range(nd)]
    lines = ["n_freq", str(nf), "n_dir", str(nd), "freqs", " ".join("%.4f" % x for x in f), "dirs",
             " ".join("%.1f" % x for x in d), "spectrum"]
    for x in f:
        v = 5 * x ** -5 * math.exp(-1.25 * (0.1 / x) ** 4)
        lines.append(" ".join("%.5e" % (v * max(0.0, math.cos(math.radians(t))) ** 2) for t in d))
    return lines


def structure_lines(rng):
    return ["%r %r %r" % (rng.uniform(2, 60), rng.uniform(2, 60), rng.uniform(0.1, 3))
            for _ in range(rng.randint(1, 5))]


def damage_lines(rng, lines):
    lines = list(lines)
    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(["value", "value", "value", "drop", "dup", "blank", "swap", "truncate", "huge"])
        if not lines:
            break
        i = rng.randrange(len(lines))
        if kind == "value":
            words = lines[i].split() or [""]
            words[rng.randrange(len(words))] = rng.choice(INT_EXTREMES + REAL_EXTREMES + ["n_freq", "dirs"])
            lines[i] = " ".join(words)
        elif kind == "drop":
            del lines[i]
        elif kind == "dup":
            lines.insert(i, lines[i])
        elif kind == "blank":
            lines.insert(i, "")
        elif kind == "swap":
            j = rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        elif kind == "truncate":
            lines = lines[:i]
        else:
            lines.insert(i, " ".join(["1.0"] * rng.choice([3, 1000, 100000])))
    return lines


def side_file_case(rng, index):
    name = rng.choice(list(SIDE_BASES))
    settings, side = SIDE_BASES[name]
    lines = spectrum_lines(rng) if side == "spec.dat" else structure_lines(rng)
    damage = "valid"
    if rng.random() < 0.85:
        lines = damage_lines(rng, lines)
        damage = "damaged"
    data = ("\n".join(lines) + "\n").encode()
    if rng.random() < 0.05:
        data = bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 500)))
        damage = "garbage"
    assignments = list(settings.items())
    if rng.random() < 0.3:
        _, shown, value = random_assignment(rng)
        assignments.append((shown, value))
    group = ("&HOSM\n" + "".join(" %s = %s\n" % a for a in assignments) + "/\n").encode("latin-1", "replace")
    return "%05d side %s %s %r" % (index, name, damage, data[:100]), {"input.nml": group, side: data}


# ---------------------------------------------------------------------------
# Features with side files or solver combinations: the influx wavemaker
# (ITYPE 6 with its elevation series), variable depth (VARDEPTH 1 and 2
# with a bathymetry), breaking models 4 and 5 with each integrator, the
# second-order solvers, stored-field initial files (ITYPE 2, every
# INIT_FMT) and backward runs (negative TMAX) with every solver. Each case
# starts from a valid set-up, then damages the side file and/or sets the
# feature's keys to extreme values.
# ---------------------------------------------------------------------------

# A 1-D grid of 64 points with dx = pi / KXMAX = 2*pi m (lx about 402 m).
FEATURE_GRID = dict(NDIM="1", NX="64", KXMAX="0.5")
FEATURE_LX = 64 * math.pi / 0.5
SOLVER_CHOICES = [("'HOSM'", "'ode113'"), ("'HOSM'", "'rkf45'"), ("'HOSM'", "'rkf45_step'")]


def influx_lines(rng):
    """An elevation series of a few waves, mostly valid, sometimes plainly bad."""
    dt = rng.choice([0.1, 0.2, 0.25, 0.5, 1.0])
    period = rng.choice([5.0, 6.0, 8.0, 10.0])
    t_end = rng.choice([60.0, 100.0, 150.0])
    amp = rng.choice([0.1, 0.3, 1.0])
    n = int(round(t_end / dt)) + 1
    kind = rng.choice(["regular", "regular", "group", "constant", "huge", "short", "decreasing",
                       "uneven", "late_start", "early_end", "nan", "comments", "one", "none", "tiny",
                       "jitter", "equal_times", "zero_dt", "long_period"])
    lines = ["# t (s)  eta (m)"]
    ts = [i * dt for i in range(n)]
    eta = [amp * math.sin(2 * math.pi * t / period) for t in ts]
    if kind == "group":
        eta = [amp * (math.sin(2 * math.pi * t / period) + math.sin(2 * math.pi * t / (1.15 * period)))
               for t in ts]
    elif kind == "constant":
        eta = [amp] * n
    elif kind == "huge":
        eta = [rng.choice([1e30, 1e150, 1e300, 1.7e308]) * e for e in eta]
    elif kind == "short":
        ts, eta = ts[:rng.choice([2, 3, 5, 10])], eta[:rng.choice([2, 3, 5, 10])]
        m = min(len(ts), len(eta))
        ts, eta = ts[:m], eta[:m]
    elif kind == "decreasing":
        i = rng.randrange(1, n)
        ts[i] = ts[i - 1] - rng.choice([0.0, dt, 1e-12])
    elif kind == "uneven":
        i = rng.randrange(1, n - 1)
        ts[i] += rng.choice([0.3, 0.49, 1e-4]) * dt
    elif kind == "late_start":
        ts = [t + rng.choice([1e-9, dt, 5.0]) for t in ts]
    elif kind == "early_end":
        ts, eta = ts[:n // 4], eta[:n // 4]
    elif kind == "nan":
        eta[rng.randrange(n)] = rng.choice([float("nan"), float("inf"), -float("inf")])
    elif kind == "comments":
        lines += ["! another comment", "   ", "#"]
    elif kind == "one":
        ts, eta = ts[:1], eta[:1]
    elif kind == "none":
        ts, eta = [], []
    elif kind == "tiny":
        eta = [1e-300 * e for e in eta]
    elif kind == "jitter":
        ts = [t + rng.uniform(-1e-6, 1e-6) if i else t for i, t in enumerate(ts)]
    elif kind == "equal_times":
        ts = [0.0] * n
    elif kind == "zero_dt":
        ts = [0.0, 1e-300] + ts[2:]
    elif kind == "long_period":
        eta = [amp * math.sin(2 * math.pi * t / (50 * t_end)) for t in ts]
    for t, e in zip(ts, eta):
        tail = rng.choice(["", "", "", " ! note", " # note", " extra words"])
        lines.append("%r %r%s" % (t, e, tail))
    return kind, lines


def bathymetry_lines(rng, lx):
    """A bed profile over 0..beyond the extended grid's last point."""
    h1 = rng.choice([10.0, 20.0, 50.0])
    kind = rng.choice(["flat", "slope", "slope", "step", "steep_step", "zero", "negative", "huge", "tiny",
                       "short", "late_start", "equal_x", "decreasing_x", "nan", "one", "none", "spike",
                       "many", "comments_both", "deep_shallow"])
    pts = [(0.0, h1), (0.3 * lx, h1), (0.6 * lx, 0.4 * h1), (1.2 * lx, h1)]
    if kind == "flat":
        pts = [(0.0, h1), (1.2 * lx, h1)]
    elif kind == "step":
        pts = [(0.0, h1), (0.5 * lx, h1), (0.5 * lx + 1.0, 0.3 * h1), (1.2 * lx, 0.3 * h1)]
    elif kind == "steep_step":
        pts = [(0.0, h1), (0.5 * lx, h1), (0.5 * lx + 1e-9, rng.choice([0.01, 1e-6, 0.5])), (1.2 * lx, h1)]
    elif kind == "zero":
        pts[2] = (pts[2][0], 0.0)
    elif kind == "negative":
        pts[2] = (pts[2][0], rng.choice([-1.0, -1e-12, -1e300]))
    elif kind == "huge":
        pts[2] = (pts[2][0], rng.choice([1e6, 1e30, 1e300, 1.7e308]))
    elif kind == "tiny":
        pts = [(x, d * rng.choice([1e-3, 1e-8, 1e-300])) for x, d in pts]
    elif kind == "short":
        pts = [(x * 0.5, d) for x, d in pts]
    elif kind == "late_start":
        pts[0] = (rng.choice([1e-9, 1.0, 100.0]), pts[0][1])
    elif kind == "equal_x":
        pts.insert(2, pts[1])
    elif kind == "decreasing_x":
        pts[1], pts[2] = pts[2], pts[1]
    elif kind == "nan":
        i = rng.randrange(len(pts))
        pts[i] = (pts[i][0], rng.choice([float("nan"), float("inf")]))
    elif kind == "one":
        pts = [(0.0, h1)]
    elif kind == "none":
        pts = []
    elif kind == "spike":
        pts = [(0.0, h1), (0.5 * lx, h1), (0.5 * lx + 3.0, 0.05), (0.5 * lx + 6.0, h1), (1.2 * lx, h1)]
    elif kind == "many":
        pts = [(i * 1.2 * lx / 5000, h1 * (1 + 0.5 * math.sin(i / 37.0))) for i in range(5001)]
    elif kind == "deep_shallow":
        pts = [(0.0, 1e4), (0.5 * lx, 1e4), (0.9 * lx, 0.2), (1.2 * lx, 1e4)]
    lines = ["# x (m)  depth (m)"]
    if kind == "comments_both":
        lines.append("# first ! second")
    for x, d in pts:
        lines.append(rng.choice(["%r %r", "%r, %r", "  %r   %r  ! c"]) % (x, d))
    return kind, lines


def stored_field_lines(rng, fmt, nx, ny, dx, dy, dkx, dky):
    """A stored-field file of layout fmt on the grid (nx, ny)."""
    nxh = nx // 2 + 1
    lines = ["! stored fields", "  ! second comment"]
    k0 = 2 * dkx
    if fmt in (10, 11):
        for j in range(ny):
            for i in range(nx):
                x, y = i * dx, j * dy
                eta = 0.5 * math.cos(k0 * x)
                psi = 0.5 * math.sqrt(9.81 / k0) * math.sin(k0 * x)
                lines.append(("%r %r %r %r" % (x, y, eta, psi)) if fmt == 10 else ("%r %r %r" % (x, y, eta)))
    elif fmt in (0, 1):
        for j in range(ny):
            ky = j * dky if j <= ny // 2 else (j - ny) * dky
            for i in range(nxh):
                kx = i * dkx
                re = 0.25 if (i == 2 and j == 0) else 0.0
                lines.append(("%r %r %r 0.0 0.0 %r" % (kx, ky, re, -0.25 * re)) if fmt == 0
                             else ("%r %r %r 0.0" % (kx, ky, re)))
    elif fmt == 20:
        for j in range(ny):
            ky = j * dky if j <= ny // 2 else (j - ny) * dky
            for i in range(nx):
                kx = i * dkx if i <= nx // 2 else (i - nx) * dkx
                s = 0.01 if (abs(kx) in (2 * dkx, 3 * dkx) and j == 0) else 0.0
                lines.append("%r %r %r" % (kx, ky, s))
    elif fmt == 31:
        n = rng.choice([0, 1, 3])
        lines.append(str(n))
        lines.append(repr(rng.choice([0.0, 5.0, -3.0])))
        lines.append(" ".join(repr(i * dx) for i in range(nx)))
        if ny > 1:
            lines.append(" ".join(repr(j * dy) for j in range(ny)))
        ks = [(m + 1) * dkx for m in range(n)]
        lines.append(" ".join("0.3" for _ in ks))
        lines.append(" ".join("0.1" for _ in ks))
        lines.append(" ".join(repr(math.sqrt(9.81 * k)) for k in ks))
        lines.append(" ".join(repr(k) for k in ks))
        if ny > 1:
            lines.append(" ".join("0.0" for _ in ks))
    return lines


def feature_value(rng, name):
    """An extreme or plausible value for one of the feature keys."""
    specific = {
        "INFLUX_POS": ["0", "-1", "1e-9", "3.0", "6.0", "50.0", "100.0", "201.0", "300.0", "395.0",
                       "402.0", "500.0", "1e300", "-1e300"],
        "DAMPING_LENGTH": ["0", "-1", "1e-9", "3.0", "6.3", "12.6", "100.0", "200.0", "400.0", "1e300"],
        "NLADJUST_LENGTH": ["0", "-1", "1e-9", "3.0", "6.3", "12.6", "100.0", "200.0", "400.0", "1e300"],
        "MB": ["0", "1", "2", "3", "5", "10", "-1", "-100", "100", "2147483647", "-2147483648"],
        "ALPHA_DEPTH": ["0", "1", "0.5", "0.01", "0.99", "-1", "2", "1e-300", "1e300"],
        "UCRATIO": ["0", "0.75", "1", "-1", "1e-300", "1e300", "10", "0.01"],
        "BR_THRESH_BR4": ["0", "0.2", "1", "-1", "1e-300", "1e300", "100"],
        "ALPHA_BR5": ["0", "0.02", "1", "-1", "1e-300", "1e300", "100", "-100"],
        "INIT_FMT": ["0", "1", "10", "11", "20", "31", "2", "-1", "30", "2147483647"],
        "H": ["-1.0", "0", "1.0", "10.0", "1e-6", "1e6", "1e300"],
        "TMAX": ["-20.0", "-1e-9", "-200.0", "20.0", "0", "1e-9", "60.0", "100.0"],
        "DT": ["0.5", "0.1", "1e-3", "-0.5", "1e300", "0"],
        "HS": ["3.0", "10.0", "30.0", "0", "1e-9", "1e3"],
        "M": ["1", "2", "3", "5", "8"],
    }
    if name in specific and rng.random() < 0.85:
        return rng.choice(specific[name])
    kind = KEY[name][1]
    return rng.choice({"int": INT_EXTREMES, "real": REAL_EXTREMES, "logical": LOGICAL_EXTREMES,
                       "text": TEXT_EXTREMES}[kind])


def hosm_solver(rng, settings):
    solver, ode = rng.choice(SOLVER_CHOICES)
    settings["SOLVER"], settings["ODESOLVER"] = solver, ode
    if ode == "'rkf45_step'":
        settings["DT"] = rng.choice(["0.5", "0.25", "1.0"])


def feature_case(rng, index):
    """One case of a feature scenario: (label, files)."""
    scenario = rng.choice(["influx", "influx", "vardepth", "vardepth", "influx_vardepth", "breaking",
                           "breaking", "second", "second", "fromfile", "fromfile", "fromfile", "backward",
                           "backward"])
    out = {"OUTPUT(1)": "'swd'", "OUTFILE": "'run'"}
    files = {}
    tweak_keys = []
    damage = ""
    if scenario in ("influx", "influx_vardepth"):
        settings = dict(SOLVER="'HOSM'", M=rng.choice(["1", "2", "3"]), **FEATURE_GRID, H=rng.choice(["10.0", "-1.0", "30.0"]),
                        ITYPE="6", INFLUX_FILE="'influx.dat'", TMAX=rng.choice(["20.0", "40.0"]), SF_NOUT="3", **out)
        hosm_solver(rng, settings)
        kind, lines = influx_lines(rng)
        damage = "influx:" + kind
        files["influx.dat"] = ("\n".join(lines) + "\n").encode()
        tweak_keys = ["INFLUX_POS", "DAMPING_LENGTH", "NLADJUST_LENGTH", "TMAX", "M", "H"]
        if rng.random() < 0.3:
            settings["BREAKING"] = rng.choice(["4", "5"])
            tweak_keys += ["UCRATIO", "BR_THRESH_BR4", "ALPHA_BR5"]
        if scenario == "influx_vardepth":
            settings["VARDEPTH"] = rng.choice(["1", "2"])
            settings["BATHYMETRY_FILE"] = "'bathy.dat'"
            bkind, blines = bathymetry_lines(rng, FEATURE_LX)
            if rng.random() < 0.6:
                bkind, blines = "slope", ["0 10", "150 10", "300 4", "500 10"]
            damage += " bathy:" + bkind
            files["bathy.dat"] = ("\n".join(blines) + "\n").encode()
            tweak_keys += ["MB", "ALPHA_DEPTH"]
    elif scenario == "vardepth":
        settings = dict(SOLVER="'HOSM'", M=rng.choice(["1", "2", "3", "4"]), **FEATURE_GRID, H="20.0",
                        KPJ="0.05", HS=rng.choice(["1.0", "3.0"]), TMAX=rng.choice(["20.0", "-20.0"]), SF_NOUT="3",
                        VARDEPTH=rng.choice(["1", "2"]), BATHYMETRY_FILE="'bathy.dat'", **out)
        hosm_solver(rng, settings)
        if rng.random() < 0.3:
            settings["INIT_SECONDORDER"] = "T"
        if rng.random() < 0.2:
            settings["BREAKING"] = rng.choice(["4", "5"])
        kind, lines = bathymetry_lines(rng, FEATURE_LX)
        damage = "bathy:" + kind
        files["bathy.dat"] = ("\n".join(lines) + "\n").encode()
        tweak_keys = ["MB", "ALPHA_DEPTH", "H", "M", "TMAX"]
    elif scenario == "breaking":
        settings = dict(SOLVER="'HOSM'", M=rng.choice(["2", "3", "5"]), **FEATURE_GRID, H=rng.choice(["-1.0", "30.0"]),
                        KPJ="0.05", HS=rng.choice(["3.0", "10.0", "25.0"]), TMAX=rng.choice(["20.0", "-20.0"]),
                        SF_NOUT="3", BREAKING=rng.choice(["4", "5"]), **out)
        hosm_solver(rng, settings)
        if rng.random() < 0.2:
            settings.update(ITYPE="4", AC="3.0", KCX="0.1", STOKES_ORDER="3")
        tweak_keys = ["UCRATIO", "BR_THRESH_BR4", "ALPHA_BR5", "UCRATIO", "HS", "DT", "TMAX"]
    elif scenario == "second":
        solver = rng.choice(["'SecondOrder'", "'SecondOrderODE'", "'HOSM'"])
        two = rng.random() < 0.3
        settings = dict(SOLVER=solver, M=rng.choice(["2", "3"]) if solver == "'HOSM'" else "2",
                        **(dict(NDIM="2", NX="16", NY="16", KXMAX="0.5", KYMAX="0.5") if two else FEATURE_GRID),
                        H=rng.choice(["-1.0", "20.0", "5.0"]), KPJ="0.05", HS=rng.choice(["1.0", "3.0", "20.0"]),
                        TMAX=rng.choice(["10.0", "-10.0"]), SF_NOUT="3", **out)
        if solver == "'HOSM'":
            settings["INIT_SECONDORDER"] = "T"
            hosm_solver(rng, settings)
        elif solver == "'SecondOrderODE'" and rng.random() < 0.5:
            settings["ODESOLVER"], settings["DT"] = rng.choice(SOLVER_CHOICES)[1], "0.5"
        if rng.random() < 0.3:
            settings.update(ITYPE=rng.choice(["2", "3", "4", "5"]))
            if settings["ITYPE"] == "4":
                settings.update(AC="0.5", KCX="0.125", STOKES_ORDER="3")
        tweak_keys = ["H", "HS", "TMAX", "M", "INIT_SECONDORDER", "ODESOLVER", "H2_NSTEP", "NJ"]
    elif scenario == "fromfile":
        fmt = rng.choice([0, 1, 10, 11, 20, 31])
        two = rng.random() < 0.3
        nx, ny = (16, 8) if two else (16, 1)
        kx_max, ky_max = 1.0, 1.0
        dkx, dky = 2 * kx_max / nx, (2 * ky_max / ny if two else 1.0)
        dx, dy = math.pi / kx_max, (math.pi / ky_max if two else 1.0)
        grid = dict(NDIM="2", NX=str(nx), NY=str(ny), KXMAX="1.0", KYMAX="1.0") if two else \
            dict(NDIM="1", NX=str(nx), KXMAX="1.0")
        solver = rng.choice(["'Linear'", "'HOSM'", "'SecondOrder'", "'SecondOrderODE'", "'HOSM'"])
        settings = dict(SOLVER=solver, M="3" if solver == "'HOSM'" else ("2" if "Second" in solver else "1"),
                        **grid, H=rng.choice(["-1.0", "20.0"]), ITYPE="2", INITFILE="'init.dat'",
                        INIT_FMT=str(fmt), TMAX=rng.choice(["10.0", "-10.0"]), SF_NOUT="3", **out)
        if solver == "'HOSM'":
            hosm_solver(rng, settings)
            if rng.random() < 0.3:
                settings["INIT_SECONDORDER"] = "T"
        lines = stored_field_lines(rng, fmt, nx, ny, dx, dy, dkx, dky)
        damage = "init%d:valid" % fmt
        if rng.random() < 0.7:
            lines = lines[:2] + damage_lines(rng, lines[2:])
            damage = "init%d:damaged" % fmt
        if rng.random() < 0.1:
            settings["INIT_FMT"] = str(rng.choice([0, 1, 10, 11, 20, 31]))
            damage += " as fmt " + settings["INIT_FMT"]
        files["init.dat"] = ("\n".join(lines) + "\n").encode()
        tweak_keys = ["INIT_FMT", "RAND_AMP", "TMAX"]
    else:  # backward runs with every solver
        solver = rng.choice(["'Linear'", "'SecondOrder'", "'SecondOrderODE'", "'HOSM'", "'HOSM'", "'Stokes'",
                             "'HOSMexlin'"])
        settings = dict(SOLVER=solver, M="3" if "HOSM" in solver else ("2" if "Second" in solver else "1"),
                        **FEATURE_GRID, H=rng.choice(["-1.0", "20.0"]), KPJ="0.05", HS="3.0",
                        TMAX=rng.choice(["-20.0", "-1e-9", "-0.5", "-100.0"]), SF_NOUT=rng.choice(["3", "1", "2"]),
                        **out)
        if solver in ("'HOSM'", "'SecondOrderODE'"):
            hosm_solver(rng, settings)
            settings["SOLVER"] = solver
        if solver == "'Stokes'":
            settings.update(AC="0.5", KCX="0.125", STOKES_ORDER=rng.choice(["1", "3", "5"]))
        if rng.random() < 0.3 and "HOSM" in solver:
            settings["BREAKING"] = rng.choice(["4", "5"])
        tweak_keys = ["TMAX", "DT", "SF_NOUT", "ODESOLVER", "RELT", "ABST"]
    assignments = list(settings.items())
    changed = []
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
        name = rng.choice(tweak_keys)
        v = feature_value(rng, name)
        assignments.append((name, v))
        changed.append("%s=%s" % (name, v[:40]))
    group = ("&HOSM\n" + "".join(" %s = %s\n" % a for a in assignments) + "/\n").encode("latin-1", "replace")
    files["input.nml"] = group
    return "%05d feature %s %s %s" % (index, scenario, damage, " ".join(changed)), files


def feature_bases():
    """Valid feature runs for the one-key-at-a-time sweep: settings and side files."""
    influx = ["%r %r" % (i * 0.2, 0.3 * math.sin(2 * math.pi * i * 0.2 / 6.0)) for i in range(501)]
    bed = ["0 20", "150 20", "300 6", "500 20"]
    fields = stored_field_lines(random.Random(0), 10, 16, 1, math.pi, 1.0, 0.125, 1.0)
    hosm = dict(SOLVER="'HOSM'", M="3", **FEATURE_GRID, SF_NOUT="3", OUTFILE="'run'", **{"OUTPUT(1)": "'swd'"})
    return {
        "influx": (dict(hosm, H="10.0", ITYPE="6", INFLUX_FILE="'influx.dat'", TMAX="40.0"),
                   {"influx.dat": influx}),
        "vardepth1": (dict(hosm, KPJ="0.05", HS="1.0", TMAX="20.0", VARDEPTH="1", BATHYMETRY_FILE="'bathy.dat'"),
                      {"bathy.dat": bed}),
        "vardepth2": (dict(hosm, KPJ="0.05", HS="1.0", TMAX="20.0", VARDEPTH="2", BATHYMETRY_FILE="'bathy.dat'"),
                      {"bathy.dat": bed}),
        "breaking4": (dict(hosm, KPJ="0.05", HS="8.0", TMAX="20.0", BREAKING="4"), {}),
        "breaking5": (dict(hosm, KPJ="0.05", HS="8.0", TMAX="-20.0", BREAKING="5"), {}),
        "fromfile10": (dict(SOLVER="'SecondOrderODE'", M="2", NDIM="1", NX="16", KXMAX="1.0", ITYPE="2",
                            INITFILE="'init.dat'", INIT_FMT="10", TMAX="10.0", SF_NOUT="3", OUTFILE="'run'",
                            **{"OUTPUT(1)": "'swd'"}), {"init.dat": fields}),
    }


def systematic_cases(bases, keys=None):
    """Every key (or the named ones) with every extreme value of every type, one at a time."""
    values = sorted(set(INT_EXTREMES + REAL_EXTREMES + LOGICAL_EXTREMES + TEXT_EXTREMES))
    features = feature_bases()
    for base_name in bases:
        settings, side = features[base_name] if base_name in features else (BASES[base_name], {})
        side_files = {n: ("\n".join(lines) + "\n").encode() for n, lines in side.items()}
        for name, kind, count, _ in KEYS:
            if keys and name not in keys:
                continue
            for v in values:
                if name in ("OUTFILE", "INITFILE", "INFLUX_FILE", "BATHYMETRY_FILE", "S_LOCATIONS") and "/" in v:
                    continue
                shown = name + ("(%d)" % count if count > 1 else "")
                assignments = list(settings.items()) + [(shown, v)]
                lines = ["&HOSM"] + ["  %s = %s" % a for a in assignments] + ["/"]
                data = ("\n".join(lines) + "\n").encode("latin-1", "replace")
                yield "sys %s %s=%s" % (base_name, shown, v[:60]), dict(side_files, **{"input.nml": data})


# ---------------------------------------------------------------------------
# Running one case and judging how it ended.
# ---------------------------------------------------------------------------
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
                   "UndefinedBehaviorSanitizer", "AddressSanitizer:")


ASAN_OUT_OF_MEMORY = ("AddressSanitizer: allocator is out of memory", "AddressSanitizer: out of memory",
                      "AddressSanitizer: requested allocation size")


class Runner:
    def __init__(self, args):
        self.kepli = os.path.abspath(args.kepli)
        self.checker = os.path.abspath(args.checker)
        self.timeout = args.timeout
        self.work = args.work
        self.keep = args.keep
        self.memory = args.memory

    def run(self, label, files, argv=None, prepare=None, user=None, stdout_path=None, cwd_name=None,
            expect=None):
        """Runs KEPLI in a new scratch directory; returns (label, fault or None, status)."""
        d = tempfile.mkdtemp(prefix="case_", dir=self.work)
        try:
            with open(os.path.join(d, "case.txt"), "w") as f:
                f.write(label + "\n")
            for name, data in files.items():
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)
            if prepare:
                prepare(d)
            argv = ["input.nml"] if argv is None else argv
            cmd = [self.kepli] + argv
            if user:
                cmd = ["setpriv", "--reuid=%s" % user, "--regid=%s" % user, "--clear-groups"] + cmd
            limit = ""
            if self.memory:
                limit = "ulimit -v %d; " % (self.memory * 1024)
            shell = limit + "exec timeout -s KILL %d \"$@\"" % self.timeout
            out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
            try:
                p = subprocess.run(["sh", "-c", shell, "sh"] + cmd, cwd=d, stdout=out,
                                   stderr=subprocess.PIPE)
            finally:
                if stdout_path:
                    out.close()
            with open(os.path.join(d, "case.txt"), "a") as f:
                f.write("status %d\n" % p.returncode)
            fault = self.judge(d, p.returncode, p.stderr.decode("latin-1"), expect)
            if fault is None and not self.keep:
                shutil.rmtree(d, ignore_errors=True)
            elif fault is not None:
                fault = "%s  (dir %s)" % (fault, d)
            return label, fault, p.returncode
        except Exception as e:  # a fault of the harness, not of the program
            return label, "harness: %r" % (e,), None

    def judge(self, d, rc, stderr, expect):
        if rc == -9 or rc == 137:
            return "timeout (killed after %d s)" % self.timeout
        if any(m in stderr for m in ASAN_OUT_OF_MEMORY):
            # The sanitizer's allocator reports a request it cannot meet
            # instead of throwing std::bad_alloc, so the program's own
            # out-of-memory ending cannot run; the Release sweep with
            # --memory checks that ending.
            return None
        if rc < 0 or rc > 2:
            return "exit status %d%s" % (rc, (": " + stderr.strip().splitlines()[-1][:200]) if stderr.strip() else "")
        for mark in SANITIZER_MARKS:
            if mark in stderr:
                line = next(l for l in stderr.splitlines() if mark in l)
                return "sanitizer report: " + line.strip()[:200]
        listing = ""
        lis = os.path.join(d, "KEPLI.LIS")
        if os.path.isfile(lis):
            with open(lis, "rb") as f:
                listing = f.read().decode("latin-1")
        if expect:
            fault = expect(d, rc, stderr, listing)
            if fault:
                return fault
        swd = sorted(f for f in os.listdir(d) if f.endswith(".swd"))
        if rc == 0:
            if len(swd) != 1:
                return "status 0 but %d wave-data files" % len(swd)
            if swd[0].endswith("_old.swd"):
                # The older layout is not read by the checker; it must hold something.
                if os.path.getsize(os.path.join(d, swd[0])) == 0:
                    return "status 0, empty older-layout wave-data file"
                c = None
            else:
                c = subprocess.run([self.checker, os.path.join(d, swd[0])], stdout=subprocess.PIPE)
            if c is not None and c.returncode != 0:
                return "status 0, bad wave-data file: " + c.stdout.decode().strip()
            if "Time spent:" not in listing:
                return "status 0 without the end report in KEPLI.LIS"
        else:
            last = [l for l in listing.splitlines() if l.strip()]
            reading_only = len(last) <= 1
            if not stderr.strip() and (not last or reading_only):
                return "status %d without a message" % rc
            if not stderr.strip() and last and (last[-1].startswith(" Info") or "%" in last[-1]):
                return "status %d, listing ends in '%s'" % (rc, last[-1].strip()[:80])
        return None


# ---------------------------------------------------------------------------
# File-system conditions.
# ---------------------------------------------------------------------------
def good_input(outfile="run"):
    return ("&HOSM\n SOLVER='Linear', M=1, NDIM=1, NX=64, HS=4.0, TP=10.0, TMAX=60.0, SF_NOUT=7,\n"
            " OUTPUT(1)='swd', OUTFILE='%s'\n/\n" % outfile).encode()


def filesystem_cases(runner):
    cases = []

    def expect_status(*wanted):
        def check(d, rc, stderr, listing):
            if rc not in wanted:
                return "status %d, expected %s" % (rc, "/".join(map(str, wanted)))
            return None
        return check

    # An older listing file (and an older backup) are kept, nothing is lost.
    def old_listing(d):
        with open(os.path.join(d, "KEPLI.LIS"), "w") as f:
            f.write("previous listing\n")
        with open(os.path.join(d, "KEPLI.LIS.bak"), "w") as f:
            f.write("backup before that\n")

    def kept_backup(d, rc, stderr, listing):
        bak = os.path.join(d, "KEPLI.LIS.bak")
        if not os.path.isfile(bak) or open(bak).read() != "previous listing\n":
            return "the older KEPLI.LIS did not become KEPLI.LIS.bak"
        if rc != 0:
            return "status %d" % rc
        return None
    cases.append(("fs existing KEPLI.LIS", dict(files={"input.nml": good_input()}, prepare=old_listing,
                                                 expect=kept_backup)))

    # The working directory cannot be written (run as an unprivileged user).
    def read_only_dir(d):
        os.chmod(d, 0o555)
        for f in os.listdir(d):
            os.chmod(os.path.join(d, f), 0o444)

    def no_listing(d, rc, stderr, listing):
        if rc != 1:
            return "unwritable directory: status %d, expected 1" % rc
        if "KEPLI.LIS" not in stderr:
            return "unwritable directory: stderr does not name KEPLI.LIS"
        return None
    if os.geteuid() == 0 and shutil.which("setpriv"):
        cases.append(("fs unwritable directory", dict(files={"input.nml": good_input()}, prepare=read_only_dir,
                                                       user="65534", expect=no_listing)))

    # Listing writable, but the result files cannot be created.
    def only_listing_writable(d):
        open(os.path.join(d, "KEPLI.LIS"), "w").close()
        os.chmod(os.path.join(d, "KEPLI.LIS"), 0o666)
        os.chmod(os.path.join(d, "input.nml"), 0o444)
        os.chmod(d, 0o555)

    def named_file_failure(d, rc, stderr, listing):
        if rc == 0:
            return "status 0 although no result file could be written"
        if not stderr.strip() and "Error" not in listing:
            return "no message for the unwritable result file"
        return None
    if os.geteuid() == 0 and shutil.which("setpriv"):
        cases.append(("fs result files unwritable", dict(files={"input.nml": good_input()},
                                                         prepare=only_listing_writable, user="65534",
                                                         expect=named_file_failure)))

    # The input name is a directory, a missing file, an unreadable file.
    def make_dir(d):
        os.mkdir(os.path.join(d, "adir"))
    cases.append(("fs input is a directory", dict(files={}, argv=["adir"], prepare=make_dir,
                                                   expect=expect_status(1, 2))))
    cases.append(("fs missing input", dict(files={}, argv=["missing.nml"], expect=expect_status(1))))
    cases.append(("fs no argument", dict(files={}, argv=[], expect=expect_status(1))))
    cases.append(("fs two arguments", dict(files={"input.nml": good_input()}, argv=["input.nml", "x"],
                                            expect=expect_status(1))))
    cases.append(("fs empty argument", dict(files={}, argv=[""], expect=expect_status(1, 2))))
    cases.append(("fs long argument", dict(files={}, argv=["a" * 300], expect=expect_status(1, 2))))

    def unreadable(d):
        os.chmod(os.path.join(d, "input.nml"), 0o000)
    if os.geteuid() == 0 and shutil.which("setpriv"):
        def open_dir(d):
            os.chmod(d, 0o777)
            unreadable(d)
        cases.append(("fs unreadable input", dict(files={"input.nml": good_input()}, prepare=open_dir,
                                                  user="65534", expect=expect_status(1, 2))))

    # Result files that end up on a full device.
    for target in ("run.swd", "run.log_nml"):
        def full(d, target=target):
            os.symlink("/dev/full", os.path.join(d, target))

        def full_failure(d, rc, stderr, listing, target=target):
            if rc != 2:
                return "%s on /dev/full: status %d, expected 2" % (target, rc)
            if target not in stderr:
                return "%s on /dev/full: stderr does not name the file" % target
            return None
        if os.path.exists("/dev/full"):
            cases.append(("fs %s on /dev/full" % target, dict(files={"input.nml": good_input()}, prepare=full,
                                                              expect=full_failure)))

    def listing_full(d):
        os.symlink("/dev/full", os.path.join(d, "KEPLI.LIS.bak"))
    cases.append(("fs KEPLI.LIS.bak is a link to /dev/full", dict(files={"input.nml": good_input()},
                                                                  prepare=listing_full,
                                                                  expect=expect_status(0))))

    def dir_named_like_output(d):
        os.mkdir(os.path.join(d, "run.swd"))
    cases.append(("fs run.swd is a directory", dict(files={"input.nml": good_input()},
                                                    prepare=dir_named_like_output, expect=expect_status(2))))

    def dir_named_like_echo(d):
        os.mkdir(os.path.join(d, "run.log_nml"))
    cases.append(("fs run.log_nml is a directory", dict(files={"input.nml": good_input()},
                                                        prepare=dir_named_like_echo, expect=expect_status(2))))

    def dir_named_like_listing(d):
        os.mkdir(os.path.join(d, "KEPLI.LIS"))
        os.mkdir(os.path.join(d, "KEPLI.LIS.bak"))
        with open(os.path.join(d, "KEPLI.LIS.bak", "keep"), "w") as f:
            f.write("x")
    cases.append(("fs KEPLI.LIS and its backup are directories",
                  dict(files={"input.nml": good_input()}, prepare=dir_named_like_listing,
                       expect=expect_status(1))))

    def wisdom_garbage(d):
        with open(os.path.join(d, "my_wisdom.dat"), "wb") as f:
            f.write(b"\x00\xff garbage (fftw-3.3.10 fftw_wisdom #x0 ((\n" * 50)
    cases.append(("fs garbage wisdom file", dict(files={"input.nml": good_input()}, prepare=wisdom_garbage,
                                                  expect=expect_status(0))))

    def wisdom_dir(d):
        os.mkdir(os.path.join(d, "my_wisdom.dat"))
    cases.append(("fs wisdom file is a directory", dict(files={"input.nml": good_input()}, prepare=wisdom_dir,
                                                         expect=expect_status(0, 2))))

    def scratch_dir(d):
        os.mkdir(os.path.join(d, "scratch.nml"))
    cases.append(("fs scratch.nml is a directory, bad input",
                  dict(files={"input.nml": b"&HOSM\n NXX = 3\n/\n"}, prepare=scratch_dir,
                       expect=expect_status(1, 2))))

    if os.path.exists("/dev/full"):
        def console_full(d, rc, stderr, listing):
            if rc not in (0, 2):
                return "console on /dev/full: status %d" % rc
            return None
        cases.append(("fs console on /dev/full", dict(files={"input.nml": good_input()},
                                                      stdout_path="/dev/full", expect=console_full)))
    return cases


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kepli", required=True)
    ap.add_argument("--checker", required=True)
    ap.add_argument("--runs", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=int, default=10)
    ap.add_argument("--memory", type=int, default=0, help="address-space limit in MB (0: none)")
    ap.add_argument("--work", default=None)
    ap.add_argument("--keep", action="store_true", help="keep the directories of good runs too")
    ap.add_argument("--no-fs", action="store_true", help="skip the file-system conditions")
    ap.add_argument("--features", type=int, default=1000,
                    help="cases of the influx, variable-depth, breaking, second-order, stored-field and backward runs")
    ap.add_argument("--systematic", default="",
                    help="comma-separated bases for the one-key-at-a-time sweep (also influx, vardepth1, "
                         "vardepth2, breaking4, breaking5, fromfile10)")
    ap.add_argument("--keys", default="", help="comma-separated keys the one-key-at-a-time sweep is limited to")
    args = ap.parse_args()
    if args.work is None:
        args.work = tempfile.mkdtemp(prefix="kepli_sweep_")
    os.makedirs(args.work, exist_ok=True)
    os.chmod(args.work, 0o755)
    runner = Runner(args)

    jobs = []
    if not args.no_fs:
        for label, kw in filesystem_cases(runner):
            jobs.append((label, kw))
    rng = random.Random(args.seed)
    for i in range(args.runs):
        r = rng.random()
        if r < 0.15:
            label, files = side_file_case(rng, i)
            jobs.append((label, dict(files=files)))
            continue
        label, data = token_case(rng, i) if r < 0.3 else make_case(rng, i)
        jobs.append((label, dict(files={"input.nml": data})))
    for i in range(args.features):
        label, files = feature_case(rng, i)
        jobs.append((label, dict(files=files)))
    if args.systematic:
        keys = set(args.keys.upper().split(",")) if args.keys else None
        for label, files in systematic_cases(args.systematic.split(","), keys):
            jobs.append((label, dict(files=files)))

    faults = []
    counts = {}
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(runner.run, label, **kw) for label, kw in jobs]
        for fut in futures:
            label, fault, rc = fut.result()
            counts[rc] = counts.get(rc, 0) + 1
            if fault:
                faults.append((label, fault))
                print("FAULT %s\n      %s" % (label[:300], fault), flush=True)
    print("runs: %d; by exit status: %s; faults: %d; work directory: %s" % (
        len(jobs), ", ".join("%s: %d" % (k, v) for k, v in sorted(counts.items(), key=lambda kv: str(kv[0]))),
        len(faults), args.work))
    if not faults and not args.keep:
        shutil.rmtree(args.work, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
