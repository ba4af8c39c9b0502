#!/usr/bin/python3
"""Prints the AT-SPI events of one running program that a screen reader acts on, as it reads them
from the accessibility bus, one a line as they come:

    <event type> TAB <detail1> TAB <source's role> TAB <source's name> TAB <focused|-> TAB <text>

where the fifth field tells whether the source had ATK's focused state when asked, and the last is
the event's text (an inserted or removed text, an announcement) or "-". Prints "ready" once it
listens; runs until it is ended. Needs Debian's python3-gi and gir1.2-atspi-2.0, hence
/usr/bin/python3.
Usage: atspi_events.py <process id>
"""

import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = ["focus:", "object:state-changed:focused", "object:state-changed:showing", "object:text-changed",
          "object:text-caret-moved", "object:announcement"]


def flat(text):
    return " ".join((text or "").split())


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    pid = int(sys.argv[1])
    Atspi.set_timeout(5000, 20000)

    def heard(event):
        try:
            source = event.source
            if source is None or source.get_process_id() != pid:
                return
            focused = source.get_state_set().contains(Atspi.StateType.FOCUSED)
            role, name = source.get_role_name(), flat(source.get_name())
        except GLib.Error:
            return
        text = event.any_data if isinstance(event.any_data, str) else ""
        print(f"{event.type}\t{event.detail1}\t{role}\t{name}\t{'focused' if focused else '-'}\t{flat(text) or '-'}",
              flush=True)

    listener = Atspi.EventListener.new(heard)
    for event_type in EVENTS:
        listener.register(event_type)
    print("ready", flush=True)
    Atspi.event_main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
