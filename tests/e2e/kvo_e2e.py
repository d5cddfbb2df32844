"""Drives the installed Kvo programs as a user does: separate processes under a real X server (Xvfb),
an install folder of their own, Data.dll registered in a private configuration folder and the loopback
update host serving version pages over HTTP and signed components over FTP.

Windows are found by their titles (xdotool), keys go to the window that has the input focus, results
come back through the X clipboard (xclip) and the file system. Every wait has a bound, and everything
a session starts is ended when it closes, also the programs that the programs start themselves: each
of them carries the session's marker in its environment.

Used by the walks in this folder and by tools/screenshots.
"""
import contextlib
import ctypes
import hashlib
import os
import random
import secrets
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The files of an install folder: the four programs and Main's browser library for the advertisement
# window, which the online update leaves in place.
PROGRAMS = ("Main.exe", "Data.dll", "Updater.exe", "Restart.exe", "AdBrowser.dll")
COMPONENTS = ("Main.exe", "Data.dll", "Updater.exe")
VERSION_PAGES = {"Main.exe": "VerMain.htm", "Data.dll": "VerData.htm", "Updater.exe": "VerUpdr.htm"}
MAIN_TITLE = "Vexlo文字转换工具 1.5Beta"
AD_TITLE = "帮助我们"
WIZARD_TITLE = "Zandrel 1.0"

# Bounds of the waits. They are generous because a loaded CI machine may run several walks at once;
# a healthy run never comes near them.
WINDOW_WAIT = 60.0
PROCESS_WAIT = 60.0
COMMAND_WAIT = 20.0
POLL = 0.1


class StepFailed(AssertionError):
    pass


