#!/usr/bin/python3
"""Prints what a screen reader reads over AT-SPI of one running program: every accessible object
of its application, depth first, one a line, as

    <depth> TAB <role> TAB <name> TAB <x>,<y>,<width>,<height> (on screen, or -) TAB <text, or ->
        TAB <states: "showing" and "visible" where it has them, joined by commas, or ->

with tabs and line breaks in names and texts written as spaces. Objects of other processes that
the program embeds (a web page's content, which its web process exposes) are followed too.
Exits 1 when no application of that process is registered. Needs Debian's python3-gi and
gir1.2-atspi-2.0, hence /usr/bin/python3.
Usage: atspi_tree.py <process id>
"""

import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_DEPTH = 80
MAX_OBJECTS = 5000


def flat(text):
    return " ".join((text or "").split())


def extents_of(accessible):
    try:
        component = accessible.get_component_iface()
        if component is None:
            return "-"
        box = component.get_extents(Atspi.CoordType.SCREEN)
        return f"{box.x},{box.y},{box.width},{box.height}"
    except Exception:  # a defunct object has no box
        return "-"


def text_of(accessible):
    try:
        text = accessible.get_text_iface()
        if text is None:
            return "-"
        return flat(text.get_text(0, text.get_character_count())) or "-"
    except Exception:
        return "-"


def states_of(accessible):
    # A reader's review of a window skips whatever is not both showing and visible, and all below it.
    try:
        states = accessible.get_state_set()
    except Exception:
        return "-"
    named = [name for name, state in (("showing", Atspi.StateType.SHOWING), ("visible", Atspi.StateType.VISIBLE))
             if states.contains(state)]
    return ",".join(named) or "-"


def walk(accessible, depth, out):
    # The limits end a tree that points back into itself.
    if accessible is None or depth > MAX_DEPTH or len(out) >= MAX_OBJECTS:
        return
    try:
        role = accessible.get_role_name()
        name = flat(accessible.get_name())
        count = accessible.get_child_count()
    except Exception:
        return
    out.append(f"{depth}\t{role}\t{name}\t{extents_of(accessible)}\t{text_of(accessible)}\t{states_of(accessible)}")
    for index in range(count):
        try:
            child = accessible.get_child_at_index(index)
        except Exception:
            continue
        walk(child, depth + 1, out)


def application_of(pid):
    """The accessible application of process `pid` on the accessibility bus, or None."""
    # Atspi's names for its interfaces changed; both work in 2.46.
    warnings.simplefilter("ignore", DeprecationWarning)
    Atspi.set_timeout(5000, 20000)
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def main():
    pid = int(sys.argv[1])
    application = application_of(pid)
    if application is None:
        print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    walk(application, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
