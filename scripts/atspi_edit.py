#!/usr/bin/python3
"""Edits and presses elements of one running program over AT-SPI as an assistive technology does,
through the accessibility bus's own D-Bus calls (so that a call's arguments are what a client of
any kind may send). The elements are found by name in the program's tree (scripts/atspi_tree.py).

    atspi_edit.py <pid> insert <name> <text> <claimed length>
        Inserts <text> at the end of the editable text <name>, claiming <claimed length> bytes;
        prints "text TAB <its text afterwards>".
    atspi_edit.py <pid> send <text name> <button name> <count> <prefix>
        Sends <count> pairs of "set the text of <text name> to '<prefix> <i>'" and "press
        <button name>" back to back without waiting for any answer (pipelined), then prints each
        answer in order as "set|press TAB <i> TAB true|false|error: <message>".

Exits 1 when the program or an element is not found. Needs Debian's python3-gi and
gir1.2-atspi-2.0, hence /usr/bin/python3.
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

from atspi_tree import application_of  # noqa: E402

TIMEOUT_MS = 20000


def find_named(accessible, name, depth=0):
    if accessible is None or depth > 40:
        return None
    try:
        if accessible.get_name() == name:
            return accessible
        count = accessible.get_child_count()
    except GLib.Error:
        return None
    for index in range(count):
        try:
            found = find_named(accessible.get_child_at_index(index), name, depth + 1)
        except GLib.Error:
            continue
        if found is not None:
            return found
    return None


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(reply.unpack()[0], flags, None, None)


class Target:
    """An element as its D-Bus calls address it."""

    def __init__(self, bus, accessible):
        self.bus = bus
        self.name = accessible.app.bus_name
        self.path = accessible.path

    def call(self, interface, method, arguments, callback=None, tag=None):
        args = (self.name, self.path, "org.a11y.atspi." + interface, method, arguments, GLib.VariantType("(b)"),
                Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
        if callback is None:
            return self.bus.call_sync(*args).unpack()[0]
        self.bus.call(*args, callback, tag)
        return None


def insert(bus, application, name, text, claimed):
    element = find_named(application, name)
    if element is None:
        print(f"no element named {name!r}", file=sys.stderr)
        return 1
    Target(bus, element).call("EditableText", "InsertText", GLib.Variant("(isi)", (1 << 30, text, claimed)))
    reread = element.get_text_iface()
    print("text\t" + reread.get_text(0, reread.get_character_count()))
    return 0


def send(bus, application, text_name, button_name, count, prefix):
    text_element = find_named(application, text_name)
    button_element = find_named(application, button_name)
    if text_element is None or button_element is None:
        print(f"no element named {text_name!r} or {button_name!r}", file=sys.stderr)
        return 1
    text, button = Target(bus, text_element), Target(bus, button_element)
    answers = {}
    loop = GLib.MainLoop()

    def answered(connection, result, tag):
        try:
            answers[tag] = "true" if connection.call_finish(result).unpack()[0] else "false"
        except GLib.Error as error:
            answers[tag] = "error: " + error.message
        if len(answers) == 2 * count:
            loop.quit()

    for index in range(1, count + 1):
        text.call("EditableText", "SetTextContents", GLib.Variant("(s)", (f"{prefix} {index}",)), answered,
                  ("set", index))
        button.call("Action", "DoAction", GLib.Variant("(i)", (0,)), answered, ("press", index))
    loop.run()
    for index in range(1, count + 1):
        for kind in ("set", "press"):
            print(f"{kind}\t{index}\t{answers[(kind, index)]}")
    return 0


def main():
    pid, command = int(sys.argv[1]), sys.argv[2]
    application = application_of(pid)
    if application is None:
        print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
        return 1
    bus = accessibility_bus()
    if command == "insert":
        return insert(bus, application, sys.argv[3], sys.argv[4], int(sys.argv[5]))
    if command == "send":
        return send(bus, application, sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6])
    print(f"unknown command {command!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
