#!/usr/bin/env python3
"""Checks that the build graph of src/ tells the truth about the code.

Each subsystem library of src/CMakeLists.txt (kepli_library NAME DIR DEPS
...) must name as its DEPS exactly the subsystems whose headers its sources
include, no more and no less; the subsystems must form no cycle (nothing
includes upward); and inside the tree no two modules (a header with its
source, files of one stem) may reach each other through their includes.

Prints one line a finding and exits 1 when there is any, else exits 0
quietly. Usage: check_build_graph.py [SOURCE_DIR] (default: the project
folder above this script).
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LIBRARY = re.compile(r"kepli_library\(([^)]*)\)", re.S)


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


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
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

    for line in findings:
        print(line)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
