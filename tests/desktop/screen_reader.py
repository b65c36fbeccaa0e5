#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small AT-SPI client that reads a program as a screen reader does: it finds the program's
application node on the accessibility bus, walks its tree, does actions and listens for events.
Debian's python3-gi with gir1.2-atspi-2.0; run with the system's /usr/bin/python3.

  screen_reader.py PID application [SECONDS]
      waits until the accessibility bus has an application of that process; prints its name
  screen_reader.py PID controls
      one line per node of every window of the program: depth, role, name, states, text
  screen_reader.py PID action ROLE NAME ACTION [--watch SECONDS EVENT...]
      does the named action of the first node with that role and name and prints how long the
      call took; with --watch it listens first, and prints the program's events of those types
      for SECONDS after the call
  screen_reader.py PID watch SECONDS EVENT...
      the program's events of those types for SECONDS
  screen_reader.py PID text ROLE NAME TEXT
      sets the text of the first editable node with that role and name, as a reader's user
      types it (where no keyboard reaches the program: a Wayland compositor without input)

A watch prints "listening" once its listeners are registered, then each event as
"event<TAB>type<TAB>role<TAB>name<TAB>detail1<TAB>value". Names and states are
read from the program itself, not from the client's cache, so they show what it says now.
"""

import os
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# get_action_name is the call that libatspi 2.46 has for an action's name, deprecated or not.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def fail(message):
    """Ends the client at once, also from within a main-loop callback."""
    print(f"screen_reader.py: {message}", file=sys.stderr, flush=True)
    sys.stdout.flush()
    os._exit(1)


def fresh(node):
    """The node with its cached name and states dropped, so reading them asks the program."""
    node.clear_cache()
    return node


def application(pid, seconds=0.0):
    deadline = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            node = desktop.get_child_at_index(index)
            try:
                if node is not None and node.get_process_id() == pid:
                    return node
            except GLib.Error:
                continue
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def states_of(node):
    return sorted(state.value_nick for state in fresh(node).get_state_set().get_states())


def text_of(node):
    if "Text" not in node.get_interfaces():
        return ""
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def walk(node, depth=0):
    yield depth, node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from walk(child, depth + 1)


def find(app, role, name):
    for _, node in walk(app):
        if node.get_role_name() == role and fresh(node).get_name() == name:
            return node
    fail(f"no {role} named {name!r}")


def action_index(node, name):
    for index in range(Atspi.Action.get_n_actions(node)):
        if Atspi.Action.get_action_name(node, index) == name:
            return index
    fail(f"no action {name!r}")


def watch(app, seconds, event_types, then=None):
    """Prints the program's events of the given types for a number of seconds; with `then`,
    calls it once the listeners have had half a second to reach the program, and counts the
    seconds from there."""
    pid = app.get_process_id()

    def on_event(event):
        source = event.source
        try:
            if source is None or source.get_process_id() != pid:
                return
            value = event.any_data if isinstance(event.any_data, (str, int, bool)) else ""
            print("event", event.type, source.get_role_name(), fresh(source).get_name(),
                  event.detail1, value, sep="\t", flush=True)
        except GLib.Error as error:
            print("event", event.type, "?", "?", event.detail1, error.message, sep="\t",
                  flush=True)

    listener = Atspi.EventListener.new(on_event)
    for event_type in event_types:
        listener.register(event_type)
    loop = GLib.MainLoop()

    def start():
        print("listening", flush=True)
        if then is not None:
            then()
        GLib.timeout_add(int(seconds * 1000), loop.quit)
        return False

    GLib.timeout_add(500 if then is not None else 0, start)
    loop.run()
    for event_type in event_types:
        listener.deregister(event_type)


def do_action(node, role, name, action):
    index = action_index(node, action)
    started = time.monotonic()
    try:
        done = Atspi.Action.do_action(node, index)
    except GLib.Error as error:
        fail(f"{action} on {role} {name!r}: {error.message}")
    print(f"took\t{time.monotonic() - started:.3f}", flush=True)
    if not done:
        fail(f"{action} on {role} {name!r} was refused")


def main(argv):
    if len(argv) < 3:
        fail(__doc__)
    pid, command, args = int(argv[1]), argv[2], argv[3:]
    # A call the program does not answer fails after 5 s instead of libatspi's 25 s default.
    Atspi.set_timeout(5000, 15000)
    if command == "application":
        app = application(pid, float(args[0]) if args else 0.0)
        if app is None:
            fail(f"no application of process {pid} on the accessibility bus")
        print(app.get_name())
        return
    app = application(pid)
    if app is None:
        fail(f"no application of process {pid} on the accessibility bus")
    if command == "controls":
        for depth, node in walk(app):
            if depth == 0:
                continue
            print(depth, node.get_role_name(), fresh(node).get_name(), ",".join(states_of(node)),
                  text_of(node), sep="\t")
    elif command == "action":
        role, name, action = args[:3]
        node = find(app, role, name)
        if args[3:4] == ["--watch"]:
            watch(app, float(args[4]), args[5:], lambda: do_action(node, role, name, action))
        else:
            do_action(node, role, name, action)
    elif command == "watch":
        watch(app, float(args[0]), args[1:])
    elif command == "text":
        role, name, text = args[:3]
        node = find(app, role, name)
        if "EditableText" not in node.get_interfaces():
            fail(f"the {role} named {name!r} takes no text")
        if not Atspi.EditableText.set_text_contents(node, text):
            fail(f"the {role} named {name!r} refused the text {text!r}")
    else:
        fail(f"unknown command {command}")


if __name__ == "__main__":
    main(sys.argv)
