#!/usr/bin/env python3
"""Fails when the README's quick start differs from examples/quick_start/quick_start.cpp.

The build compiles that file, so the code a reader copies from the README is code that builds.
The README block is the fenced cpp block right after the line naming the file.
Usage: check_readme_quick_start.py [repository root]
"""
import pathlib
import sys

SOURCE = "examples/quick_start/quick_start.cpp"


def readme_block(readme: str) -> str | None:
    lines = readme.splitlines(keepends=True)
    for i, line in enumerate(lines):
        if SOURCE not in line or not line.startswith("<!--"):
            continue
        if i + 1 >= len(lines) or lines[i + 1].strip() != "```cpp":
            return None
        body = []
        for text in lines[i + 2:]:
            if text.strip() == "```":
                return "".join(body)
            body.append(text)
        return None
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    block = readme_block((root / "README.md").read_text(encoding="utf-8"))
    if block is None:
        print(f"README.md: no ```cpp block after a <!-- {SOURCE} --> line")
        return 1
    source = (root / SOURCE).read_text(encoding="utf-8")
    if block != source:
        print(f"README.md's quick start differs from {SOURCE}; copy the file into the README")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
