#!/usr/bin/env python3
"""Fails when a file of the library includes a header of a layer above its own.

The layers, lowest first, are the library targets of CMakeLists.txt. A file may include headers
of its own layer and of the layers below it; tests and test helpers may also include the
stand-in service under tools/. Run from anywhere: python3 scripts/check_layering.py [root]
"""

import pathlib
import re
import sys

# Each entry is (layer, folders under wombat/). A folder of platform/ that no entry names belongs
# to the platform core, so a new platform folder needs no change here.
LAYERS = [
    ("platform", None),
    ("json", ["platform/json"]),
    ("http", ["platform/http"]),
    ("websocket", ["platform/websocket"]),
    ("ui", ["platform/ui"]),
    ("web", ["platform/web"]),
    ("desktop", ["platform/desktop"]),
    ("model", ["model"]),
    ("emoji", ["emoji"]),
    ("api", ["api"]),
    ("screens_core", ["screens_core"]),
    ("state", ["state"]),
    ("realtime", ["realtime"]),
    ("sdk", ["sdk"]),
    ("navigation", ["navigation"]),
    ("composer", ["composer"]),
    ("button", ["button"]),
    ("webscreens", ["webscreens"]),
    ("public", ["public"]),
]

RANK = {name: index for index, (name, _) in enumerate(LAYERS)}
FOLDER_TO_LAYER = {folder: name for name, folders in LAYERS if folders for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
TEST_FILE = re.compile(r"(_test\.(cpp|h)|_fuzz\.cpp|_helper_main\.cpp|test_support\.h|test_server\.h)$")


def layer_of(path):
    """The layer of a path below wombat/ (e.g. "wombat/model/dialog.h"), or None outside it."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) < 3 or parts[0] != "wombat":
        return None
    if parts[1] == "platform":
        return FOLDER_TO_LAYER.get("platform/" + parts[2], "platform") if len(parts) > 3 else "platform"
    return FOLDER_TO_LAYER.get(parts[1], "unknown:" + parts[1])


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = []
    for file in sorted((root / "wombat").rglob("*")):
        if file.suffix not in (".h", ".cpp", ".inc") or not file.is_file():
            continue
        relative = file.relative_to(root).as_posix()
        own = layer_of(relative)
        if own is None or own.startswith("unknown:"):
            problems.append(f"{relative}: folder {own} has no layer; add it to LAYERS and CMakeLists.txt")
            continue
        is_test = bool(TEST_FILE.search(file.name))
        text = file.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target.startswith("tools/") and is_test:
                continue
            if not target.startswith("wombat/"):
                if target.startswith(("tools/", "examples/", "bench/")):
                    problems.append(f"{relative}: includes {target}, which only tests may use")
                continue
            other = layer_of(target)
            if other is None or other.startswith("unknown:"):
                problems.append(f"{relative}: includes {target}, which is in no layer")
            elif RANK[other] > RANK[own]:
                problems.append(f"{relative}: includes {target} of layer '{other}', above its own layer '{own}'")
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) break the layering; see the README's Layout section")
        return 1
    print("layering: every include points to the same layer or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