class Session:
    """One walk's world: install folder, settings, X server, update host; closed with close()."""

    def __init__(self, name, shots_dir=None, logs_dir=None, force_ad=None):
        """`shots_dir` receives a picture of each window met, `logs_dir` the programs' output (both
        outlive the session); `force_ad` is a library preloaded into the programs that makes every
        start of Main show the advertisement window, and the walk then checks that it came up."""
        self.name = name
        self.bin_dir = _required_env("KVO_BIN_DIR")
        self.source_dir = _required_env("KVO_SOURCE_DIR")
        self.sign_release = os.environ.get("KVO_SIGN_RELEASE") or os.path.join(
            os.path.dirname(self.bin_dir), "tools", "bin", "sign-release")
        self.shots_dir = shots_dir
        self.shot_count = 0
        self.force_ad = force_ad
        self.root = tempfile.mkdtemp(prefix=f"kvo-e2e-{name}-")
        self.install = os.path.join(self.root, "install")
        self.config = os.path.join(self.root, "config")
        self.logs = logs_dir or os.path.join(self.root, "logs")
        for folder in (self.install, self.config, self.logs):
            os.makedirs(folder, exist_ok=folder == self.logs)
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.marker = secrets.token_hex(12)
        self.current_step = "start"
        self.display = None
        self.address = None
        self._xvfb = None
        self._host = None
        self._owned = []  # processes started here directly
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "WAYLAND_"))}
        self.env.update({
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            "KVO_E2E_SESSION": self.marker,
        })
        self.env.pop("DISPLAY", None)
        if shots_dir:
            os.makedirs(shots_dir, exist_ok=True)

    # ---- steps -------------------------------------------------------------------------------

    @contextlib.contextmanager
    def step(self, description):
        """Names the step a failure belongs to, with what the screen showed at that moment."""
        self.current_step = description
        started = time.monotonic()
        print(f"[{self.name}] {description}", flush=True)
        try:
            yield
        except StepFailed:
            raise
        except Exception as error:  # every failure inside a step is reported as that step's
            raise StepFailed(f"step '{description}' failed: {error}\n{self.describe_screen()}") from error
        print(f"[{self.name}]   done in {time.monotonic() - started:.1f} s", flush=True)

    def fail(self, message):
        raise StepFailed(f"step '{self.current_step}' failed: {message}\n{self.describe_screen()}")

    def check(self, condition, message):
        if not condition:
            self.fail(message)

    def describe_screen(self):
        if not self.display:
            return "(no X server)"
        try:
            lines = []
            for w in self.visible_windows():
                shot = self.screenshot(w, f"at-failure-{self.window_name(w)}")
                lines.append(f"  window {w}: '{self.window_name(w)}' of process {self.window_pid(w)}"
                             + (f", picture {shot}" if shot else ""))
        except Exception as error:  # the report must not hide the failure it reports
            lines = [f"  (cannot list windows: {error})"]
        return "visible windows:\n" + ("\n".join(lines) if lines else "  none")

    # ---- install folder ----------------------------------------------------------------------

    def install_programs(self):
        """Lays out the install folder from the build and registers Data.dll as an installer does."""
        for program in PROGRAMS:
            source = os.path.join(self.bin_dir, program)
            self.check(os.path.isfile(source), f"{source} was not built")
            shutil.copy2(source, os.path.join(self.install, program))
        skins = os.path.join(self.bin_dir, "Skin")
        self.check(os.path.isdir(skins), f"{skins} (the shipped skins) is missing")
        shutil.copytree(skins, os.path.join(self.install, "Skin"))
        regsvr = os.path.join(self.bin_dir, "regsvr")
        result = self.run([regsvr, os.path.join(self.install, "Data.dll")])
        self.check(result.returncode == 0, f"regsvr failed: {result.stdout}{result.stderr}")

    def install_tree(self):
        """Every file of the install folder with the SHA-256 of its content."""
        tree = {}
        for folder, _, files in os.walk(self.install):
            for name in files:
                path = os.path.join(folder, name)
                tree[os.path.relpath(path, self.install)] = _sha256(path)
        return tree

    def settings(self):
        """The converter's settings store as {"section/key": value}; empty before the first start."""
        path = os.path.join(self.config, "kvo-settings", "kvo.ini")
        values = {}
        if os.path.exists(path):
            section = ""
            with open(path, encoding="utf-8") as f:
                for line in f:
                    line = line.strip()
                    if line.startswith("[") and line.endswith("]"):
                        section = line[1:-1]
                    elif "=" in line:
                        key, value = line.split("=", 1)
                        values[f"{section}/{key}"] = value
        return values

    # ---- processes ---------------------------------------------------------------------------

    def run(self, command, input_bytes=None, timeout=COMMAND_WAIT):
        return subprocess.run(command, input=input_bytes, capture_output=True, env=self.env,
                              timeout=timeout, text=input_bytes is None)

    def start_program(self, program):
        """Starts a program of the install folder as a double-click would: no arguments. The programs
        it starts in turn inherit its environment, the forced advertisement included."""
        env = dict(self.env)
        if self.force_ad:
            env["LD_PRELOAD"] = self.force_ad
        log = open(os.path.join(self.logs, f"{program}.{len(self._owned)}.log"), "wb")
        process = subprocess.Popen([os.path.join(self.install, program)], cwd=self.install, env=env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self._owned.append(process)
        return process

    def program_status(self, pid):
        """How a program started here ended, for a report: its exit status or the signal."""
        for process in self._owned:
            if process.pid == pid and process.poll() is not None:
                code = process.returncode
                return f"signal {-code}" if code < 0 else f"status {code}"
        return "still running" if alive(pid) else "ended"

    # ---- starts of Main ----------------------------------------------------------------------

    def wait_first_window(self, pid, title):
        """Waits until Main, process `pid`, shows a window titled `title`, and allows for the
        advertisement window, which Main shows at one start in ten (at every start with `force_ad`):
        it is closed with its close box, and the main window that this shows is then no surprise. Any
        other window of the program is. Every start of Main in a walk goes through here."""
        closed_ads = set()

        def look():
            if not alive(pid):
                self.fail(f"the program ended before it showed '{title}'")
            windows = [w for w in self.visible_windows() if self.window_pid(w) == pid]
            names = {w: self.window_name(w) for w in windows}
            for window, name in names.items():
                if name == title and (closed_ads or not self.force_ad):
                    return window
            for window, name in names.items():
                if name == AD_TITLE and window not in closed_ads:
                    print("    the advertisement window came up; closing it with its close box", flush=True)
                    self.screenshot(window, "advertisement")
                    self.close_window(window)
                    closed_ads.add(window)
            for window, name in names.items():
                # Menus and other windows without a title of their own do not count. The advertisement
                # window may stay up after its close request: the start-up's modal update message, which
                # comes while it is on the screen, holds the request back, and ending Main removes both.
                if name == AD_TITLE or (closed_ads and name == MAIN_TITLE):
                    continue
                if name and name not in (title, "Main.exe"):
                    self.fail(f"the window '{name}' appeared where '{title}' was expected")
            return None

        what = f"the program showed no window '{title}'"
        if self.force_ad:
            what += " after the advertisement window, which the walk forces"
        return self.wait_until(what, look, WINDOW_WAIT)

    def wait_main_window(self, pid, shot="main-window"):
        """Waits for the main window of Main, process `pid`, past a possible advertisement window, and
        until no advertisement window of it is left beside the main window."""
        window = self.wait_first_window(pid, MAIN_TITLE)
        self.wait_until("the advertisement window stayed on the screen beside the main window",
                        lambda: all(self.window_name(w) != AD_TITLE for w in self.visible_windows()
                                    if self.window_pid(w) == pid), WINDOW_WAIT)
        self.screenshot(window, shot)
        return window

    def wait_started_main(self):
        """The pid of the Main.exe of the install folder that another program started (one only). A
        process of Main.exe whose parent is a Main.exe is no second Main but a child that Main forked:
        with no session bus set, Main's start forks one to launch a bus, and under load it lives a
        while before it runs another program or ends."""
        def started():
            pids = [p for p in self.program_pids("Main.exe")
                    if alive(p) and os.path.basename(program_file(parent_pid(p)) or "") != "Main.exe"]
            self.check(len(pids) <= 1, f"several Main.exe run: {pids}")
            return pids[0] if pids else None
        return self.wait_until("no Main.exe of the install folder started", started, PROCESS_WAIT)

    def program_pids(self, program=None):
        """Processes of this session whose program file is (or was) a program of the install folder."""
        folder = os.path.realpath(self.install)
        found = []
        for pid in self._session_pids():
            exe = program_file(pid)
            if exe and os.path.dirname(exe) == folder and (program is None or os.path.basename(exe) == program):
                found.append(pid)
        return found

    def wait_until(self, what, condition, timeout):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail(f"{what} within {timeout:.0f} s")
            time.sleep(POLL)

    def wait_programs_ended(self, program=None, timeout=PROCESS_WAIT):
        name = program or "every program of the install folder"
        self.wait_until(f"{name} did not end", lambda: not self.program_pids(program), timeout)

    def _session_pids(self):
        pids = []
        needle = f"KVO_E2E_SESSION={self.marker}".encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if needle in f.read().split(b"\0"):
                        pids.append(int(entry))
            except OSError:
                continue
        return pids

    # ---- X server ----------------------------------------------------------------------------

    def start_x(self):
        """Starts Xvfb on a free display number that it picks itself."""
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.logs, "xvfb.log"), "wb"))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WINDOW_WAIT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                self.fail("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                self.fail(f"Xvfb ended at start (status {self._xvfb.wait(5)})")
            number += chunk
        os.close(read_end)
        self.display = f":{int(number)}"
        self.env["DISPLAY"] = self.display

    def xdotool(self, *args, check=True):
        result = self.run(["xdotool", *args])
        if check and result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def visible_windows(self):
        out = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        return [int(w) for w in out.split()]

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window), check=False).rstrip("\n")

    def window_pid(self, window):
        out = self.xdotool("getwindowpid", str(window), check=False).strip()
        return int(out) if out.isdigit() else None

    def windows_titled(self, title, visible_only=True):
        """Windows whose title is exactly `title` (the search is a pattern, the check exact)."""
        args = ["search"] + (["--onlyvisible"] if visible_only else []) + ["--name", "^" + _regex(title) + "$"]
        out = self.xdotool(*args, check=False)
        return [int(w) for w in out.split() if self.window_name(int(w)) == title]

    def wait_window(self, title, timeout=WINDOW_WAIT, pid=None, exclude=()):
        def found():
            for window in self.windows_titled(title):
                if window not in exclude and (pid is None or self.window_pid(window) == pid):
                    return window
            return None
        return self.wait_until(f"no window titled '{title}' appeared", found, timeout)

    def wait_window_gone(self, window, timeout=WINDOW_WAIT):
        self.wait_until(f"window {window} ('{self.window_name(window)}') stayed on the screen",
                        lambda: window not in self.visible_windows(), timeout)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def keys(self, window, *keys):
        """Presses keys in a window, one after another, as a person at the keyboard does."""
        self.focus(window)
        for key in keys:
            self.xdotool("key", "--delay", "40", key)
            time.sleep(0.05)

    def window_size(self, window):
        out = self.xdotool("getwindowgeometry", str(window))
        size = out.split("Geometry:")[1].split()[0]
        width, height = size.split("x")
        return int(width), int(height)

    def click(self, window, x, y, button=1):
        """A click at a place of the window, in the window's pixels; button 1 is the left, 2 the middle."""
        self.focus(window)
        self.xdotool("mousemove", "--window", str(window), str(x), str(y))
        self.xdotool("click", str(button))
        time.sleep(0.05)

    def type_text(self, window, text):
        """Types text into the window's focused control, key by key."""
        self.focus(window)
        self.xdotool("type", "--delay", "40", text)

    def answer_message(self, title, pid=None, shot=None, timeout=WINDOW_WAIT):
        """Waits for a message box by its title, keeps a picture of it and presses Return (its OK)."""
        box = self.wait_window(title, timeout=timeout, pid=pid)
        self.screenshot(box, shot or f"message-{title}")
        self.keys(box, "Return")
        self.wait_window_gone(box)
        return box

    def close_window(self, window):
        """Asks a window to close, as its close box does (WM_DELETE_WINDOW); there is no window manager."""
        _send_delete_window(self.display, window)

    def screenshot(self, window, name):
        if not self.shots_dir:
            return None
        self.shot_count += 1
        path = os.path.join(self.shots_dir, f"{self.shot_count:02d}-{_file_name(name)}.png")
        result = self.run(["import", "-window", str(window), path])
        if result.returncode != 0:
            print(f"[{self.name}] screenshot of {window} failed: {result.stderr.strip()}", flush=True)
            return None
        return path

    def window_pixels(self, window):
        """The window's pixels as (width, height, RGB bytes)."""
        result = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], capture_output=True,
                                env=self.env, timeout=COMMAND_WAIT)
        if result.returncode != 0:
            raise RuntimeError(f"import: {result.stderr.decode(errors='replace').strip()}")
        return _parse_ppm(result.stdout)

    # ---- clipboard ---------------------------------------------------------------------------

    def set_clipboard(self, text):
        """Puts text on the clipboard; xclip stays as its owner until a program takes it over."""
        process = subprocess.Popen(["xclip", "-selection", "clipboard", "-in"], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        process.communicate(text.encode("utf-8"), timeout=COMMAND_WAIT)
        self.wait_until("the clipboard did not take the text", lambda: self.clipboard() == text, COMMAND_WAIT)

    def selection_owner(self, selection):
        """The window that owns an X selection ("CLIPBOARD", "PRIMARY"), or 0 when none does."""
        x11 = _x11()
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            raise RuntimeError(f"cannot open display {self.display}")
        try:
            return x11.XGetSelectionOwner(connection, x11.XInternAtom(connection, selection.encode(), 0))
        finally:
            x11.XCloseDisplay(connection)

    def clipboard(self):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-out", "-target", "UTF8_STRING"],
                                capture_output=True, env=self.env, timeout=COMMAND_WAIT)
        return result.stdout.decode("utf-8") if result.returncode == 0 else None

    def paste_into_focus(self, window, text):
        self.set_clipboard(text)
        self.keys(window, "ctrl+a", "ctrl+v")

    # ---- update host -------------------------------------------------------------------------

    def start_update_host(self, pages, published=None, hold_connections=False):
        """Starts the loopback update host on a random 127.x.y.z (HTTP 80, FTP 21) and writes
        deployment.ini. `pages` maps component file names to version page bodies; `published` maps
        component file names to the signed files served over FTP. With `hold_connections` the host
        keeps every HTTP connection open after its answer until the client closes it."""
        www = os.path.join(self.root, "www", "wexdal", "Kvo")
        os.makedirs(www)
        shutil.copy(os.path.join(self.source_dir, "deploy", "demo", "www", "wexdal", "Kvo", "AD.htm"), www)
        self.set_version_pages(pages)
        ftp = os.path.join(self.root, "ftp")
        os.makedirs(os.path.join(ftp, "Quorlen", "Update", "KVO"))
        for component, path in (published or {}).items():
            shutil.copy(path, os.path.join(ftp, "Quorlen", "Update", "KVO", component))
        password_file = os.path.join(self.root, "ftp-password")
        password = secrets.token_urlsafe(18)
        with open(password_file, "w") as f:
            f.write(password)
        host = os.path.join(self.source_dir, "tools", "update-host", "update_host.py")
        for _ in range(8):
            address = f"127.{random.randrange(256)}.{random.randrange(256)}.{random.randrange(1, 255)}"
            log = os.path.join(self.logs, "update-host.log")
            process = subprocess.Popen(
                ["/usr/bin/python3", host, "--address", address, "--http-port", "80",
                 "--web-root", os.path.join(self.root, "www"), "--ftp-root", ftp, "--ftp-user", "kvo",
                 "--ftp-password-file", password_file] + (["--hold-connections"] if hold_connections else []),
                stdout=subprocess.PIPE, stderr=open(log, "wb"), env=self.env)
            if _wait_for_line(process, b"READY", PROCESS_WAIT):
                self._host = process
                self.address = address
                break
            process.kill()
            process.wait()
        self.check(self._host is not None, "the update host did not start: " + _tail(log))
        self.public_key = self.key_line() if hasattr(self, "key_dir") else ""
        with open(os.path.join(self.install, "deployment.ini"), "w", encoding="utf-8") as f:
            f.write(f"[update]\nweb_host={self.address}\nftp_host={self.address}\nftp_user=kvo\n"
                    f"ftp_password={password}\npublisher_key={self.public_key}\n\n"
                    f"[skin]\ndownload_host={self.address}\n")

    def set_version_pages(self, pages):
        www = os.path.join(self.root, "www", "wexdal", "Kvo")
        for component, body in pages.items():
            with open(os.path.join(www, VERSION_PAGES[component]), "w", encoding="utf-8") as f:
                f.write(body)

    def make_key(self):
        """A fresh minisign key pair without password, for this session only."""
        self.key_dir = os.path.join(self.root, "key")
        os.makedirs(self.key_dir)
        result = self.run(["minisign", "-G", "-W", "-p", os.path.join(self.key_dir, "test.pub"),
                           "-s", os.path.join(self.key_dir, "test.key")])
        self.check(result.returncode == 0, f"minisign -G failed: {result.stderr}")

    def key_line(self):
        with open(os.path.join(self.key_dir, "test.pub"), encoding="utf-8") as f:
            return f.read().splitlines()[1]

    def sign(self, component, payload_path, signed_path):
        result = self.run([self.sign_release, "-s", os.path.join(self.key_dir, "test.key"),
                           "-p", os.path.join(self.key_dir, "test.pub"), "-c", component,
                           "-m", payload_path, "-o", signed_path])
        self.check(result.returncode == 0, f"sign-release {component} failed: {result.stderr}")

    # ---- the end -----------------------------------------------------------------------------

    def close(self, keep=False):
        """Ends everything this session started: the programs (also those they started), the host and
        the X server; removes the temporary folders unless asked to keep them."""
        for _ in range(2):
            pids = self._session_pids()
            for pid in pids:
                with contextlib.suppress(OSError):
                    os.kill(pid, signal.SIGKILL)
            deadline = time.monotonic() + 10
            while self._session_pids() and time.monotonic() < deadline:
                time.sleep(POLL)
        for process in self._owned + [self._host, self._xvfb]:
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(10)
        if keep:
            print(f"[{self.name}] kept {self.root}", flush=True)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


