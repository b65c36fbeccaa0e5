#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What KWin shows on its screen, through its ScreenShot2 interface on the session bus.

    kwin_screenshot.py FILE

Writes the picture's pixels to FILE as KWin sends them (4 bytes a pixel, blue, green, red,
alpha) and prints WIDTHxHEIGHT. KWin lets only programs it trusts read the screen; the test
starts it with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1.
"""
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, index)),
        GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
    # KWin keeps writing until the last copy of the pipe's write end is closed: ours goes with
    # the list.
    del fds
    info = reply.unpack()[0]
    # 5 and 6 are QImage's 32-bit formats with alpha (plain and premultiplied), 4 the one without.
    if info.get("type") != "raw" or info.get("format") not in (4, 5, 6):
        sys.exit(f"kwin_screenshot: a picture this script does not read: {info}")
    with open(sys.argv[1], "wb") as out:
        while chunk := os.read(read_end, 1 << 16):
            out.write(chunk)
    print(f"{info['width']}x{info['height']}")


if __name__ == "__main__":
    main()
