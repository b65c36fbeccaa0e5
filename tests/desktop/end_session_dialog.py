#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for GNOME Shell's end-session dialog on a private session bus.

    end_session_dialog.py --answer cancel|confirm|wait --log FILE

Owns org.gnome.Shell and serves /org/gnome/SessionManager/EndSessionDialog with the interface
org.gnome.SessionManager.EndSessionDialog, as the shell does for gnome-session: Open(u type,
u timestamp, u seconds_to_stay_open, ao inhibitors) shows the dialog; the user's choice comes
back as a signal. Here the user answers at once, so no test waits for the dialog's countdown:
right after Open has been answered, "cancel" emits Canceled and then Closed (the user pressed
Cancel), "confirm" emits ConfirmedShutdown (the user pressed Power Off), and "wait" emits
nothing (the dialog stays open, as while the user has not chosen). Close() closes it.

Each call is appended to FILE as one line, "Open TYPE SECONDS INHIBITOR-COUNT" or "Close", and
each signal sent as "emitted NAME". Prints "ready" once it owns the name; ends when the bus goes
away or it is terminated. It refuses a DBUS_SESSION_BUS_ADDRESS that is unset or empty.
"""

import argparse
import os
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE = "org.gnome.SessionManager.EndSessionDialog"
PATH = "/org/gnome/SessionManager/EndSessionDialog"
NAME = "org.gnome.Shell"
INTROSPECTION = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="Open">
      <arg type="u" name="type" direction="in"/>
      <arg type="u" name="arg_1" direction="in"/>
      <arg type="u" name="max_wait" direction="in"/>
      <arg type="ao" name="inhibitors" direction="in"/>
    </method>
    <method name="Close"/>
    <signal name="ConfirmedLogout"/>
    <signal name="ConfirmedReboot"/>
    <signal name="ConfirmedShutdown"/>
    <signal name="Canceled"/>
    <signal name="Closed"/>
  </interface>
</node>
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--answer", choices=("cancel", "confirm", "wait"), required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("end_session_dialog: DBUS_SESSION_BUS_ADDRESS is not set", file=sys.stderr)
        return 2

    log = open(options.log, "a", buffering=1, encoding="utf-8")
    loop = GLib.MainLoop()
    connection = Gio.DBusConnection.new_for_address_sync(
        os.environ["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None,
        None,
    )
    connection.set_exit_on_close(False)
    connection.connect("closed", lambda *_: loop.quit())

    def emit(name):
        log.write(f"emitted {name}\n")
        connection.emit_signal(None, PATH, INTERFACE, name, None)
        return GLib.SOURCE_REMOVE

    def answer_user():
        if options.answer == "cancel":
            emit("Canceled")
            emit("Closed")
        elif options.answer == "confirm":
            emit("ConfirmedShutdown")
        return GLib.SOURCE_REMOVE

    def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "Open":
            kind, _timestamp, seconds, inhibitors = parameters.unpack()
            log.write(f"Open {kind} {seconds} {len(inhibitors)}\n")
            invocation.return_value(None)
            # After the answer has gone out, as the shell's dialog is shown before anyone can
            # press a button in it.
            GLib.idle_add(answer_user)
        elif method == "Close":
            log.write("Close\n")
            invocation.return_value(None)
        else:
            invocation.return_dbus_error(
                "org.freedesktop.DBus.Error.UnknownMethod", f"no method {method}"
            )

    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    connection.register_object(PATH, node.interfaces[0], on_call, None, None)
    owned = connection.call_sync(
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "RequestName",
        GLib.Variant("(su)", (NAME, 4)),  # DBUS_NAME_FLAG_DO_NOT_QUEUE
        GLib.VariantType("(u)"),
        Gio.DBusCallFlags.NONE,
        10000,
        None,
    ).unpack()[0]
    if owned != 1:  # DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
        print(f"end_session_dialog: {NAME} is owned already", file=sys.stderr)
        return 1
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
