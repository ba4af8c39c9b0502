#!/usr/bin/env python3
"""Fails when a file of the library includes a header of a layer that its own layer does not stand on.

The layers and what each depends on are read from the graph that CMake writes when it configures
(build/<dir>/layer_graph.txt: one line "name|folders|dependencies" a layer, from the wombat_layer
calls of CMakeLists.txt), so the check and the link agree by construction. A file may include
headers of its own layer and of every layer its layer reaches through declared dependencies, in
either form ("wombat/..." or <wombat/...>); the public surface (wombat/public) stands on all of
them; tests and test helpers may also include the test-support code under tools/ (the stand-in
service, the test web engine), which nothing else may.
Usage: python3 scripts/check_layering.py <source root> <layer_graph.txt>
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)
TEST_FILE = re.compile(r"(_test\.(cpp|h)|_fuzz\.cpp|_helper_main\.cpp|test_support\.h|test_server\.h)$")
PUBLIC = "public"


def read_graph(path):
    """Maps each layer to (its folders below wombat/, its direct dependencies)."""
    graph = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip():
            continue
        name, folders, deps = line.split("|")
        graph[name] = ([f for f in folders.split(",") if f], [d for d in deps.split(",") if d])
    return graph


def reachable(graph):
    """Maps each layer to itself and every layer it reaches through its dependencies."""
    closure = {}

    def visit(name):
        if name not in closure:
            closure[name] = {name}
            for dep in graph[name][1]:
                closure[name] |= visit(dep)
        return closure[name]

    for name in graph:
        visit(name)
    return closure


def layer_finder(graph):
    folders = sorted(((folder, name) for name, (dirs, _) in graph.items() for folder in dirs),
                     key=lambda entry: -len(entry[0]))

    def layer_of(path):
        """The layer of a path such as "wombat/model/dialog.h", PUBLIC, or None outside wombat/."""
        parts = pathlib.PurePosixPath(path).parts
        if len(parts) < 3 or parts[0] != "wombat":
            return None
        below = "/".join(parts[1:])
        if parts[1] == PUBLIC:
            return PUBLIC
        for folder, name in folders:
            if below.startswith(folder + "/"):
                return name
        return "unknown"

    return layer_of


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root = pathlib.Path(sys.argv[1])
    graph = read_graph(sys.argv[2])
    closure = reachable(graph)
    layer_of = layer_finder(graph)
    problems = []
    for file in sorted((root / "wombat").rglob("*")):
        if file.suffix not in (".h", ".cpp", ".inc") or not file.is_file():
            continue
        relative = file.relative_to(root).as_posix()
        own = layer_of(relative)
        if own == "unknown":
            problems.append(f"{relative}: its folder belongs to no layer of CMakeLists.txt")
            continue
        is_test = bool(TEST_FILE.search(file.name))
        text = file.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1) or match.group(2)
            if target.startswith("tools/") and is_test:
                continue
            if not target.startswith("wombat/"):
                if target.startswith(("tools/", "examples/", "bench/")):
                    problems.append(f"{relative}: includes {target}, which only tests may use")
                continue
            other = layer_of(target)
            if other == "unknown":
                problems.append(f"{relative}: includes {target}, which is in no layer")
            elif own == PUBLIC:
                continue
            elif other == PUBLIC or other not in closure[own]:
                problems.append(f"{relative}: includes {target} of layer '{other}', which layer '{own}' "
                                "does not depend on (declare the dependency in CMakeLists.txt, or move the code)")
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) break the layering")
        return 1
    print("layering: every include points to the file's own layer or one it depends on")
    return 0


if __name__ == "__main__":
    sys.exit(main())
