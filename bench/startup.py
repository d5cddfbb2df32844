#!/usr/bin/python3
"""Main's start-up against a bare Qt window of the same title and size, under Xvfb.

    bench/startup.py [--build BUILD] [--runs N]

The build's programs are installed into a temporary folder with Data.dll registered and the loopback
update host serving version pages that announce nothing newer, as the walks in tests/e2e do (run it as
root: the host listens on port 80). So Main reads both pages from a reachable host at every start, as
a user's Main does. Then Main.exe and bench_bare_window start by turns, N times each after one start of
each that warms the caches. For every start it measures the time from the start of the program to the
X server's MapNotify of its window titled "Vexlo文字转换工具 1.5Beta", and the resident memory
(VmRSS) two seconds after that. A start of Main that shows the advertisement window instead is left
out, and Main is started again. It prints the medians and Main's ratios to the bare window.
"""
import argparse
import ctypes
import os
import select
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import kvo_e2e  # noqa: E402
from kvo_e2e import AD_TITLE, MAIN_TITLE  # noqa: E402

# Version pages of a server whose programs are those installed: nothing newer, no message at start.
CURRENT_PAGES = {"Main.exe": "OK 1.5.0 1", "Data.dll": "OK 1.0.0 1", "Updater.exe": "OK 1.0.0 0"}
MAP_WAIT = 60.0
SETTLE_SECONDS = 2.0

# Xlib values
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
ANY_PROPERTY_TYPE = 0


class _XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _XMapEvent), ("pad", ctypes.c_long * 24)]


class MapWatcher:
    """Reports the top-level windows that the X server maps, with their title and process, as the
    MapNotify events of the root window arrive (there is no window manager, so top-level windows are
    the root's children)."""

    def __init__(self, display):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + [
            ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.connection = x.XOpenDisplay(display.encode())
        if not self.connection:
            raise RuntimeError(f"cannot open display {display}")
        x.XSelectInput(self.connection, x.XDefaultRootWindow(self.connection), SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.connection)
        self.net_wm_name = x.XInternAtom(self.connection, b"_NET_WM_NAME", 0)
        self.net_wm_pid = x.XInternAtom(self.connection, b"_NET_WM_PID", 0)

    def close(self):
        self.x.XCloseDisplay(self.connection)

    def _property(self, window, atom):
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        count, remaining, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.connection, window, atom, 0, 4096, 0, ANY_PROPERTY_TYPE,
                                           ctypes.byref(actual_type), ctypes.byref(actual_format),
                                           ctypes.byref(count), ctypes.byref(remaining), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value == 8:
                return ctypes.string_at(data.value, count.value)
            if actual_format.value == 32 and count.value >= 1:
                return ctypes.cast(data.value, ctypes.POINTER(ctypes.c_long))[0]
            return None
        finally:
            self.x.XFree(data)

    def size(self, window):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.x.XGetGeometry(self.connection, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                            ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                            ctypes.byref(depth))
        return width.value, height.value

    def drain(self):
        """Forgets the events of earlier starts."""
        event = _XEvent()
        while self.x.XPending(self.connection):
            self.x.XNextEvent(self.connection, ctypes.byref(event))

    def wait_map(self, pid, titles, timeout):
        """Waits until process `pid` maps a window titled one of `titles`; returns (time.monotonic() of
        the event's arrival, title, window), or None on time-out."""
        deadline = time.monotonic() + timeout
        event = _XEvent()
        descriptor = self.x.XConnectionNumber(self.connection)
        while True:
            while self.x.XPending(self.connection):
                self.x.XNextEvent(self.connection, ctypes.byref(event))
                if event.type != MAP_NOTIFY:
                    continue
                arrived = time.monotonic()
                window = event.xmap.window
                name = self._property(window, self.net_wm_name)
                title = name.decode("utf-8", errors="replace") if name else None
                if title in titles and self._property(window, self.net_wm_pid) == pid:
                    return arrived, title, window
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([descriptor], [], [], left)


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"process {pid} reports no VmRSS")


class Starter:
    def __init__(self, session, watcher):
        self.s = session
        self.watcher = watcher
        self.advertisement_starts = 0

    def start_without_advertisement(self, command):
        """Starts the program again until a start shows its main window."""
        while True:
            result = self.start(command)
            if result:
                return result
            self.advertisement_starts += 1

    def start(self, command):
        """One start: (milliseconds to the mapped main window, resident KiB 2 s later, the window's
        size), or None when the advertisement window came instead."""
        self.watcher.drain()
        started = time.monotonic()
        process = subprocess.Popen(command, cwd=os.path.dirname(command[0]), env=self.s.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            mapped = self.watcher.wait_map(process.pid, (MAIN_TITLE, AD_TITLE), MAP_WAIT)
            if mapped is None:
                raise RuntimeError(f"{command[0]} mapped no window within {MAP_WAIT:.0f} s")
            arrived, title, window = mapped
            if title == AD_TITLE:
                return None
            time.sleep(SETTLE_SECONDS)
            return (arrived - started) * 1000.0, resident_kib(process.pid), self.watcher.size(window)
        finally:
            # The program's own process group: Main and whatever it started.
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder")
    parser.add_argument("--runs", type=int, default=20, help="measured starts of each program")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bare = os.path.join(build, "bench", "bench_bare_window")
    os.environ["KVO_BIN_DIR"] = os.path.join(build, "bin")
    os.environ["KVO_SOURCE_DIR"] = ROOT

    session = kvo_e2e.Session("startup-bench")
    watcher = None
    try:
        session.install_programs()
        session.start_x()
        session.start_update_host(CURRENT_PAGES)
        watcher = MapWatcher(session.display)
        starter = Starter(session, watcher)
        main_command = [os.path.join(session.install, "Main.exe")]
        # The warm-up start of Main also gives the size of its window to the bare window.
        _, _, (width, height) = starter.start_without_advertisement(main_command)
        bare_command = [bare, str(width), str(height)]
        starter.start_without_advertisement(bare_command)
        times = {"Main": [], "bare": []}
        memory = {"Main": [], "bare": []}
        for run in range(args.runs):
            for name, command in (("Main", main_command), ("bare", bare_command)):
                milliseconds, kib, _ = starter.start_without_advertisement(command)
                times[name].append(milliseconds)
                memory[name].append(kib)
            print(f"  start {run + 1}: Main {times['Main'][-1]:.0f} ms {memory['Main'][-1] / 1024:.1f} MB, "
                  f"bare window {times['bare'][-1]:.0f} ms {memory['bare'][-1] / 1024:.1f} MB", flush=True)
    finally:
        if watcher:
            watcher.close()
        session.close()

    main_time, bare_time = statistics.median(times["Main"]), statistics.median(times["bare"])
    main_rss, bare_rss = statistics.median(memory["Main"]), statistics.median(memory["bare"])
    print(f"\n{args.runs} starts each, window {width}x{height}; starts of Main with the advertisement "
          f"left out: {starter.advertisement_starts}")
    print(f"first window mapped (median): Main {main_time:.0f} ms, bare Qt window {bare_time:.0f} ms, "
          f"ratio {main_time / bare_time:.2f}")
    print(f"resident memory 2 s later (median): Main {main_rss / 1024:.1f} MB, bare Qt window "
          f"{bare_rss / 1024:.1f} MB, ratio {main_rss / bare_rss:.2f}")


if __name__ == "__main__":
    main()
