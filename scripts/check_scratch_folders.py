#!/usr/bin/env python3
"""The scratch folder of a test run: `prepare DIR` empties it before the tests; `check DIR` after them
fails, naming them, when tests or the programs they start left files or folders of their own
("wombat-*") behind, and removes them so that the next run starts clean."""

import pathlib
import shutil
import sys


def main() -> int:
    if len(sys.argv) != 3 or sys.argv[1] not in ("prepare", "check"):
        print("usage: check_scratch_folders.py prepare|check DIR", file=sys.stderr)
        return 2
    action, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    if action == "prepare":
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True, exist_ok=True)
        return 0
    left = sorted(folder.glob("wombat-*")) if folder.is_dir() else []
    for path in left:
        print(f"left behind: {path}")
        # What it holds tells which code wrote it.
        if path.is_dir() and not path.is_symlink():
            for inner in sorted(path.rglob("*"))[:20]:
                print(f"  {inner.relative_to(path)}")
        if path.is_dir() and not path.is_symlink():
            shutil.rmtree(path, ignore_errors=True)
        else:
            path.unlink(missing_ok=True)
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main())
