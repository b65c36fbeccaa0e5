#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""tumblin against a peer shutdown timer and the floor reference, side by side in one run.

Start-up (exec to the first viewable top-level window and to its first complete paint) and
memory after settling come from alternating runs of the two programs under startup_probe, on one
virtual display. Idle cost (CPU time and wake-ups over an idle period, and the CPU of the X
server of each program's own virtual display) comes from rounds in which tumblin runs shown and
disarmed, shown and armed, and hidden and armed, next to the peer and the floor reference (the
mandated idle work in plain C on xcb), shown and then minimised. Instruction counts of the
periodic steps come from step_callgrind under callgrind. Last, tumblin in the StatusNotifierItem
hosts of xfce4-panel, Plasma (its tray applet alone) and waybar (on sway headless), beside tumblin
in trayer's XEmbed tray, side by side: each host's CPU and its display server's beside tumblin's.

The peer is a shutdown timer too, and it must never be armed: it is started without any
argument (the probe cannot pass one), with a fresh HOME, after every keystroke and click of the
run has been sent to tumblin, and it receives none. Both programs run as an account without the
rights to power the machine off (when the harness runs as root), with a private system bus on
which no login manager listens and a private session bus.
"""

import argparse
import datetime
import glob
import json
import math
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

UNPRIVILEGED = (65534, 65534)  # nobody, nogroup

# The tests' wait for a window manager that manages new windows; the benchmarks' desktop waits
# the same way.
WINDOW_MANAGER_READY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                    "tests", "desktop", "window_manager_ready")

# tumblin's window, in client coordinates: the switch's middle and its group box caption row.
SWITCH_POINT = (284, 67)
CAPTION_CROP = (232, 0, 105, 20)


def log(message):
    print(message, file=sys.stderr, flush=True)


class Desktop:
    """A virtual display (Xvfb) of its own with a window manager and a tray host, so that the X
    server's work for the one program on it can be counted apart."""

    def __init__(self, session, width=1024, height=768):
        read_end, write_end = os.pipe()
        self.xvfb = session._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                    f"{width}x{height}x24", "-nolisten", "tcp"], "xvfb",
                                   pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not report its display")
        self.display = ":" + number
        self.env = {"PATH": "/usr/bin:/bin", "DISPLAY": self.display, "LANG": "C.UTF-8",
                    "TZ": "UTC", "HOME": session.root}
        session._spawn(["openbox", "--sm-disable"], "openbox" + number, env=self.env)
        # Until it manages a probe window, openbox may leave a new window unmanaged.
        if subprocess.run([WINDOW_MANAGER_READY, "10"], env=self.env).returncode != 0:
            raise RuntimeError(f"openbox did not start (logs in {session.root})")
        self.trayer = session._spawn(["trayer", "--edge", "bottom", "--align", "right",
                                      "--widthtype", "request", "--height", "24",
                                      "--SetDockType", "true"], "trayer" + number, env=self.env)
        session._wait_for("trayer", lambda: subprocess.run(
            ["xdotool", "search", "--class", "trayer"], env=self.env,
            stdout=subprocess.DEVNULL).returncode == 0)


class Session:
    """A virtual display with a window manager and a tray host, and two private buses; more
    such displays on demand, one for each program whose X server is measured."""

    def __init__(self, width=1024, height=768):
        self.root = tempfile.mkdtemp(prefix="tumblin-bench-")
        os.chmod(self.root, 0o755)
        self.processes = []
        self.as_root = os.geteuid() == 0
        try:
            self._start(width, height)
        except BaseException:
            self.stop()
            raise

    def _spawn(self, argv, name, unprivileged=False, **kwargs):
        if unprivileged and self.as_root:
            argv = ["setpriv", f"--reuid={UNPRIVILEGED[0]}", f"--regid={UNPRIVILEGED[1]}",
                    "--clear-groups", "--no-new-privs", *argv]
        out = open(os.path.join(self.root, name + ".log"), "w")
        process = subprocess.Popen(argv, stdout=kwargs.pop("stdout", out), stderr=out,
                                   stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def _wait_for(self, what, check, seconds=10):
        deadline = time.monotonic() + seconds
        while not check():
            if time.monotonic() > deadline:
                raise RuntimeError(f"{what} did not start (logs in {self.root})")
            time.sleep(0.05)

    def _start(self, width, height):
        self.desktop = self.new_desktop(width, height)
        base_env = self.desktop.env
        # Two private buses, owned by the programs' account so that they may connect: the
        # session bus, and one that stands for the system bus, where no login manager exists.
        self.buses = {}
        bus_dir = os.path.join(self.root, "buses")
        os.mkdir(bus_dir, 0o755)
        if self.as_root:
            os.chown(bus_dir, *UNPRIVILEGED)
        for name in ("session", "system"):
            socket = os.path.join(bus_dir, name)
            process = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   f"--address=unix:path={socket}", "--print-address=1"],
                                  name + "_bus", unprivileged=True, stdout=subprocess.PIPE,
                                  env=base_env)
            address = process.stdout.readline().decode().strip()
            if not address:
                raise RuntimeError(f"the private {name} bus did not start")
            self.buses[name] = address
        self.base_env = base_env

    def new_desktop(self, width=1024, height=768):
        return Desktop(self, width, height)

    def program_env(self, home, desktop=None):
        """The whole environment of a measured program: nothing from the caller's."""
        runtime = os.path.join(home, ".runtime")
        os.mkdir(runtime, 0o700)
        env = dict(self.base_env)
        if desktop is not None:
            env["DISPLAY"] = desktop.display
        env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "DBUS_SESSION_BUS_ADDRESS": self.buses["session"],
                    "DBUS_SYSTEM_BUS_ADDRESS": self.buses["system"]})
        if self.as_root:
            os.chown(runtime, *UNPRIVILEGED)
        return env

    def fresh_home(self):
        home = tempfile.mkdtemp(prefix="home-", dir=self.root)
        if self.as_root:
            os.chown(home, *UNPRIVILEGED)
        return home

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []
        shutil.rmtree(self.root, ignore_errors=True)


def run_text(argv, env, check=False):
    result = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, check=check)
    return result.stdout


