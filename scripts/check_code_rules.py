#!/usr/bin/env python3
"""Fails when a source of the library breaks one of the rules a reader cannot see in the build.

- The library never stops the process and never writes to standard output or error: its text
  goes to the library's log. Tests, fuzz targets and helper programs may; so may the two files
  named in ALLOWED, each for the reason given there.
- One way to say "still alive": an object that posts work or subscribes checks its own life with
  `weak_from_this()` (shared objects) or a cancellation token, never with a flag of its own: a
  shared or weak pointer to a plain scalar (`bool`, `char`, `int`, `std::uint_fast8_t`, ... of any
  spelling, `const` or `volatile`, or under a name a `using` or `typedef` of the file or of a
  library header it includes gives it), or a scalar made with `make_shared` and kept as such a pointer or as a
  `shared_ptr<void>`. A scalar made with `make_shared` into an `auto` local is a value the callbacks
  of one call share and read, not a flag, and passes; so does `std::atomic<...>`, a value threads read.

Comments and string literals are not read.
Usage: python3 scripts/check_code_rules.py <source root>
"""

import functools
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
# A plain scalar, whatever its spelling: nothing but its existence can be asked of it through a pointer.
# `const` and `volatile` may stand before or after it, in any order; the <cstdint> names include the
# fast and least kinds.
CV = r"(?:(?:const|volatile)\s+)*"
CV_AFTER = r"(?:\s+(?:const|volatile))*"
BUILTIN = (r"(?:std::)?(?:bool|byte|wchar_t|char(?:8|16|32)_t|float|double|long\s+double"
           r"|u?int(?:_fast|_least)?(?:8|16|32|64)_t|u?int(?:ptr|max)_t|size_t|ptrdiff_t"
           r"|(?:(?:un)?signed\s+|short\s+|long\s+)*(?:char|short|int|long)|(?:un)?signed)")
# A name given to a scalar anywhere in the library (`using Flag = bool;`, `typedef int Alive;`).
ALIAS = re.compile(r"\busing\s+(?P<using>\w+)\s*=\s*" + CV + BUILTIN + CV_AFTER + r"\s*;"
                   r"|\btypedef\s+" + CV + BUILTIN + CV_AFTER + r"\s+(?P<typedef>\w+)\s*;")


def scalar_pattern(aliases):
    """A scalar's spelling: a built-in one, or one of `aliases` (qualified or not), with any cv-qualifiers."""
    names = BUILTIN
    if aliases:
        names = r"(?:" + BUILTIN + r"|(?:\w+::)*(?:" + "|".join(sorted(map(re.escape, aliases))) + r")\b)"
    return CV + names + CV_AFTER


@functools.lru_cache(maxsize=None)
def alive_flag_pattern(aliases):
    scalar = scalar_pattern(aliases)
    return re.compile(r"\b(?P<kind>shared_ptr|weak_ptr)\s*<\s*(?P<type>" + scalar + r")\s*>"
                      r"|\bmake_shared\s*<\s*(?P<made>" + scalar + r")\s*>")


# `auto name = std::make_shared<scalar>(...)`: a value shared by the callbacks of one call.
SHARED_LOCAL = re.compile(r"^\s*auto\s+\w+\s*=\s*(?:std::)?make_shared\s*<[^>]*>\s*\([^()]*\)\s*;")

# The cancellation token's own source: its state is the one life flag the library keeps.
FLAG_ALLOWED = {"wombat/platform/runloop/cancellation.h"}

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


def library_sources(root):
    """(relative path, code) of every library source that is not a test, comments and literals blanked."""
    for file in sorted((root / "wombat").rglob("*")):
        if file.suffix not in (".h", ".cpp", ".inc") or not file.is_file() or TEST_FILE.search(file.name):
            continue
        yield file.relative_to(root).as_posix(), code_of(file.read_text(encoding="utf-8", errors="replace"))


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](wombat/[^">]+)[">]', re.MULTILINE)


def aliases_seen(relative, raw, aliases, seen=None):
    """The scalar aliases declared in `relative` and in the library headers it includes, however deep."""
    seen = set() if seen is None else seen
    if relative in seen or relative not in aliases:
        return set()
    seen.add(relative)
    found = set(aliases[relative])
    for header in INCLUDE.findall(raw.get(relative, "")):
        found |= aliases_seen(header, raw, aliases, seen)
    return found


def problems_in(root):
    sources = dict(library_sources(root))
    # Includes are read from the text as written (code_of blanks the quoted names).
    raw = {relative: (root / relative).read_text(encoding="utf-8", errors="replace") for relative in sources}
    aliases = {relative: {m.group("using") or m.group("typedef") for m in ALIAS.finditer(code)}
               for relative, code in sources.items()}
    problems = []
    for relative, code in sources.items():
        alive_flag = alive_flag_pattern(frozenset(aliases_seen(relative, raw, aliases)))
        for number, line in enumerate(code.splitlines(), start=1):
            if relative not in ALLOWED and (match := STOPS_OR_PRINTS.search(line)):
                problems.append(f"{relative}:{number}: '{match.group(0).strip()}': library code never stops the "
                                "process or prints (errors are values; text goes to the log)")
            flag = alive_flag.search(line)
            if flag and relative not in FLAG_ALLOWED and not SHARED_LOCAL.search(line):
                spelled = " ".join((flag.group("type") or flag.group("made")).split())
                problems.append(f"{relative}:{number}: a {flag.group('kind') or 'shared_ptr'}<{spelled}> as a life flag: "
                                "use weak_from_this() or a cancellation token (docs/DEVELOPING.md, \"Still alive\")")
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
