#!/usr/bin/python3
"""Listens to the keys of the desktop's applications over AT-SPI as a screen reader does (Orca
registers the same way: every modifier combination, presses and releases, synchronously, allowed
to consume) and prints each key it hears, one a line, as

    pressed|released <keysym in hex> consumed|passed

after a line "ready" once the listener is registered. The keys whose keysyms (in hex) are given
are consumed, as a screen reader consumes its own commands. Ends when its input closes.
Needs Debian's python3-pyatspi, hence /usr/bin/python3.
Usage: atspi_key_listener.py [keysym to consume ...]
"""

import sys
import threading

import pyatspi
from gi.repository import GLib


def main():
    consumed = {int(keysym, 16) for keysym in sys.argv[1:]}

    def heard(event):
        kind = "pressed" if event.type == pyatspi.KEY_PRESSED_EVENT else "released"
        consume = event.id in consumed
        print(f"{kind} {event.id:#x} {'consumed' if consume else 'passed'}", flush=True)
        return consume

    pyatspi.Registry.registerKeystrokeListener(
        heard,
        mask=list(range(256)),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True,
        preemptive=True,
    )
    print("ready", flush=True)

    # The test ends the listener by closing its input.
    def wait_for_end():
        sys.stdin.read()
        GLib.idle_add(pyatspi.Registry.stop)

    threading.Thread(target=wait_for_end, daemon=True).start()
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
