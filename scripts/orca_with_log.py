#!/usr/bin/python3
"""Starts Orca (Debian's /usr/bin/orca, unchanged) with its debug log written line by line, so
that a walk can read what Orca spoke while it runs (Orca's own --debug-file buffers its writes
until it ends), and without refusing to start beside another user's Orca on another display
(its launcher looks for any process named orca of the same user).
Usage: orca_with_log.py <debug log> <settings folder>
"""

import importlib.machinery
import sys
import types


def main():
    log_path, prefs = sys.argv[1], sys.argv[2]
    # Debian's launcher script, loaded as a module so that its main() runs here.
    loader = importlib.machinery.SourceFileLoader("orca_launcher", "/usr/bin/orca")
    launcher = types.ModuleType("orca_launcher")
    launcher.__file__ = "/usr/bin/orca"
    loader.exec_module(launcher)

    from orca import debug

    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log_path, "w", buffering=1)
    # This Orca reads its own display and accessibility bus only.
    launcher.otherOrcas = lambda: []
    sys.argv = ["orca", "--user-prefs", prefs]
    sys.exit(launcher.main())


if __name__ == "__main__":
    main()
