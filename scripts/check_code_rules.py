#!/usr/bin/env python3
"""Fails when a source of the library breaks one of the rules a reader cannot see in the build.

- The library never stops the process and never writes to standard output or error: its text
  goes to the library's log. Tests, fuzz targets and helper programs may; so may the two files
  named in ALLOWED, each for the reason given there.
- One way to say "still alive": an object that posts work or subscribes checks its own life with
  `weak_from_this()` (shared objects) or a cancellation token, never with a `shared_ptr<bool>`.

Comments and string literals are not read.
Usage: python3 scripts/check_code_rules.py <source root>
"""

import pathlib
import re
import sys

TEST_FILE = re.compile(r"(_test\.(cpp|h)|_fuzz\.cpp|_helper_main\.cpp|test_support\.h|test_server\.h)$")

STOPS_OR_PRINTS = re.compile(
    r"\bstd::(abort|exit|_Exit|quick_exit|terminate)\b"
    r"|(?<![\w.>:])(?<!void )(abort|exit|_Exit|_exit|quick_exit)\s*\("
    r"|\b(printf|puts|perror|g_print|g_printerr|g_error)\s*\("
    r"|\b(stdout|stderr)\b"
    r"|\bstd::(cout|cerr|clog|wcout|wcerr)\b")
ALIVE_FLAG = re.compile(r"shared_ptr\s*<\s*bool\s*>")

# Files that may stop or print, and why.
ALLOWED = {
    # WOMBAT_ASSERT_MAIN: a call off the main thread is a programming error, checked in debug builds.
    "wombat/platform/runloop/main_thread.h",
    # The console writer the log's `print` goes to, as the platform's standard output.
    "wombat/platform/log/standard_output.cpp",
}

COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


def code_of(text):
    """The text with comments and literals blanked, line breaks kept so line numbers hold."""
    return COMMENT_OR_STRING.sub(lambda m: "\n" * m.group(0).count("\n") if m.group(0)[0] == "/" else '""', text)


def problems_in(root):
    problems = []
    for file in sorted((root / "wombat").rglob("*")):
        if file.suffix not in (".h", ".cpp", ".inc") or not file.is_file():
            continue
        relative = file.relative_to(root).as_posix()
        if TEST_FILE.search(file.name):
            continue
        code = code_of(file.read_text(encoding="utf-8", errors="replace"))
        for number, line in enumerate(code.splitlines(), start=1):
            if relative not in ALLOWED and (match := STOPS_OR_PRINTS.search(line)):
                problems.append(f"{relative}:{number}: '{match.group(0).strip()}': library code never stops the "
                                "process or prints (errors are values; text goes to the log)")
            if ALIVE_FLAG.search(line):
                problems.append(f"{relative}:{number}: a shared_ptr<bool> as a life flag: use weak_from_this() or "
                                "a cancellation token (docs/DEVELOPING.md, \"Still alive\")")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = problems_in(pathlib.Path(sys.argv[1]))
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} line(s) break the code rules")
        return 1
    print("code rules: no library source stops the process, prints, or keeps a life flag")
    return 0


if __name__ == "__main__":
    sys.exit(main())
