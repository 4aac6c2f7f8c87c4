#!/usr/bin/env python3
"""Checks the include graphs of the components and of the utility library's folders.

The components sit in layers: UtilityLibrary, then NetworkClient, then
ScriptEngine, then CheckProgram/Common, then the three programs, which
include nothing of one another. A non-test source includes only from its own
component and the layers below.

Inside the utility library every folder under UtilityLibrary/ is one node; an edge runs from a folder to
each folder its non-test sources include. The check fails on a cycle, on an
interface header that includes anything but interface headers, on the bottom
floor (WinBase) including a folder above it, on a folder other than the export
layer reaching into the export layer (Zel), and on an internal source
including the umbrella header.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"UtilityLibrary/([^"]+)"', re.M)
BOTTOM = {"Interface", "WinBase"}
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Component folder and its layer, most specific first.
COMPONENTS = [
    ("CheckProgram/Common", 3),
    ("UtilityLibrary", 0),
    ("NetworkClient", 1),
    ("ScriptEngine", 2),
    ("CheckProgram", 4),
    ("SettingProgram", 4),
    ("SystemCheckProgram", 4),
]


def component_of(relative):
    for folder, layer in COMPONENTS:
        if relative == folder or relative.startswith(folder + "/"):
            return folder, layer
    return None, None


def sources(top):
    """Each non-test source below top: its path relative to top and its text."""
    for directory, folders, files in os.walk(top):
        folders[:] = [f for f in folders if f != "tests"]
        for name in files:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8") as text:
                    yield os.path.relpath(path, top).replace(os.sep, "/"), text.read()


def component_faults(root):
    faults = []
    for folder, _ in COMPONENTS:
        for relative, text in sources(os.path.join(root, folder)):
            source = folder + "/" + relative
            here, layer = component_of(source)
            if here != folder:
                continue  # a nested component walks its own files
            for target in ANY_INCLUDE.findall(text):
                there, level = component_of(target)
                if there is not None and there != here and level >= layer:
                    faults.append(f"{source} includes {target}: {there} is no layer below {here}")
    return faults


def folder_of(relative):
    parts = relative.split("/")
    return parts[0] if len(parts) > 1 else "(top)"


def main(root):
    library = os.path.join(root, "UtilityLibrary")
    edges = {}
    faults = component_faults(root)
    for source, text in sources(library):
        here = folder_of(source)
        for target in INCLUDE.findall(text):
            there = folder_of(target)
            if target == "Ambry.h" and here != "(top)":
                faults.append(f"{source} includes the umbrella header Ambry.h")
            if there == here or there == "(top)":
                continue
            edges.setdefault(here, set()).add(there)
            if here == "Interface":
                faults.append(f"{source} includes {target}: interface headers include only their own")
            elif here == "WinBase" and there not in BOTTOM:
                faults.append(f"{source} includes {target}: WinBase sits on nothing but the interface")
            elif there == "Zel" and here != "(top)":
                faults.append(f"{source} includes {target}: only the top reaches into the export layer")

    state = {}

    def visit(node, trail):
        state[node] = "open"
        for after in sorted(edges.get(node, ())):
            if state.get(after) == "open":
                cycle = trail[trail.index(after):] + [after] if after in trail else [node, after]
                faults.append("cycle: " + " -> ".join(cycle))
            elif after not in state:
                visit(after, trail + [after])
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])

    for fault in faults:
        print(fault)
    if not faults:
        for node in sorted(edges):
            print(f"{node} -> {', '.join(sorted(edges[node]))}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
