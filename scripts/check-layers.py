#!/usr/bin/env python3
"""Checks that every folder includes only the folders below it, and prints the include graph.

Reads every C++ file of the project's folders, resolves each quoted #include (beside the file
first, then from the repository's root, as the compiler does), and counts the include lines
between top-level folders and between the engine's sub-folders. Fails, naming each offending
line, when a folder includes one its layer may not reach, or a library that belongs to another
layer (X11 in the engine, FFmpeg in the windows). DEVELOPING.md explains the layers.

    scripts/check-layers.py           # the graph, then the offending lines; exit status 1 if any
"""
import os
import re
import sys
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}

# What each folder of ours may include besides itself. Tests may include anything.
MAY_INCLUDE = {
    "platform": set(),
    "engine": set(),
    "toolkit": {"platform"},
    "ui": {"engine", "toolkit", "platform", "app"},
    "app": {"engine", "toolkit", "platform", "ui"},
    "tools": {"engine", "toolkit", "platform", "app"},
    "bench": {"engine", "toolkit", "platform", "app", "ui", "tools"},
    "skin": set(),
    "tests": None,
}

# Inside the engine: the core records sit at the bottom and include only each other; the player
# (the controller and its stop and seek) sits at the top and no other part reaches up to it.
ENGINE_BOTTOM = "core"
ENGINE_TOP = "player"

# The outside libraries, by the first part of their header's name, and the layers that own them.
# Folders not named here (tools, bench, tests, skin) may use any.
LIBRARIES = {
    "FFmpeg": re.compile(r"lib(avformat|avcodec|avutil|swresample|swscale)/"),
    "SDL": re.compile(r"SDL/"),
    "X11": re.compile(r"X11/"),
    "cairo": re.compile(r"cairo"),
    "pango": re.compile(r"pango"),
    "libzip": re.compile(r"zip\.h$"),
    "pugixml": re.compile(r"pugixml"),
    "ALSA": re.compile(r"alsa/"),
}
LIBRARIES_OF = {
    "engine": {"FFmpeg", "SDL"},
    "platform": {"X11", "ALSA"},
    "toolkit": {"X11", "cairo", "pango", "libzip", "pugixml"},
    "ui": set(),
    "app": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The top-level folder of a repository path, and for the engine its sub-folder too."""
    parts = path.parts
    if parts[0] == "engine" and len(parts) > 2:
        return "engine", "engine/" + parts[1]
    return parts[0], parts[0]


def resolve(including, spelled):
    """The repository path a quoted include names, or None when it is not one of ours."""
    for base in (ROOT / including.parent, ROOT):
        candidate = (base / spelled).resolve()
        if candidate.is_file() and candidate.is_relative_to(ROOT):
            return candidate.relative_to(ROOT)
    first = Path(spelled).parts[0]
    return Path(spelled) if first in MAY_INCLUDE else None


def source_files():
    for folder in MAY_INCLUDE:
        for directory, _, names in os.walk(ROOT / folder):
            for name in sorted(names):
                if Path(name).suffix in SOURCE_SUFFIXES:
                    yield (Path(directory) / name).relative_to(ROOT)


def layer_fault(source, target):
    """Why including the target breaks the layers, or None when it may."""
    (source_top, source_part), (target_top, target_part) = folder_of(source), folder_of(target)
    allowed = MAY_INCLUDE[source_top]
    if source_top != target_top and allowed is not None and target_top not in allowed:
        return f"{source_top}/ may not include {target_top}/"
    if source_top == target_top == "engine" and source_part != target_part:
        if source_part == "engine/" + ENGINE_BOTTOM:
            return f"engine/{ENGINE_BOTTOM}/ includes only itself"
        if target_part == "engine/" + ENGINE_TOP:
            return f"only engine/{ENGINE_TOP}/ itself includes engine/{ENGINE_TOP}/"
    return None


def library_fault(source, header):
    owned = LIBRARIES_OF.get(folder_of(source)[0])
    if owned is None:
        return None
    for library, pattern in LIBRARIES.items():
        if pattern.match(header) and library not in owned:
            return f"{folder_of(source)[0]}/ may not use {library} ({header})"
    return None


def print_graph(title, edges):
    print(title)
    for source in sorted({source for source, _ in edges}):
        targets = sorted(((target, count) for (s, target), count in edges.items() if s == source),
                         key=lambda item: (-item[1], item[0]))
        print(f"  {source:<18} -> " + ", ".join(f"{target} {count}" for target, count in targets))


def main():
    folders, engine_parts, faults = Counter(), Counter(), []
    for source in source_files():
        lines = (ROOT / source).read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, header = match.groups()
            if quote == "<":
                fault = library_fault(source, header)
            else:
                target = resolve(source, header)
                if target is None:
                    continue
                (source_top, source_part), (target_top, target_part) = folder_of(source), folder_of(target)
                if source_top != target_top:
                    folders[(source_top, target_top)] += 1
                elif source_top == "engine" and source_part != target_part:
                    engine_parts[(source_part, target_part)] += 1
                fault = layer_fault(source, target)
            if fault:
                faults.append(f"{source}:{number}: {fault}")

    print_graph("Includes between folders (include lines):", folders)
    print_graph("Includes between the engine's parts:", engine_parts)
    if faults:
        print(f"\n{len(faults)} include(s) across the layers:")
        print("\n".join("  " + fault for fault in faults))
        return 1
    print("\nThe layers hold.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
