#!/usr/bin/env python3
"""Fails when the folders of src/ include each other in a cycle.

A folder is a file's directory below src/ ("engine", "monitor/ui"); a quoted
include "x/y.h" is an edge from the including file's folder to "x". Every
set of folders that reach each other through such edges is a cycle, reported
with the includes that make it. docs/architecture.md says which folder may
include which.
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def include_edges(src):
    """(from folder, to folder) -> ["file: include", ...]"""
    edges = defaultdict(list)
    for top, dirs, files in os.walk(src):
        dirs.sort()
        folder = os.path.relpath(top, src)
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(top, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = os.path.dirname(m.group(1)) or folder
                    if target != folder and os.path.isdir(os.path.join(src, target)):
                        edges[(folder, target)].append(f"{os.path.relpath(path)}: {m.group(1)}")
    return edges


def cycles(nodes, succ):
    """Strongly connected components with more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(succ[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def shortest_cycle(component, succ):
    """The shortest circle of folders inside one component, as a path a, ..., a."""
    members = set(component)
    best = None
    for start in sorted(members):
        parent = {start: None}
        queue = [start]
        found = None
        while queue and found is None:
            nxt = []
            for v in queue:
                for w in sorted(succ[v]):
                    if w not in members:
                        continue
                    if w == start:
                        found = v
                        break
                    if w not in parent:
                        parent[w] = v
                        nxt.append(w)
                if found is not None:
                    break
            queue = nxt
        if found is None:
            continue
        path = [found]
        while parent[path[-1]] is not None:
            path.append(parent[path[-1]])
        path.reverse()
        path.append(start)
        if best is None or len(path) < len(best):
            best = path
    return best


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.chdir(root)
    src = sys.argv[1] if len(sys.argv) > 1 else "src"
    edges = include_edges(src)
    succ = defaultdict(set)
    nodes = set()
    for a, b in edges:
        succ[a].add(b)
        nodes.update((a, b))
    found = cycles(nodes, succ)
    for component in found:
        circle = shortest_cycle(component, succ)
        print("layers: these folders include each other: " + ", ".join(component), file=sys.stderr)
        print("layers: for example " + " -> ".join(circle), file=sys.stderr)
        for a, b in zip(circle, circle[1:]):
            for line in edges[(a, b)]:
                print(f"  {a} -> {b}  {line}", file=sys.stderr)
    if found:
        print("layers: move code so each folder includes only the folders below it"
              " (docs/architecture.md)", file=sys.stderr)
        return 1
    print(f"layers: {len(nodes)} folders, no include cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