class Harness:
    def __init__(self, args, session):
        self.args = args
        self.session = session
        self.env = session.base_env
        self.probe_options = ["--observe-ms", str(args.observe_ms), "--settled-ms",
                              str(args.settled_ms)]

    # --- start-up ------------------------------------------------------------------------

    def probe_once(self, program, keep=False, desktop=None, env_update=None):
        home = self.session.fresh_home()
        env = self.session.program_env(home, desktop)
        env.update(env_update or {})
        argv = [self.args.probe, *self.probe_options,
                "--log", os.path.join(home, "program.log")]
        if keep:
            argv.append("--keep")
        argv += ["--", program]
        if keep:
            process = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, text=True)
            line = process.stdout.readline()
            if not line:
                process.wait()
                raise RuntimeError(f"startup_probe failed for {program}")
            result = json.loads(line)
            result["probe"] = process
            result["home"] = home
            return result
        done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, text=True)
        shutil.rmtree(home, ignore_errors=True)
        if done.returncode != 0:
            raise RuntimeError(f"startup_probe failed for {program}")
        return json.loads(done.stdout)

    def startup(self):
        programs = {"tumblin": self.args.tumblin, "peer": self.args.peer}
        results = {"tumblin": [], "peer": []}
        log("warming up: one unmeasured start of each program")
        for program in programs.values():
            self.probe_once(program)
        for run in range(self.args.runs):
            order = ["tumblin", "peer"] if run % 2 == 0 else ["peer", "tumblin"]
            for name in order:
                result = self.probe_once(programs[name])
                results[name].append(result)
                log(f"start-up {run + 1}/{self.args.runs} {name}: viewable "
                    f"{result['viewable_ms']:.1f} ms, painted {fmt(result['painted_ms'])} ms, "
                    f"peak RSS {result['vm_hwm_kib']} KiB, PSS {result['pss_kib']} KiB")
                time.sleep(0.2)
        return results

    # --- idle ----------------------------------------------------------------------------

    def xdotool(self, *argv, env=None):
        return run_text(["xdotool", *argv], env or self.env, check=True)

    def caption_red_columns(self, window, env):
        crop = "{2}x{3}+{0}+{1}".format(*CAPTION_CROP)
        picture = subprocess.run(["import", "-window", str(window), "-crop", crop, "+repage",
                                  "png:-"], env=env, stdout=subprocess.PIPE,
                                 check=True).stdout
        columns = subprocess.run(["convert", "png:-", "-fill", "black", "+opaque", "#FF0000",
                                  "-fill", "white", "-opaque", "#FF0000", "-scale", "x1!",
                                  "-threshold", "1%", "txt:-"], input=picture,
                                 stdout=subprocess.PIPE, check=True).stdout.decode()
        return columns.count("#FFFFFF")

    def arm(self, window, env):
        """Types an hour three hours ahead and the current minute, and flips the switch."""
        before = self.caption_red_columns(window, env)
        self.xdotool("windowactivate", "--sync", str(window), env=env)
        active = self.xdotool("getactivewindow", env=env).strip()
        if active != str(window):
            raise RuntimeError(f"tumblin's window {window} did not take the focus")
        now = datetime.datetime.now(datetime.timezone.utc)
        hour = (now.hour + 3) % 24
        self.xdotool("type", "--delay", "30", f"{hour:02d}", env=env)
        self.xdotool("key", "Tab", env=env)
        self.xdotool("type", "--delay", "30", f"{now.minute:02d}", env=env)
        self.xdotool("mousemove", "--window", str(window), str(SWITCH_POINT[0]),
                     str(SWITCH_POINT[1]), "click", "1", env=env)
        deadline = time.monotonic() + 5
        while self.caption_red_columns(window, env) <= before:
            if time.monotonic() > deadline:
                raise RuntimeError("tumblin did not arm: its caption did not change")
            time.sleep(0.1)
        return f"{hour:02d}:{now.minute:02d}"

    def window_state(self, window, env):
        state = run_text(["xprop", "-id", str(window), "WM_STATE"], env)
        match = re.search(r"window state: (\w+)", state)
        map_state = re.search(r"Map State: (\w+)",
                              run_text(["xwininfo", "-id", str(window)], env))
        return {"wm_state": match.group(1) if match else "Withdrawn",
                "map_state": map_state.group(1) if map_state else "gone"}

    def minimise(self, window, env):
        self.xdotool("windowminimize", str(window), env=env)
        deadline = time.monotonic() + 3
        while self.window_state(window, env)["map_state"] == "IsViewable":
            if time.monotonic() > deadline:
                break
            time.sleep(0.05)
        time.sleep(0.3)
        return self.window_state(window, env)

    def idle_round(self, number, desktops):
        tumblin = {}
        peer = None
        started = []
        try:
            # Each program on a desktop of its own. Every keystroke and click of the round goes
            # to tumblin before the peer starts.
            for state in ("shown_disarmed", "shown_armed", "hidden_armed"):
                instance = self.probe_once(self.args.tumblin, keep=True,
                                           desktop=desktops["tumblin " + state])
                started.append(instance)
                instance["window"] = instance["windows"][0]["id"]
                tumblin[state] = instance
            time.sleep(0.3)
            for state in ("shown_armed", "hidden_armed"):
                tumblin[state]["armed_for"] = self.arm(tumblin[state]["window"],
                                                       desktops["tumblin " + state].env)
            hidden = self.minimise(tumblin["hidden_armed"]["window"],
                                   desktops["tumblin hidden_armed"].env)
            tumblin["hidden_armed"]["hidden_as"] = hidden

            floor = self.probe_once(self.args.floor, keep=True, desktop=desktops["floor"])
            started.append(floor)
            floor_caret = self.start_caret_floor(desktops["floor caret"])
            started.append(floor_caret)
            peer = self.probe_once(self.args.peer, keep=True, desktop=desktops["peer"])
            started.append(peer)
            main = next((w for w in peer["windows"] if "qshutdown" in w["title"].lower()),
                        peer["windows"][-1])
            time.sleep(self.args.observe_ms / 1000)

            def watched(name, instance):
                return (instance["pid"], desktops[name].xvfb.pid)

            log(f"idle round {number}: {self.args.idle:g} s shown (tumblin disarmed and armed "
                f"for {tumblin['shown_armed']['armed_for']} UTC; peer disarmed; floor)")
            first = self.measure({
                "tumblin shown_disarmed": watched("tumblin shown_disarmed",
                                                  tumblin["shown_disarmed"]),
                "tumblin shown_armed": watched("tumblin shown_armed", tumblin["shown_armed"]),
                "peer shown_disarmed": watched("peer", peer),
                "floor shown": watched("floor", floor),
                "floor caret shown": watched("floor caret", floor_caret)})
            peer_hidden = self.minimise(main["id"], desktops["peer"].env)
            floor_hidden = self.minimise(floor["windows"][0]["id"], desktops["floor"].env)
            log(f"idle round {number}: {self.args.idle:g} s hidden (tumblin "
                f"{hidden['wm_state']}, armed; peer {peer_hidden['wm_state']}, disarmed; floor "
                f"{floor_hidden['wm_state']})")
            second = self.measure({
                "tumblin hidden_armed": watched("tumblin hidden_armed", tumblin["hidden_armed"]),
                "peer hidden_disarmed": watched("peer", peer),
                "floor hidden": watched("floor", floor)})
            result = {**first, **second}
            result["tumblin hidden_armed"]["hidden_as"] = hidden
            result["peer hidden_disarmed"]["hidden_as"] = peer_hidden
            result["floor hidden"]["hidden_as"] = floor_hidden
            for key, value in result.items():
                log(f"  {key}: CPU {value['cpu_ms']:.1f} ms, X server {value['x_cpu_ms']:.1f} ms, "
                    f"{value['wakeups_per_s']:.1f} wake-ups/s")
            return result
        finally:
            self.stop_kept(started)

    @staticmethod
    def stop_kept(started):
        """Ends the programs started with keep=True, the last started first, and removes their
        homes."""
        for instance in reversed(started):
            instance["probe"].send_signal(signal.SIGTERM)
        for instance in started:
            instance["probe"].wait()
            shutil.rmtree(instance["home"], ignore_errors=True)

    def start_caret_floor(self, desktop):
        """The floor reference with the caret blinking in its hours field: the work of a shown,
        disarmed window, whose hours field has the focus."""
        return self.probe_once(self.args.floor, keep=True, desktop=desktop,
                               env_update={"FLOOR_CARET_FLASH_MS": str(CARET_FLASH_MS)})

    def measure(self, pids, with_children=False):
        """Counts each program (pid) and the X server of its desktop (xvfb) over the period;
        with_children, also the processes the program started (a panel's plugins)."""
        def counters(pid):
            total = task_counters(pid)
            if with_children:
                for child in descendants(pid):
                    try:
                        extra = task_counters(child)
                    except (FileNotFoundError, ProcessLookupError):
                        continue
                    for key in ("cpu_ns", "switches", "voluntary", "ticks"):
                        total[key] += extra[key]
            return total

        before = {name: counters(pid) for name, (pid, _) in pids.items()}
        before_x = {name: task_counters(xvfb) for name, (_, xvfb) in pids.items()}
        start = time.monotonic()
        time.sleep(self.args.idle)
        seconds = time.monotonic() - start
        result = {}
        for name, (pid, xvfb) in pids.items():
            after = counters(pid)
            after_x = task_counters(xvfb)
            result[name] = {
                "x_cpu_ms": (after_x["cpu_ns"] - before_x[name]["cpu_ns"]) / 1e6,
                "seconds": seconds,
                "cpu_ms": (after["cpu_ns"] - before[name]["cpu_ns"]) / 1e6,
                "cpu_ticks_ms": (after["ticks"] - before[name]["ticks"]) * 1000 /
                                os.sysconf("SC_CLK_TCK"),
                "wakeups_per_s": (after["switches"] - before[name]["switches"]) / seconds,
                "voluntary_per_s": (after["voluntary"] - before[name]["voluntary"]) / seconds,
                "threads": len(after["tids"]),
                "threads_changed": after["tids"] != before[name]["tids"],
                "vm_hwm_kib": after["vm_hwm_kib"],
            }
        return result

    def idle(self):
        desktops = {name: self.session.new_desktop() for name in (
            "tumblin shown_disarmed", "tumblin shown_armed", "tumblin hidden_armed", "peer",
            "floor", "floor caret")}
        return [self.idle_round(number + 1, desktops) for number in range(self.args.rounds)]

    # --- heap allocations of the running program ---------------------------------------

    def allocations(self):
        """tumblin shown and disarmed, shown and armed, and armed and hidden to the tray, each
        on a desktop of its own with the allocation counter preloaded: its heap allocations over
        one idle period after it settled, on the main thread (where the ticks run) and on the
        others (the tray's frames' thread, Qt's X event reader)."""
        states = ("shown_disarmed", "shown_armed", "hidden_armed")
        desktops = {state: self.session.new_desktop() for state in states}
        started = []
        try:
            instances = {}
            for state in states:
                counts = os.path.join(self.session.root, f"allocations.{state}")
                with open(counts, "wb") as out:
                    out.write(bytes(ALLOCATION_PAGE))
                wrapper = os.path.join(self.session.root, f"counted.{state}")
                with open(wrapper, "w") as out:
                    # Only the program is counted, not the probe that starts it. Without TZ,
                    # as on most desktops, where the C library reads the system's zone file.
                    out.write(f"#!/bin/sh\nexec env -u TZ LD_PRELOAD={self.args.allocation_counter} "
                              f"TUMBLIN_ALLOCATION_COUNTS={counts} {self.args.tumblin}\n")
                os.chmod(wrapper, 0o755)
                if self.session.as_root:
                    os.chown(counts, *UNPRIVILEGED)
                instance = self.probe_once(wrapper, keep=True, desktop=desktops[state])
                started.append(instance)
                instance["window"] = instance["windows"][0]["id"]
                instance["counts"] = counts
                instances[state] = instance
            time.sleep(0.3)
            for state in ("shown_armed", "hidden_armed"):
                self.arm(instances[state]["window"], desktops[state].env)
            hidden = self.minimise(instances["hidden_armed"]["window"],
                                   desktops["hidden_armed"].env)
            # The settle point: the start, the arming and the hiding are over.
            time.sleep(self.args.observe_ms / 1000)
            log(f"allocations: {self.args.idle:g} s of tumblin with the allocation counter "
                f"(hidden: {hidden['wm_state']})")
            before = {state: read_allocations(i["counts"]) for state, i in instances.items()}
            start = time.monotonic()
            time.sleep(self.args.idle)
            seconds = time.monotonic() - start
            result = {}
            for state, instance in instances.items():
                after = read_allocations(instance["counts"])
                result[state] = {key: after[key] - before[state][key] for key in after}
                result[state]["seconds"] = seconds
                result[state]["hidden_as"] = hidden if state == "hidden_armed" else None
                log(f"  {state}: {result[state]['main_thread']} allocations on the main thread, "
                    f"{result[state]['other_threads']} on the others")
            return result
        finally:
            self.stop_kept(started)

    # --- StatusNotifierItem hosts beside the XEmbed tray ----------------------------------

    def private_bus(self, name):
        """A session bus of its own, owned by the programs' account; its address."""
        bus_dir = tempfile.mkdtemp(prefix=f"bus-{name}-", dir=self.session.root)
        os.chmod(bus_dir, 0o755)
        if self.session.as_root:
            os.chown(bus_dir, *UNPRIVILEGED)
        bus = self.session._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   f"--address=unix:path={bus_dir}/session",
                                   "--print-address=1"], f"{name}_bus", unprivileged=True,
                                  stdout=subprocess.PIPE, env=self.session.base_env)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError(f"the private bus for {name} did not start")
        return address

    def as_owner(self):
        # A private bus takes only its owner's connections.
        return (["setpriv", f"--reuid={UNPRIVILEGED[0]}", f"--regid={UNPRIVILEGED[1]}",
                 "--clear-groups"] if self.session.as_root else [])

    def bus_text(self, env, *argv):
        return run_text([*self.as_owner(), "dbus-send", "--session", "--print-reply", *argv], env)

    def watcher_on_bus(self, env):
        return "boolean true" in self.bus_text(
            env, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.kde.StatusNotifierWatcher")

    def watcher_has(self, env, pid):
        return f"org.kde.StatusNotifierItem-{pid}-" in self.bus_text(
            env, "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
            "string:RegisteredStatusNotifierItems")

    def host_home(self, name):
        home = tempfile.mkdtemp(prefix=f"home-{name}-", dir=self.session.root)
        for sub in ("config", "cache", "data", "runtime"):
            os.mkdir(os.path.join(home, sub), 0o700)
        return home

    def own_tree(self, home):
        if self.session.as_root:
            for root, dirs, files in os.walk(home):
                for name in [*dirs, *files]:
                    os.chown(os.path.join(root, name), *UNPRIVILEGED)
            os.chown(home, *UNPRIVILEGED)

    def xfce_panel_host(self):
        """xfce4-panel with only its notification area (its watcher and host), on X11."""
        desktop = self.session.new_desktop()
        home = self.host_home("xfce")
        channels = os.path.join(home, "config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channels)
        shutil.copyfile(XFCE_PANEL_CHANNEL, os.path.join(channels, "xfce4-panel.xml"))
        self.own_tree(home)
        env = dict(desktop.env, HOME=home, DBUS_SESSION_BUS_ADDRESS=self.private_bus("xfce"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"))
        xfconfd = next(iter(sorted(glob.glob("/usr/lib/*/xfce4/xfconf/xfconfd"))), None)
        if xfconfd is None:
            raise RuntimeError("no xfconfd")
        self.session._spawn([xfconfd], "xfconfd", unprivileged=True, env=env)
        panel = self.session._spawn(["xfce4-panel"], "xfce4-panel", unprivileged=True, env=env)
        self.session._wait_for("xfce4-panel's StatusNotifierWatcher",
                               lambda: self.watcher_on_bus(env), 30)
        return {"host": panel, "display_server": desktop.xvfb.pid, "env": env,
                "desktop": desktop}

    def plasma_host(self):
        """Plasma's tray applet alone (plasmawindowed org.kde.plasma.systemtray), with kded5's
        StatusNotifierWatcher, on X11."""
        desktop = self.session.new_desktop()
        home = self.host_home("plasma")
        self.own_tree(home)
        env = dict(desktop.env, HOME=home, DBUS_SESSION_BUS_ADDRESS=self.private_bus("plasma"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
        # kded5 starts configuration updates of its own that may outlive it: a session of its
        # own, ended whole.
        kded = self.session._spawn(["kded5"], "kded5", unprivileged=True, env=env,
                                   start_new_session=True)
        self.sessions_to_end.append(kded.pid)
        # About 30 s the first time, in a fresh home; the watcher is a module loaded on request.
        self.session._wait_for("kded5", lambda: "boolean" in self.bus_text(
            env, "--dest=org.kde.kded5", "/kded", "org.kde.kded5.loadModule",
            "string:statusnotifierwatcher"), 120)
        self.session._wait_for("kded5's StatusNotifierWatcher",
                               lambda: self.watcher_on_bus(env), 20)
        applet = self.session._spawn(["plasmawindowed", "org.kde.plasma.systemtray"],
                                     "plasmawindowed", unprivileged=True, env=env)
        self.session._wait_for("Plasma's tray applet", lambda: subprocess.run(
            ["xdotool", "search", "--name", "^System Tray$"], env=desktop.env,
            stdout=subprocess.DEVNULL).returncode == 0, 90)
        return {"host": applet, "display_server": desktop.xvfb.pid, "env": env,
                "desktop": desktop}

    def waybar_host(self):
        """waybar with its tray alone, on sway headless (the compositor stands for the X
        server)."""
        home = self.host_home("waybar")
        runtime = os.path.join(home, "runtime")
        config = os.path.join(home, "config")
        with open(os.path.join(config, "sway.conf"), "w") as out:
            out.write("xwayland disable\noutput HEADLESS-1 resolution 1024x768 position 0 0\n")
        os.makedirs(os.path.join(config, "waybar"))
        with open(os.path.join(config, "waybar", "config"), "w") as out:
            out.write('{ "layer": "top", "position": "top", "height": 24, '
                      '"modules-right": ["tray"], "tray": { "icon-size": 16, "spacing": 4 } }\n')
        with open(os.path.join(config, "waybar", "style.css"), "w") as out:
            out.write("* { font-size: 12px; } window#waybar { background: #303030; }\n")
        self.own_tree(home)
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TZ": "UTC", "HOME": home,
               "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": config,
               "DBUS_SESSION_BUS_ADDRESS": self.private_bus("waybar")}
        sway = self.session._spawn(["sway", "--config", os.path.join(config, "sway.conf")],
                                   "sway", unprivileged=True,
                                   env=dict(env, WLR_BACKENDS="headless",
                                            WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"))
        self.session._wait_for("sway", lambda: glob.glob(os.path.join(runtime, "wayland-*")), 20)
        socket = sorted(p for p in glob.glob(os.path.join(runtime, "wayland-*"))
                        if not p.endswith(".lock"))[0]
        env.update(WAYLAND_DISPLAY=os.path.basename(socket), XDG_SESSION_TYPE="wayland")
        bar = self.session._spawn(["waybar", "--config", os.path.join(config, "waybar", "config"),
                                   "--style", os.path.join(config, "waybar", "style.css")],
                                  "waybar", unprivileged=True, env=env)
        self.session._wait_for("waybar's StatusNotifierWatcher",
                               lambda: self.watcher_on_bus(env), 30)
        return {"host": bar, "display_server": sway.pid, "env": env, "desktop": None}

    def sni_hosts(self):
        """tumblin in the notification areas that take StatusNotifierItems (xfce4-panel's,
        Plasma's tray applet, waybar's) and, as the reference, in trayer's XEmbed tray, side by
        side for one idle period: a StatusNotifierItem host fetches and draws every new picture,
        so its CPU and its display server's are counted beside tumblin's."""
        self.sessions_to_end = []
        try:
            setups = {}
            xembed = self.session.new_desktop()
            setups["XEmbed"] = {"host": xembed.trayer, "display_server": xembed.xvfb.pid,
                                "env": dict(xembed.env,
                                            DBUS_SESSION_BUS_ADDRESS=self.session.buses[
                                                "session"]), "desktop": xembed}
            for name, start in (("xfce4-panel", self.xfce_panel_host),
                                ("Plasma", self.plasma_host), ("waybar", self.waybar_host)):
                try:
                    setups[name] = start()
                except (RuntimeError, OSError, IndexError) as error:
                    log(f"sni hosts: {name} not measured: {error}")
            programs = {}
            for name, setup in setups.items():
                home = self.session.fresh_home()
                env = self.session.program_env(home, setup["desktop"])
                env["DBUS_SESSION_BUS_ADDRESS"] = setup["env"]["DBUS_SESSION_BUS_ADDRESS"]
                if setup["desktop"] is None:
                    env.pop("DISPLAY", None)
                    env.update(WAYLAND_DISPLAY=os.path.join(setup["env"]["XDG_RUNTIME_DIR"],
                                                            setup["env"]["WAYLAND_DISPLAY"]),
                               XDG_SESSION_TYPE="wayland")
                programs[name] = self.session._spawn([self.args.tumblin], "tumblin-" + name,
                                                     unprivileged=True, env=env)
            for name, program in programs.items():
                if name != "XEmbed":
                    self.session._wait_for(f"tumblin's item in {name}", lambda: self.watcher_has(
                        setups[name]["env"], program.pid), 30)
            # Past the start-up and the hosts' first fetches and layouts.
            time.sleep(5)
            log(f"sni hosts: {self.args.idle:g} s with tumblin's item in "
                f"{', '.join(setups)}, side by side")
            watched = {}
            for name, setup in setups.items():
                watched["tumblin " + name] = (programs[name].pid, setup["display_server"])
                watched["host " + name] = (setup["host"].pid, setup["display_server"])
            result = self.measure(watched, with_children=True)
            for name in setups:
                program, host = result["tumblin " + name], result["host " + name]
                log(f"  {name}: tumblin CPU {program['cpu_ms']:.1f} ms, "
                    f"{program['wakeups_per_s']:.1f} wake-ups/s; host {host['cpu_ms']:.1f} ms; "
                    f"display server {program['x_cpu_ms']:.1f} ms")
            return {"hosts": list(setups), **result}
        finally:
            for group in self.sessions_to_end:
                try:
                    os.killpg(group, signal.SIGTERM)
                except ProcessLookupError:
                    pass

    # --- instruction counts --------------------------------------------------------------

    def steps(self):
        results = {}
        home = self.session.fresh_home()
        env = self.session.program_env(home)
        for step in self.args.step_names:
            out = os.path.join(home, f"callgrind.{step}")
            argv = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                    f"--callgrind-out-file={out}", self.args.steps_driver, step,
                    str(self.args.step_count)]
            done = subprocess.run(argv, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                log(f"step {step}: the driver failed:\n{done.stdout}{done.stderr}")
                results[step] = {"error": (done.stdout + done.stderr).strip().splitlines()[-1:]}
                continue
            report = json.loads(done.stdout.strip().splitlines()[-1])
            if not report.get("measured"):
                results[step] = report
                log(f"step {step}: {report.get('reason', 'not measured')}")
                continue
            totals = callgrind_total(out)
            report["instructions_per_step"] = totals / report["steps"]
            for kind, count in callgrind_calls(out).items():
                report[f"{kind}_per_step"] = count / report["steps"]
            results[step] = report
            log(f"step {step}: {report['instructions_per_step']:.0f} instructions, "
                f"{report['allocations_per_step']:.2f} allocations, "
                f"{report['image_decodes_per_step']:.2f} image decodes, "
                f"{report['paints_per_step']:.2f} paint events per step")
        shutil.rmtree(home, ignore_errors=True)
        return results


# The allocation counter's shared page (bench/desktop/allocation_counter.c): four 64-bit counts,
# allocations and bytes of the main thread, then of the other threads.
ALLOCATION_PAGE = 4096
ALLOCATION_FIELDS = ("main_thread", "main_thread_bytes", "other_threads", "other_threads_bytes")


def read_allocations(path):
    import struct
    with open(path, "rb") as counts:
        return dict(zip(ALLOCATION_FIELDS, struct.unpack("<4Q", counts.read(32))))


def callgrind_total(path):
    """The instructions counted while instrumentation was on ("totals:"; with instrumentation
    off at start, "summary:" may read 0)."""
    counts = {}
    with open(path) as out:
        for line in out:
            if line.startswith(("summary:", "totals:")):
                counts[line.split(":")[0]] = int(line.split()[1])
    if not counts:
        raise RuntimeError(f"no totals in {path}")
    return counts.get("totals", counts.get("summary"))


# Calls counted per step besides the instructions: what a periodic step should not need.
COUNTED_CALLS = {
    "allocations": re.compile(r"^(malloc|calloc|realloc|operator new(\[\])?\(.*)$"),
    "image_decodes": re.compile(r"^(QImageReader::read\(QImage\*\)|"
                                r"QImage::QImage\(char const\* const\*\))$"),
}


def callgrind_calls(path):
    """How often functions of each COUNTED_CALLS kind were called while instrumented, from the
    call lines of a callgrind output (names are given once as "(id) name", then as "(id)")."""
    names = {}
    counts = dict.fromkeys(COUNTED_CALLS, 0)
    callee = None
    name_line = re.compile(r"^c?fn=\((\d+)\)(?: (.*))?$")
    with open(path) as out:
        for line in out:
            match = name_line.match(line.rstrip("\n"))
            if match:
                number, name = match.groups()
                if name is not None:
                    names[number] = name
                callee = names.get(number) if line.startswith("cfn=") else None
                continue
            if line.startswith("calls=") and callee is not None:
                for kind, pattern in COUNTED_CALLS.items():
                    if pattern.match(callee):
                        counts[kind] += int(line.split("=")[1].split()[0])
                callee = None
    return counts


def descendants(pid):
    """Every process below `pid`, from the kernel's lists of each thread's children."""
    found = []
    pending = [pid]
    while pending:
        current = pending.pop()
        try:
            tids = os.listdir(f"/proc/{current}/task")
        except FileNotFoundError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{current}/task/{tid}/children") as children:
                    for child in children.read().split():
                        found.append(int(child))
                        pending.append(int(child))
            except FileNotFoundError:
                continue
    return found


# xfce4-panel with only its notification area, whose StatusNotifierWatcher and host take the
# items of the programs on its session bus: the tests' configuration of it.
XFCE_PANEL_CHANNEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                  "tests", "desktop", "xfce4-panel.xml")


def task_counters(pid):
    """CPU time and context switches of every thread of a process, from /proc."""
    counters = {"cpu_ns": 0, "switches": 0, "voluntary": 0, "tids": set()}
    task_dir = f"/proc/{pid}/task"
    for tid in os.listdir(task_dir):
        try:
            with open(f"{task_dir}/{tid}/schedstat") as stat:
                counters["cpu_ns"] += int(stat.read().split()[0])
            with open(f"{task_dir}/{tid}/status") as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        value = int(line.split()[1])
                        counters["voluntary"] += value
                        counters["switches"] += value
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        counters["switches"] += int(line.split()[1])
        except FileNotFoundError:
            continue
        counters["tids"].add(tid)
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
        # utime and stime, of all threads that ever ran, in clock ticks.
        counters["ticks"] = int(fields[11]) + int(fields[12])
    with open(f"/proc/{pid}/status") as status:
        counters["vm_hwm_kib"] = next(int(line.split()[1]) for line in status
                                      if line.startswith("VmHWM:"))
    return counters


# --- report ------------------------------------------------------------------------------

# Qt's cursor flash time where the desktop sets none, as on the benchmark's displays (no
# XSETTINGS manager): the caret toggles every half of it.
CARET_FLASH_MS = 1000


def caret_floor_rows(add, idle):
    """The shown, disarmed window against the floor that also blinks the caret."""
    if not idle or any("floor caret shown" not in r for r in idle):
        return
    seconds = median(r["floor caret shown"]["seconds"] for r in idle)

    def of(name, key):
        return median(r[name][key] for r in idle)

    def with_x(name):
        return median(r[name]["cpu_ms"] + r[name]["x_cpu_ms"] for r in idle)

    add(f"idle CPU over {seconds:.0f} s, shown, disarmed, against the floor with the caret",
        "ms", of("tumblin shown_disarmed", "cpu_ms"), of("peer shown_disarmed", "cpu_ms"),
        goal_text="<= 1.1 x caret floor", floor=of("floor caret shown", "cpu_ms"),
        floor_goal=1.1)
    add(f"X server CPU over {seconds:.0f} s, shown, disarmed (caret floor)", "ms",
        of("tumblin shown_disarmed", "x_cpu_ms"), of("peer shown_disarmed", "x_cpu_ms"),
        floor=of("floor caret shown", "x_cpu_ms"))
    add(f"program + X server CPU over {seconds:.0f} s, shown, disarmed (caret floor)", "ms",
        with_x("tumblin shown_disarmed"), with_x("peer shown_disarmed"),
        goal_text="<= 1.1 x caret floor", floor=with_x("floor caret shown"), floor_goal=1.1)
    add("wake-ups/s, shown, disarmed (caret floor)", "1/s",
        of("tumblin shown_disarmed", "wakeups_per_s"), of("peer shown_disarmed", "wakeups_per_s"),
        floor=of("floor caret shown", "wakeups_per_s"))


def fmt(value, digits=1):
    if value is None:
        return "-"
    return "inf" if value == math.inf else f"{value:.{digits}f}"


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def summarise(startup, idle, steps, sni=None):
    rows = []

    def add(metric, unit, tumblin, peer, goal=None, goal_text="", floor=None, floor_goal=None):
        ratio = None
        if tumblin is not None and peer is not None:
            ratio = tumblin / peer if peer else (math.inf if tumblin else None)
        floor_ratio = None
        if tumblin is not None and floor is not None:
            floor_ratio = tumblin / floor if floor else (math.inf if tumblin else None)
        met = None
        if goal is not None and tumblin is not None and peer is not None:
            met = tumblin <= goal * peer
        if floor_goal is not None and tumblin is not None and floor is not None:
            met = tumblin <= floor_goal * floor
        rows.append({"metric": metric, "unit": unit, "tumblin": tumblin, "peer": peer,
                     "ratio": ratio, "floor": floor, "floor_ratio": floor_ratio,
                     "goal": goal_text, "met": met})

    if startup:
        for key, metric, goal in (
                ("viewable_ms", "start-up: exec to first viewable window", 0.5),
                ("painted_ms", "start-up: exec to first complete paint", 0.5)):
            add(metric, "ms", median(r[key] for r in startup["tumblin"]),
                median(r[key] for r in startup["peer"]), goal, "<= 0.5")
        def main_painted(result):
            named = [w for w in result["windows"] if "qshutdown" in w["title"].lower()]
            return (named or result["windows"][:1])[0]["painted_ms"]

        add("start-up: exec to main window painted (peer: its main window, after the "
            "first-start dialog)", "ms", median(main_painted(r) for r in startup["tumblin"]),
            median(main_painted(r) for r in startup["peer"]))
        add("start-up: CPU time to first viewable window", "ms",
            median(r["cpu_ms_to_viewable"] for r in startup["tumblin"]),
            median(r["cpu_ms_to_viewable"] for r in startup["peer"]))
        add("peak resident memory (VmHWM) after settling", "MiB",
            median(r["vm_hwm_kib"] / 1024 for r in startup["tumblin"]),
            median(r["vm_hwm_kib"] / 1024 for r in startup["peer"]), 0.5, "<= 0.5")
        add("proportional set size (PSS) after settling", "MiB",
            median(r["pss_kib"] / 1024 for r in startup["tumblin"]),
            median(r["pss_kib"] / 1024 for r in startup["peer"]))
    if idle:
        def idle_median(name, key):
            return median(r[name][key] for r in idle)

        def with_x(name):
            return median(r[name]["cpu_ms"] + r[name]["x_cpu_ms"] for r in idle)

        seconds = median(r["peer shown_disarmed"]["seconds"] for r in idle)
        peer_shown = idle_median("peer shown_disarmed", "cpu_ms")
        peer_hidden = idle_median("peer hidden_disarmed", "cpu_ms")
        floor_shown = idle_median("floor shown", "cpu_ms")
        floor_hidden = idle_median("floor hidden", "cpu_ms")
        add(f"idle CPU over {seconds:.0f} s, shown, disarmed (peer: shown, disarmed)", "ms",
            idle_median("tumblin shown_disarmed", "cpu_ms"), peer_shown, floor=floor_shown)
        add(f"idle CPU over {seconds:.0f} s, shown, armed (peer: shown, disarmed)", "ms",
            idle_median("tumblin shown_armed", "cpu_ms"), peer_shown,
            goal_text="<= 1.05 x floor", floor=floor_shown, floor_goal=1.05)
        add(f"X server CPU over {seconds:.0f} s, shown, armed", "ms",
            idle_median("tumblin shown_armed", "x_cpu_ms"),
            idle_median("peer shown_disarmed", "x_cpu_ms"),
            floor=idle_median("floor shown", "x_cpu_ms"))
        add(f"program + X server CPU over {seconds:.0f} s, shown, armed", "ms",
            with_x("tumblin shown_armed"), with_x("peer shown_disarmed"),
            goal_text="<= 1.05 x floor", floor=with_x("floor shown"), floor_goal=1.05)
        add(f"idle CPU over {seconds:.0f} s, hidden, armed (peer: minimised, disarmed)", "ms",
            idle_median("tumblin hidden_armed", "cpu_ms"), peer_hidden,
            goal_text="<= 1.05 x floor", floor=floor_hidden, floor_goal=1.05)
        add(f"X server CPU over {seconds:.0f} s, hidden, armed", "ms",
            idle_median("tumblin hidden_armed", "x_cpu_ms"),
            idle_median("peer hidden_disarmed", "x_cpu_ms"),
            floor=idle_median("floor hidden", "x_cpu_ms"))
        add(f"program + X server CPU over {seconds:.0f} s, hidden, armed", "ms",
            with_x("tumblin hidden_armed"), with_x("peer hidden_disarmed"),
            goal_text="<= 1.05 x floor", floor=with_x("floor hidden"), floor_goal=1.05)
        add(f"program + X server CPU over {seconds:.0f} s, hidden, armed", "ms",
            with_x("tumblin hidden_armed"), with_x("peer hidden_disarmed"),
            floor=with_x("floor hidden"))
        def per_wakeup(name):
            return median(r[name]["cpu_ms"] * 1000 / (r[name]["wakeups_per_s"] * r[name]["seconds"])
                          for r in idle if r[name]["wakeups_per_s"] > 0)

        add("CPU per wake-up, shown, armed (peer: shown, disarmed)", "us",
            per_wakeup("tumblin shown_armed"), per_wakeup("peer shown_disarmed"),
            floor=per_wakeup("floor shown"))
        add("CPU per wake-up, hidden, armed (peer: minimised, disarmed)", "us",
            per_wakeup("tumblin hidden_armed"), per_wakeup("peer hidden_disarmed"),
            floor=per_wakeup("floor hidden"))
        peer_wakeups = idle_median("peer shown_disarmed", "wakeups_per_s")
        floor_wakeups = idle_median("floor shown", "wakeups_per_s")
        add("wake-ups/s, shown, disarmed", "1/s",
            idle_median("tumblin shown_disarmed", "wakeups_per_s"), peer_wakeups,
            floor=floor_wakeups)
        add("wake-ups/s, shown, armed (peer: shown, disarmed)", "1/s",
            idle_median("tumblin shown_armed", "wakeups_per_s"), peer_wakeups,
            floor=floor_wakeups)
        add("wake-ups/s, hidden, armed (peer: minimised, disarmed)", "1/s",
            idle_median("tumblin hidden_armed", "wakeups_per_s"),
            idle_median("peer hidden_disarmed", "wakeups_per_s"),
            floor=idle_median("floor hidden", "wakeups_per_s"))
    caret_floor_rows(add, idle)
    if sni:
        seconds = sni["tumblin XEmbed"]["seconds"]
        xembed = sni["tumblin XEmbed"]

        def total(name):
            return (sni["tumblin " + name]["cpu_ms"] + sni["host " + name]["cpu_ms"] +
                    sni["tumblin " + name]["x_cpu_ms"])

        for name in sni["hosts"]:
            if name == "XEmbed":
                continue
            program, host = sni["tumblin " + name], sni["host " + name]
            where = f"in {name}'s StatusNotifierItem host (floor: in trayer's XEmbed tray)"
            add(f"tumblin's CPU over {seconds:.0f} s {where}", "ms", program["cpu_ms"], None,
                goal_text="<= 1.5 x XEmbed", floor=xembed["cpu_ms"], floor_goal=1.5)
            add(f"tumblin's wake-ups/s {where}", "1/s", program["wakeups_per_s"], None,
                floor=xembed["wakeups_per_s"])
            add(f"{name}'s own CPU over {seconds:.0f} s (its children included; floor: trayer)",
                "ms", host["cpu_ms"], None, floor=sni["host XEmbed"]["cpu_ms"])
            add(f"{'compositor' if name == 'waybar' else 'X server'} CPU over {seconds:.0f} s "
                f"{where}", "ms", program["x_cpu_ms"], None, floor=xembed["x_cpu_ms"])
            add(f"tumblin + host + {'compositor' if name == 'waybar' else 'X server'} CPU over "
                f"{seconds:.0f} s {where}", "ms", total(name), None, floor=total("XEmbed"))
    step_goals = {"clock_tick": 5000, "tray_frame": 2000}
    for step, report in (steps or {}).items():
        title = report.get("title", step)
        for key, what, unit in (("instructions_per_step", "instructions", "instr"),
                                ("allocations_per_step", "allocations", "calls"),
                                ("image_decodes_per_step", "image decodes", "calls")):
            value = report.get(key)
            goal, met = "", None
            if key == "instructions_per_step" and step in step_goals:
                goal = f"<= {step_goals[step]:,}"
                met = value is not None and value <= step_goals[step]
            elif key == "allocations_per_step":
                goal = "0"
                met = value is not None and value == 0
            rows.append({"metric": f"{what} per {title} (callgrind)", "unit": unit,
                         "tumblin": value, "peer": None, "ratio": None, "floor": None,
                         "floor_ratio": None, "goal": goal, "met": met,
                         "note": "not measured" if key not in report else ""})
    return rows


# The program's periods: a tick 450 ms after the previous one ended (so at most one in 450 ms),
# a tray frame every 100 ms.
TICK_S = 0.45
FRAME_S = 0.1


def allocation_rows(allocations):
    """Rows of the heap allocations of the running program over an idle period: the main
    thread's per tick, the other threads' per frame."""
    rows = []
    if not allocations:
        return rows
    seconds = next(iter(allocations.values()))["seconds"]
    for state, title, goal in (("shown_disarmed", "shown, disarmed", None),
                               ("shown_armed", "shown, armed", 0),
                               ("hidden_armed", "hidden to the tray, armed", 0)):
        counts = allocations.get(state)
        if counts is None:
            continue
        for metric, value in (
                (f"allocations per tick over {seconds:.0f} s, {title} (main thread, live "
                 "program)", counts["main_thread"] * TICK_S / counts["seconds"]),
                (f"allocations per frame over {seconds:.0f} s, {title} (other threads, live "
                 "program)", counts["other_threads"] * FRAME_S / counts["seconds"])):
            rows.append({"metric": metric, "unit": "calls", "tumblin": value, "peer": None,
                         "ratio": None, "floor": None, "floor_ratio": None,
                         "goal": "" if goal is None else "0",
                         "met": None if goal is None else value == goal})
    return rows


def notes(idle, steps):
    """How the hidden states were reached, round by round, and steps that were not counted."""
    lines = [f"{step} not counted: {report['reason']}" for step, report in (steps or {}).items()
             if "reason" in report]
    for number, result in enumerate(idle or [], 1):
        for name in ("tumblin hidden_armed", "peer hidden_disarmed", "floor hidden"):
            hidden = result[name]["hidden_as"]
            how = ("hidden to the tray (withdrawn)" if hidden["wm_state"] == "Withdrawn"
                   else f"window manager state {hidden['wm_state']}, map state "
                        f"{hidden['map_state']}")
            lines.append(f"round {number}, {name.split()[0]} minimised: {how}")
            if result[name]["threads_changed"]:
                lines.append(f"round {number}, {name}: threads came or went while measured")
    return lines


def value_text(row, key):
    value = row[key]
    if value is None:
        return row.get("note") or "-" if key == "tumblin" else "-"
    if row["unit"] == "instr":
        return f"{value:,.0f}"
    return fmt(value, 2 if value < 10 else 1)


def table(rows, markdown):
    header = ["metric", "tumblin", "qshutdown", "tumblin / qshutdown", "floor",
              "tumblin / floor", "goal"]
    lines = []
    for row in rows:
        goal = row["goal"]
        if row["met"] is not None:
            goal += " met" if row["met"] else " NOT met"
        lines.append([f"{row['metric']} [{row['unit']}]", value_text(row, "tumblin"),
                      value_text(row, "peer"), fmt(row["ratio"], 2), value_text(row, "floor"),
                      fmt(row["floor_ratio"], 2), goal.strip()])
    if markdown:
        out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        out += ["| " + " | ".join(line) + " |" for line in lines]
        return "\n".join(out)
    widths = [max(len(str(line[i])) for line in [header, *lines]) for i in range(len(header))]
    render = lambda line: "  ".join(str(c).ljust(w) for c, w in zip(line, widths)).rstrip()
    return "\n".join([render(header), render(["-" * w for w in widths]),
                      *[render(line) for line in lines]])


def wine_start(args):
    """bench/wine_start.sh's alternating starts of tumblin.exe and the floor Win32 program under
    Wine (with the Linux program beside them), each start's figures as the script wrote them."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        log(f"{args.wine_starts} alternating starts under Wine ({args.wine_start})")
        subprocess.run(["bash", args.wine_start, str(args.wine_starts), out.name], check=True)
        with open(out.name) as result:
            return json.load(result)


def wine_rows(wine):
    """tumblin.exe against the floor Win32 program in the same run: medians and their ratio."""
    rows = []
    if not wine:
        return rows
    columns = wine["wine_columns"]
    for key, metric, unit, scale in (
            ("start_ms", "Windows program under Wine: launch to window viewable", "ms", 1),
            ("working_set_kib", "Windows program under Wine: working set 2 s after the window",
             "MiB", 1024),
            ("vm_rss_kib", "Windows program under Wine: resident memory as Linux counts it",
             "MiB", 1024)):
        index = columns.index(key)
        program = median(row[index] / scale for row in wine["tumblin_exe"])
        floor = median(row[index] / scale for row in wine["floor"])
        floor_ratio = program / floor if program is not None and floor else None
        goal = key in ("start_ms", "working_set_kib")
        rows.append({"metric": metric, "unit": unit, "tumblin": program, "peer": None,
                     "ratio": None, "floor": floor, "floor_ratio": floor_ratio,
                     "goal": "<= 1.1 x floor" if goal else "",
                     "met": (floor_ratio <= 1.1) if goal and floor_ratio is not None else None})
    return rows


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tumblin", required=True)
    parser.add_argument("--peer", default="/usr/bin/qshutdown")
    parser.add_argument("--floor", help="the floor_reference executable (needed for idle)")
    parser.add_argument("--probe", required=True, help="the startup_probe executable")
    parser.add_argument("--steps-driver", help="the step_callgrind executable")
    parser.add_argument("--runs", type=int, help="start-up runs of each program (10)")
    parser.add_argument("--idle", type=float, help="seconds of each idle period (60)")
    parser.add_argument("--rounds", type=int, help="idle rounds (3)")
    parser.add_argument("--observe-ms", type=int, default=2000,
                        help="how long each start is watched after its first window")
    parser.add_argument("--settled-ms", type=int, default=1200,
                        help="the last part of that taken as settled")
    parser.add_argument("--step-count", type=int,
                        help="steps counted for each instruction figure (200)")
    parser.add_argument("--steps", dest="step_names", default="clock_tick,tray_frame,caret_blink",
                        help="comma-separated steps to count")
    parser.add_argument("--only", default="startup,idle,steps,sni,allocs",
                        help="comma-separated parts to run: startup, idle, steps, sni (tumblin "
                             "in the StatusNotifierItem hosts xfce4-panel, Plasma's tray "
                             "applet and waybar, beside tumblin in the XEmbed tray), allocs "
                             "(its heap allocations per tick and per frame, counted in the "
                             "running program)")
    parser.add_argument("--allocation-counter",
                        help="the allocation counter library (needed for allocs)")
    parser.add_argument("--quick", action="store_true",
                        help="a short check: 3 runs, 1 round of 5 s idle periods, 50 steps "
                             "(each can still be set)")
    parser.add_argument("--check-goals", action="store_true",
                        help="exit with status 3 when a goal is not met")
    parser.add_argument("--wine-start",
                        help="bench/wine_start.sh: with it, tumblin.exe against the floor Win32 "
                             "program under Wine (with the default parts, or where --only names "
                             "wine)")
    parser.add_argument("--wine-starts", type=int, help="starts of each under Wine (9)")
    parser.add_argument("--json", help="write every measurement there")
    parser.add_argument("--markdown", help="write the table there, as Markdown")
    args = parser.parse_args()
    defaults = {"runs": 3, "rounds": 1, "idle": 5, "step_count": 50} if args.quick else {
        "runs": 10, "rounds": 3, "idle": 60, "step_count": 200}
    for name, value in defaults.items():
        if getattr(args, name) is None:
            setattr(args, name, value)
    args.only = set(args.only.split(","))
    args.wine = bool(args.wine_start) and (
        "wine" in args.only or args.only == set(parser.get_default("only").split(",")))
    if args.wine_starts is None:
        args.wine_starts = 3 if args.quick else 9
    args.step_names = [s for s in args.step_names.split(",") if s]
    if "idle" in args.only and not args.floor:
        parser.error("--floor is needed to measure the idle cost")
    if "allocs" in args.only and not args.allocation_counter:
        parser.error("--allocation-counter is needed to count allocations")
    if "steps" in args.only and not args.steps_driver:
        parser.error("--steps-driver is needed to count instructions")
    if os.path.basename(os.path.realpath(args.peer)) == os.path.basename(
            os.path.realpath(args.tumblin)):
        parser.error("the peer and tumblin are the same program")
    return args


def end_on_signal(number, _frame):
    # Raised as an exception, so that every started program and the session are ended by the
    # cleanup on the way out.
    raise SystemExit(128 + number)


def main():
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, end_on_signal)
    args = parse_args()
    started = time.monotonic()
    load_before = os.getloadavg()[0]
    session = Session()
    harness = Harness(args, session)
    try:
        startup = harness.startup() if "startup" in args.only else None
        idle = harness.idle() if "idle" in args.only else None
        steps = harness.steps() if "steps" in args.only else None
        sni = harness.sni_hosts() if "sni" in args.only else None
        allocations = harness.allocations() if "allocs" in args.only else None
    finally:
        session.stop()
    # In a Wine desktop on a display of its own, after the session above has gone.
    wine = wine_start(args) if args.wine else None
    rows = summarise(startup, idle, steps, sni)
    rows += allocation_rows(allocations)
    rows += wine_rows(wine)
    load_after = os.getloadavg()[0]
    parts = []
    if startup:
        parts.append(f"{args.runs} alternating start-ups")
    if idle:
        parts.append(f"{args.rounds} idle round(s) of {args.idle:g} s")
    if steps:
        parts.append(f"{args.step_count} steps each under callgrind")
    if sni:
        parts.append(f"one {args.idle:g} s period in StatusNotifierItem hosts and the XEmbed "
                     "tray side by side")
    if wine:
        parts.append(f"{wine['starts']} alternating starts of tumblin.exe and the floor under "
                     f"Wine (load average {wine['load_before']:.1f} to {wine['load_after']:.1f})")
    if allocations:
        parts.append(f"one {args.idle:g} s period with the allocation counter")
    context = (f"tumblin against {os.path.basename(args.peer)}, medians of "
               f"{', '.join(parts)}; {time.monotonic() - started:.0f} s in all; load average "
               f"{load_before:.1f} before, {load_after:.1f} after, {os.cpu_count()} CPUs")
    print()
    print(context)
    print(table(rows, markdown=False))
    for note in notes(idle, steps):
        print(note)
    if args.markdown:
        with open(args.markdown, "w") as out:
            out.write(context + "\n\n" + table(rows, markdown=True) + "\n\n" +
                      "\n".join(f"- {note}" for note in notes(idle, steps)) + "\n")
    if args.json:
        def plain(value):
            if isinstance(value, dict):
                return {k: plain(v) for k, v in value.items() if k not in ("probe",)}
            if isinstance(value, (list, tuple)):
                return [plain(v) for v in value]
            if isinstance(value, set):
                return sorted(value)
            return value
        with open(args.json, "w") as out:
            json.dump(plain({"args": vars(args), "context": context, "startup": startup,
                             "idle": idle, "steps": steps, "sni_host": sni,
                             "allocations": allocations, "summary": rows}),
                      out, indent=1,
                      default=str)
    missed = [row["metric"] for row in rows if row["met"] is False]
    print("goals: " + ("all met" if not missed else "NOT met: " + "; ".join(missed)))
    return 3 if missed and args.check_goals else 0


if __name__ == "__main__":
    sys.exit(main())
