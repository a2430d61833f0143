#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What the tests that run Windows programs share: wine prefixes, each with
a server of its own, and the displays their windows are walked on. Run,
it makes the prefix that WINEPREFIX names and keeps a wine server up for
it, so that each run of a Windows program does not pay for wine's start:

    WINEPREFIX=/abs/prefix tests/wine.py --wine wine --wineserver wineserver

Two variables of the environment let a maintainer look on:
GREET_TEST_DISPLAY=:N walks the windows on that X display, which is there
already, one walk at a time; GREET_TEST_PREFIXES=DIR makes each scenario's
prefix in DIR, named by its scenario, and keeps it.
"""

import argparse
import atexit
import functools
import os
import re
import select
import shlex
import shutil
import subprocess
import threading
import time

ENVIRONMENT = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"
USER_ENVIRONMENT = r"HKCU\Environment"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
CANNOT_START = 9009


@functools.cache
def runner(wine):
    """The words of WINE, a command that runs a Windows program, run with
    the address space laid out the same each time where the kernel lets
    it. wine maps a page of its own at a fixed address in every process,
    and now and then a new one finds a mapping placed at random there and
    does not start ("failed to map the shared user data"): 6 in 27,000
    runs of a small program here, and so, once, the helper that setup runs
    to change the PATH. None failed in 36,000 with the layout fixed. A
    container may refuse that; wine then runs as it is."""
    try:
        fixed = subprocess.run(["setarch", "-R", "true"], capture_output=True).returncode == 0
    except FileNotFoundError:
        fixed = False
    return (("setarch", "-R") if fixed else ()) + tuple(shlex.split(wine))


PREFIXES = os.path.abspath(os.environ["GREET_TEST_PREFIXES"]) \
    if os.environ.get("GREET_TEST_PREFIXES") else None


def boot(wine, wineserver, env):
    """Makes the prefix that ENV's WINEPREFIX names, if it is not there,
    and leaves a persistent server up for it. The server and what the boot
    starts outlive this: they must not hold the caller's output pipe, or
    the CTest test that called it never ends, so theirs go to files.

    The first program run in a new prefix makes it, and wine goes on
    starting services after that program returns; so once the prefix is
    there, its server is stopped and a persistent one boots it again. A
    server left from an earlier run would refuse to be made persistent.
    Once, on a loaded machine, that first program failed at once (status
    53, as when cmd is not to be found); it is tried a second time, and
    what wine said is shown if that fails too. Not wineboot, which would
    boot the prefix a second time, and whose second set of services would
    go on starting while the tests run."""
    prefix = env["WINEPREFIX"]
    os.makedirs(prefix, exist_ok=True)
    command = [*runner(wine), "cmd", "/c", "exit"]

    def stop():
        for how in ("--kill", "--wait"):
            subprocess.run([wineserver, how], capture_output=True, env=env)

    for _ in range(2):
        stop()
        with open(prefix + ".boot", "wb") as said:
            failed = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=said,
                                    env=env).returncode
        if not failed:
            break
    with open(prefix + ".boot", errors="replace") as f:
        said = f.read()
    os.remove(prefix + ".boot")
    if failed:
        raise SystemExit(f"{shlex.join(command)} in a new prefix, {prefix}: {failed}\n{said}")
    stop()
    for last in ([wineserver, "--persistent"], command):
        status = subprocess.run(last, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=env).returncode
        if status:
            raise SystemExit(f"{shlex.join(last)} in {prefix} exited with {status}")


class Wine:
    """A new wine prefix, for one scenario, with a server of its own: in
    FOLDER, named by the scenario, NAME, or in GREET_TEST_PREFIXES.

    The first is made by wine; the others are copies of a new one that it
    keeps, made in a few seconds where wine takes many."""

    pristine = None

    def __init__(self, folder, name, opts, display=None):
        self.prefix = os.path.join(PREFIXES or folder, f"wine-{name}")
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.env = {**os.environ, "WINEPREFIX": self.prefix, "WINEDEBUG": "-all"}
        if display:
            self.env["DISPLAY"] = display
        self.wine, self.wineserver = list(runner(opts.wine)), opts.wineserver
        if Wine.pristine is None:
            Wine.make_pristine(folder, opts)
        shutil.copytree(Wine.pristine, self.prefix, symlinks=True, copy_function=Wine.copy)
        boot(opts.wine, opts.wineserver, self.env)

    @staticmethod
    def copy(source, target):
        """Windows' own DLLs and programs, most of a prefix and never
        written by wine once it is made, are linked, not copied: a new
        prefix takes 1.3 GB, and a copy 59 MB of its own (du -sh of both,
        wine 8, 32- or 64-bit), so a dozen of them fit on a small disk."""
        windows = os.path.join(Wine.pristine, "drive_c", "windows", "")
        if source.startswith(windows) and source.lower().endswith((".dll", ".exe", ".sys", ".drv")):
            os.link(source, target)
        else:
            shutil.copy2(source, target)

    @staticmethod
    def make_pristine(folder, opts):
        """Makes the new prefix that the others copy, and stops its server;
        it goes when this process ends."""
        prefix = os.path.join(PREFIXES or folder, "wine.pristine")
        shutil.rmtree(prefix, ignore_errors=True)
        env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all"}
        boot(opts.wine, opts.wineserver, env)
        for stop in ("--kill", "--wait"):
            subprocess.run([opts.wineserver, stop], capture_output=True, env=env)
        Wine.pristine = prefix
        atexit.register(shutil.rmtree, prefix, ignore_errors=True)

    def run(self, *args, data=b""):
        return subprocess.run([*self.wine, *args], input=data, capture_output=True,
                              env=self.env, cwd=self.prefix, timeout=600)

    def start(self, *args, stdout=subprocess.DEVNULL):
        """A Windows program left running, reading a pipe nobody writes."""
        return subprocess.Popen([*self.wine, *args], stdin=subprocess.PIPE, stdout=stdout,
                                stderr=subprocess.DEVNULL, env=self.env, cwd=self.prefix)

    def started(self, exe, timeout=120):
        """greet at EXE left running, once it has greeted: it writes before
        it reads, from a pipe nobody writes, so by then its file is in use.
        (wine 8's tasklist lists no program at all.) A run that ended
        having written nothing is tried again, as on a loaded machine wine
        has failed to start a program; one that says nothing in TIMEOUT
        seconds, or never starts, stops the test."""
        for _ in range(3):
            p = self.start(exe, stdout=subprocess.PIPE)
            ready = select.select([p.stdout], [], [], timeout)[0]
            if ready and os.read(p.stdout.fileno(), 64):
                return p
            p.kill()
            p.wait()
            if not ready:
                break
        raise SystemExit(f"{exe} wrote nothing in {self.prefix}: it did not start, or hung")

    def status(self, line):
        """The exit status of a command line run as cmd runs it: its words
        as they stand, such as an unquoted _?=FOLDER with spaces in it.
        Through a file, since the status of wine itself keeps 8 bits."""
        return self.statuses(line)[0]

    def statuses(self, *lines):
        """The exit status of each command line, run one straight after the
        other from one batch file, as a deployment script runs them. 9009 is
        cmd's own, for a program it could not start: on a loaded machine
        wine has failed to start one, so that line and those after it are
        run again, and the status stands if it goes on."""
        got = []
        for _ in range(3):
            with open(os.path.join(self.prefix, "drive_c", "run.bat"), "w", newline="\r\n") as f:
                f.write("@>C:\\status.txt type nul\n")
                for line in lines[len(got):]:
                    f.write(f"@{line}\n@>>C:\\status.txt echo %errorlevel%\n")
            self.run("cmd", "/c", r"C:\run.bat")
            with open(os.path.join(self.prefix, "drive_c", "status.txt")) as f:
                new = [int(n) for n in f.read().split()]
            if CANNOT_START not in new:
                return got + new
            got += new[:new.index(CANNOT_START)]
        return got + new[new.index(CANNOT_START):]

    def values(self, key, bits=64):
        """{name: value} of a registry key in the 32- or 64-bit view, or None
        if there is no such key. On a loaded machine wine's reg has, once,
        failed otherwise: that is tried again, and said if it goes on."""
        for _ in range(3):
            p = self.run("reg", "query", key, f"/reg:{bits}")
            if not p.returncode:
                return dict(re.findall(r"^ {4}(\S+) {4}REG_\w+ {4}(.*?)\r?$",
                                       p.stdout.decode(), re.M))
            if b"Unable to find" in p.stdout + p.stderr:
                return None
            time.sleep(1)
        raise SystemExit(f"reg query {key} exited with {p.returncode}: {p.stdout + p.stderr!r}")

    def path(self):
        return self.values(ENVIRONMENT)["PATH"]

    def user_path(self):
        return (self.values(USER_ENVIRONMENT) or {}).get("Path")

    def set_path(self, value):
        self.run("reg", "add", ENVIRONMENT, "/v", "PATH", "/t", "REG_EXPAND_SZ", "/d", value, "/f")

    def host(self, windows_path):
        """Where a C:\\ path of the prefix is on this machine."""
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    @staticmethod
    def windows(path):
        """A file of this machine as wine's Z: drive names it."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def close(self, keep=False):
        """Stops its server and, unless it is wanted for a look at what
        went wrong or GREET_TEST_PREFIXES keeps it, takes the prefix away,
        and the 59 MB of its own that copy() leaves it."""
        subprocess.run([self.wineserver, "--kill"], env=self.env, capture_output=True)
        if not keep and not PREFIXES:
            subprocess.run([self.wineserver, "--wait"], env=self.env, capture_output=True)
            shutil.rmtree(self.prefix, ignore_errors=True)


class Display:
    """The display that windows are walked on, and the windows on it
    (xdotool): GREET_TEST_DISPLAY's, for one walk at a time, as two walks
    would take each other's focus; else a virtual one of the walk's own
    (Xvfb)."""

    given = os.environ.get("GREET_TEST_DISPLAY") or None
    tools = ("xdotool", "import") if given else ("Xvfb", "xdotool", "import")
    turn = threading.Lock()

    def __init__(self):
        self.server = None
        if self.given:
            Display.turn.acquire()
            self.name = self.given
        else:
            read, write = os.pipe()
            self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                            "1024x768x24", "-nolisten", "tcp"],
                                           pass_fds=(write,), stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as f:
                self.name = ":" + f.readline().strip()
        self.env = {**os.environ, "DISPLAY": self.name}

    def window(self, title, timeout=180):
        """The window whose title is TITLE, once it is there; None if it never is."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            p = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(title)}$"],
                               capture_output=True, text=True, env=self.env)
            found = p.stdout.split()
            if found:
                time.sleep(1)  # painted
                return found[-1]
            time.sleep(0.3)
        return None

    def keys(self, *keys):
        """Typed, as on a keyboard, into the window that has the focus."""
        for key in keys:
            subprocess.run(["xdotool", "key", key], capture_output=True, env=self.env)
            time.sleep(0.5)

    def screenshot(self, path, window=None):
        """The window, or the whole screen."""
        subprocess.run(["import", "-display", self.name, "-window", window or "root", path],
                       check=True, env=self.env)

    def close(self):
        if self.server:
            self.server.kill()
            self.server.wait()
        else:
            Display.turn.release()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--wine", required=True, help="the command that runs a Windows program")
    ap.add_argument("--wineserver", required=True)
    opts = ap.parse_args()
    if not os.path.isabs(os.environ.get("WINEPREFIX", "")):
        ap.error("WINEPREFIX must name the prefix by its absolute path")
    boot(opts.wine, opts.wineserver, os.environ)


if __name__ == "__main__":
    main()
