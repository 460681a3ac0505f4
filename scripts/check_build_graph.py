#!/usr/bin/env python3
"""Checks that the build graph of src/ tells the truth about the code.

Each subsystem library of src/CMakeLists.txt (kepli_library NAME DIR DEPS
...) must name as its DEPS exactly the subsystems whose headers its sources
include, no more and no less; the subsystems must form no cycle (nothing
includes upward); and inside the tree no two modules (a header with its
source, files of one stem) may reach each other through their includes.

Two rules of the layering hold too: only the driver reads the
configuration record (no source outside src/driver and src/state reaches
state/config.hpp through its includes), and only the driver and the
frame's I/O layer end the process (no source outside src/driver and
src/frame calls error_stop( or io::fail(, comments and literals aside);
below them a failure raises a run_error.

Prints one line a finding and exits 1 when there is any, else exits 0
quietly. Usage: check_build_graph.py [SOURCE_DIR] (default: the project
folder above this script); check_build_graph.py --self-test runs the
layering rules on small trees that break them and exits 1 when a rule
misses its fault or finds one that is not there.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LIBRARY = re.compile(r"kepli_library\(([^)]*)\)", re.S)
# Code without its comments, string and character literals (raw strings
# are not used in the tree).
COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
ENDING_CALL = re.compile(r"(?<!\w)(error_stop|io::fail)\s*\(")
CONFIGURATION = "state/config.hpp"
READS_CONFIGURATION = ("driver", "state")
ENDS_THE_PROCESS = ("driver", "frame")


def libraries(cmake_text):
    """{name: (folder, set of kepli deps)} from the kepli_library calls."""
    out = {}
    for call in LIBRARY.finditer(cmake_text):
        words = call.group(1).split()
        if len(words) < 2 or words[0] == "name":  # the function's own definition
            continue
        name, folder = words[0], words[1]
        deps, section = set(), None
        for w in words[2:]:
            if w in ("DEPS", "EXCLUDE"):
                section = w
            elif section == "DEPS" and w.startswith("kepli_"):
                deps.add(w)
        out[name] = (folder, deps)
    return out


def includes(path):
    return INCLUDE.findall(path.read_text(errors="replace"))


def code_of(path):
    """The text of a source with its comments and literals blanked, line for line."""
    def blank(m):
        text = m.group(0)
        return "\n" * text.count("\n") if text[0] == "/" else text[0] * 2
    return COMMENT_OR_LITERAL.sub(blank, path.read_text(errors="replace"))


def reaches(start, target, graph):
    """The include chain from start to target in a {file: includes} graph
    (start first), or None."""
    seen, stack = {start}, [[start]]
    while stack:
        chain = stack.pop()
        for nxt in sorted(graph.get(chain[-1], ())):
            if nxt == target:
                return chain + [nxt]
            if nxt not in seen:
                seen.add(nxt)
                stack.append(chain + [nxt])
    return None


def find_cycle(graph):
    """One cycle of a {node: set of nodes} graph as a list, or None."""
    state, stack = {}, []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(graph.get(n, ())):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(graph):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def findings_of(root):
    """Every finding on the tree under root, one line each."""
    src = root / "src"
    libs = libraries((src / "CMakeLists.txt").read_text())
    by_folder = {folder: name for name, (folder, _) in libs.items()}
    findings = []

    # Subsystems: what each library's sources include against its DEPS.
    graph = {}
    for name, (folder, deps) in sorted(libs.items()):
        used = set()
        for f in sorted((src / folder).glob("*.[ch]pp")):
            for inc in includes(f):
                top = inc.split("/")[0]
                if top not in by_folder:
                    findings.append(f"{f.relative_to(root)}: includes {inc}, which is in no subsystem library")
                elif by_folder[top] != name:
                    used.add(by_folder[top])
        graph[name] = used
        for d in sorted(used - deps):
            findings.append(f"{name}: its sources include {d}, which its DEPS do not name")
        for d in sorted(deps - used):
            findings.append(f"{name}: DEPS names {d}, whose headers its sources do not include")
    cycle = find_cycle(graph)
    if cycle:
        findings.append("subsystems include each other: " + " -> ".join(cycle))

    # Modules: a stem's header and source against the modules they include.
    modules = {}
    for f in src.rglob("*.[ch]pp"):
        stem = str(f.relative_to(src).with_suffix(""))
        for inc in includes(f):
            other = str(pathlib.Path(inc).with_suffix(""))
            if other != stem:
                modules.setdefault(stem, set()).add(other)
    cycle = find_cycle(modules)
    if cycle:
        findings.append("modules include each other: " + " -> ".join(cycle))

    return findings + layering_findings(src)


def layering_findings(src):
    """Sources below the driver that reach the configuration record, and
    sources below the driver and the frame that end the process."""
    findings = []
    files = {str(f.relative_to(src)): f for f in sorted(src.rglob("*.[ch]pp"))}
    file_includes = {name: includes(f) for name, f in files.items()}
    for name, f in files.items():
        folder = name.split("/")[0]
        if folder not in READS_CONFIGURATION:
            # Reported where the include leaves the lower folders.
            for inc in file_includes[name]:
                if inc.split("/")[0] not in READS_CONFIGURATION:
                    continue
                chain = [inc] if inc == CONFIGURATION else reaches(inc, CONFIGURATION, file_includes)
                if chain:
                    findings.append(f"src/{name}: includes " + " -> ".join(chain) + ", which only src/driver reads")
        if folder not in ENDS_THE_PROCESS:
            for number, line in enumerate(code_of(f).splitlines(), 1):
                for call in ENDING_CALL.finditer(line):
                    findings.append(f"src/{name}:{number}: calls {call.group(1)}(, which ends the process; "
                                    "raise a run_error")
    return findings


def self_test():
    """The layering rules on small trees that break them one way each."""
    import tempfile

    base = {
        "state/config.hpp": "#pragma once\n",
        "state/run_error.hpp": "#pragma once\n",
        "frame/io.cpp": "void exit_now() { io::fail(\"write\", \"x\", \"y\"); }\n",
        "driver/run.cpp": '#include "state/config.hpp"\nvoid end() { error_stop(); }\n',
        "numerics/grid.cpp": '#include "state/run_error.hpp"\n// Raises a run_error, not error_stop().\n'
                             'const char* text = "io::fail(";\n/* io::fail(op,\n   file) */\nint n = 0;\n',
    }
    cases = [
        ("a clean tree", {}, []),
        ("a direct include", {"numerics/grid.cpp": '#include "state/config.hpp"\n'},
         ["src/numerics/grid.cpp: includes state/config.hpp, which only src/driver reads"]),
        ("an include through a state header",
         {"state/settings.hpp": '#include "state/config.hpp"\n', "models/model.hpp": '#include "state/settings.hpp"\n'},
         ["src/models/model.hpp: includes state/settings.hpp -> state/config.hpp, which only src/driver reads"]),
        ("an error stop below the driver",
         {"output/writer.cpp": "void f() {\n  int k = 0;  // error_stop(\n  ::error_stop ();\n}\n"},
         ["src/output/writer.cpp:3: calls error_stop(, which ends the process; raise a run_error"]),
        ("an I/O ending after a block comment",
         {"state/lock.cpp": "/* a comment\n   over lines */\nvoid f() { io::fail(\"open\", name, errno); }\n"},
         ["src/state/lock.cpp:3: calls io::fail(, which ends the process; raise a run_error"]),
    ]
    failed = 0
    for label, extra, expected in cases:
        with tempfile.TemporaryDirectory() as d:
            for name, text in {**base, **extra}.items():
                path = pathlib.Path(d) / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            found = layering_findings(pathlib.Path(d))
        if found != expected:
            failed += 1
            print(f"self-test, {label}: found {found}, expected {expected}")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    findings = findings_of(root)
    for line in findings:
        print(line)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