# ---- helpers ---------------------------------------------------------------------------------


def alive(pid):
    """True while the process runs; a process that has ended but is not yet reaped counts as ended."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


def program_file(pid):
    """The program file that process `pid` runs, also when it has been replaced since; None when the
    process is gone or cannot be looked at."""
    if pid is None:
        return None
    try:
        return os.readlink(f"/proc/{pid}/exe").removesuffix(" (deleted)")
    except OSError:
        return None


def parent_pid(pid):
    """The parent of process `pid`, or None when the process is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return int(f.read().rsplit(b")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None


def _required_env(name):
    value = os.environ.get(name)
    if not value:
        raise StepFailed(f"step 'start' failed: the environment variable {name} is not set")
    return value


def _sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def _regex(text):
    return "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in text)


def _file_name(text):
    return "".join(c if c.isalnum() or c in "-_" else "-" for c in text).strip("-") or "window"


def _tail(path, lines=20):
    with contextlib.suppress(OSError), open(path, encoding="utf-8", errors="replace") as f:
        return "".join(f.readlines()[-lines:])
    return ""


def _wait_for_line(process, line, timeout):
    deadline = time.monotonic() + timeout
    buffer = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            return False
        buffer += chunk
        if line in buffer.split(b"\n"):
            return True
    return False


def _parse_ppm(data):
    # P6 header: magic, width, height, maximum value, each separated by whitespace.
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError("unexpected picture format from import")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height * 3]


def picture_pixels(path, env):
    """A picture file's pixels as (width, height, RGB bytes), read by ImageMagick's stream."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, env=env,
                          timeout=COMMAND_WAIT, check=True).stdout.split()
    raw = subprocess.run(["stream", "-map", "rgb", "-storage-type", "char", path, "-"],
                         capture_output=True, env=env, timeout=COMMAND_WAIT, check=True).stdout
    return int(size[0]), int(size[1]), raw


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def _send_delete_window(display, window):
    x11 = _x11()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def run_walk(name, walk, shots_root=None, keep=False, run_dir=None, force_ad=None):
    """Runs one walk in a session of its own; prints the failure and returns a process status.

    With `run_dir`, the pictures and the programs' logs go there (pictures/, logs/): a failing run
    leaves them for whoever looks into it. The pictures of a passing run replace those in
    shots_root/<name>."""
    shots = os.path.join(run_dir, "pictures") if run_dir else os.path.join(shots_root, name) if shots_root else None
    logs = os.path.join(run_dir, "logs") if run_dir else None
    if shots and not run_dir and os.path.isdir(shots):
        shutil.rmtree(shots)
    started = time.monotonic()
    session = None
    try:
        session = Session(name, shots, logs, force_ad)
        walk(session)
    except StepFailed as failure:
        print(f"[{name}] FAILED: {failure}", file=sys.stderr, flush=True)
        if session:
            for log in sorted(os.listdir(session.logs)):
                print(f"--- {log}\n{_tail(os.path.join(session.logs, log))}", file=sys.stderr)
        if run_dir:
            print(f"[{name}] pictures and program logs of this run: {run_dir}", file=sys.stderr, flush=True)
        return 1
    finally:
        if session:
            session.close(keep=keep)
    if run_dir and shots_root and os.path.isdir(shots):
        kept = os.path.join(shots_root, name)
        shutil.rmtree(kept, ignore_errors=True)
        os.makedirs(shots_root, exist_ok=True)
        shutil.move(shots, kept)
    print(f"[{name}] passed in {time.monotonic() - started:.1f} s", flush=True)
    return 0
