#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Makes greet's Windows installer and installs, runs and uninstalls it
under wine, each scenario in a new wine prefix of its own beside it, all at
once: silently (for all users and for the current user, over itself, into
another folder, and while greet runs), and, where Xvfb and xdotool are,
through its pages on a display, whose screenshots it leaves in the output
folder.

    installer_test.py --build DIR --out DIR --version X.Y.Z --bits 64 \\
        --bin bin/greet.exe --man share/doc/greet/greet.txt --doc share/doc/greet \\
        --wine wine64 --wineserver wineserver --cmake cmake --wine-setup tests/wine.cmake \\
        --exiftool exiftool --copyright "Copyright (c) ..."
"""

import argparse
import atexit
import functools
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import package_test
from shared import report, run

ENVIRONMENT = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"
USER_ENVIRONMENT = r"HKCU\Environment"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
PENDING = r"HKLM\System\CurrentControlSet\Control\Session Manager"


class Wine:
    """A new wine prefix, for one installer, with a server of its own.

    The first is made by wine; the others are copies of a new one that it
    keeps, made in a few seconds where wine takes many."""

    pristine = None

    def __init__(self, prefix, opts, display=None):
        shutil.rmtree(prefix, ignore_errors=True)
        self.prefix = prefix
        self.env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all"}
        if display:
            self.env["DISPLAY"] = display
        self.wine, self.wineserver = shlex.split(opts.wine), opts.wineserver
        if Wine.pristine is None:
            Wine.make_pristine(prefix + ".pristine", opts)
        shutil.copytree(Wine.pristine, prefix, symlinks=True)
        self.setup(opts, self.env)

    @staticmethod
    def make_pristine(prefix, opts):
        """Makes the new prefix that the others copy, and stops its server;
        it goes when this process ends."""
        shutil.rmtree(prefix, ignore_errors=True)
        env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all"}
        Wine.setup(opts, env)
        for stop in ("--kill", "--wait"):
            subprocess.run([opts.wineserver, stop], capture_output=True, env=env)
        Wine.pristine = prefix
        atexit.register(shutil.rmtree, prefix, ignore_errors=True)

    @staticmethod
    def setup(opts, env):
        """Makes the prefix, if it is not there, and starts its server."""
        run(opts.cmake, f"-DWINE={opts.wine}", f"-DWINESERVER={opts.wineserver}",
            "-P", opts.wine_setup, env=env)

    def run(self, *args, data=b""):
        return subprocess.run([*self.wine, *args], input=data, capture_output=True,
                              env=self.env, cwd=self.prefix, timeout=600)

    def start(self, *args):
        """A Windows program left running, reading a pipe nobody writes."""
        return subprocess.Popen([*self.wine, *args], stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=self.env, cwd=self.prefix)

    def wait_for_task(self, name, timeout=30):
        """Until a program of that name runs, or for the timeout."""
        deadline = time.monotonic() + timeout
        while name.encode() not in self.run("tasklist").stdout and time.monotonic() < deadline:
            time.sleep(0.2)

    def status(self, line):
        """The exit status of a command line run as cmd runs it: its words
        as they stand, such as an unquoted _?=FOLDER with spaces in it.
        Through a file, since the status of wine itself keeps 8 bits."""
        with open(os.path.join(self.prefix, "drive_c", "run.bat"), "w", newline="\r\n") as f:
            f.write(f"@{line}\n@>C:\\status.txt echo %errorlevel%\n")
        self.run("cmd", "/c", r"C:\run.bat")
        with open(os.path.join(self.prefix, "drive_c", "status.txt")) as f:
            return int(f.read())

    def values(self, key, bits=64):
        """{name: value} of a registry key in the 32- or 64-bit view, or None."""
        p = self.run("reg", "query", key, f"/reg:{bits}")
        if p.returncode:
            return None
        return dict(re.findall(r"^ {4}(\S+) {4}REG_\w+ {4}(.*?)\r?$", p.stdout.decode(), re.M))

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
        went wrong, takes the prefix away: each is over a gigabyte."""
        subprocess.run([self.wineserver, "--kill"], env=self.env, capture_output=True)
        if not keep:
            subprocess.run([self.wineserver, "--wait"], env=self.env, capture_output=True)
            shutil.rmtree(self.prefix, ignore_errors=True)


class Setup:
    """One installer in one prefix, and what it should leave there."""

    def __init__(self, path, opts, wine):
        self.path, self.opts, self.wine = path, opts, wine
        self.key = "greet" if opts.bits == 64 else "greet-32"
        programs = "Program Files" if opts.bits == 64 else "Program Files (x86)"
        local = wine.run("cmd", "/c", "echo %LOCALAPPDATA%").stdout.decode().strip()
        self.folders = {"HKLM": rf"C:\{programs}\greet", "HKCU": rf"{local}\Programs\greet"}
        self.problems = []

    def bin(self, folder):
        return rf"{folder}\{self.opts.bin.rsplit('/', 1)[0]}".replace("/", "\\")

    def registration(self, root):
        return self.wine.values(rf"{root}\{UNINSTALL}\{self.key}", self.opts.bits)

    def install(self, *switches, status=0):
        line = " ".join([f'"{self.wine.windows(self.path)}"', "/S", *switches])
        got = self.wine.status(line)
        if got != status:
            self.problems.append(f"install {' '.join(switches)} exited with {got}, want {status}")

    def uninstall(self, folder, *switches, status=0, wait=True):
        """Silently: waited for with _?=, which runs it in place and gives its
        status; else as Installed apps runs it, handing over to a copy."""
        exe = rf"{folder}\Uninstall.exe"
        if wait:
            got = self.wine.status(f'"{exe}" /S {" ".join(switches)} _?={folder}')
        else:
            got = self.wine.run(exe, "/S", *switches).returncode
            deadline = time.monotonic() + 180
            while os.path.exists(self.wine.host(folder)) and time.monotonic() < deadline:
                time.sleep(0.2)
        if got != status:
            self.problems.append(f"uninstall {' '.join(switches)} exited with {got}, want {status}")

    def whole(self, root, folder, on_path=True, when=""):
        """greet installed in FOLDER, registered under ROOT, and on the PATH
        of that scope unless told otherwise."""
        host = self.wine.host(folder)
        missing = [f for f in package_test.wanted(self.opts, "LICENSE") + ["Uninstall.exe"]
                   if not os.path.exists(os.path.join(host, f))]
        self.problems += [f"{when}: no {f} in {folder}" for f in missing]
        self.problems += [f"{when}: installed {os.path.join(d, f)}" for d, _, files in os.walk(host)
                          for f in files if f.endswith(".gz")]
        key = self.registration(root) or {}
        kb = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(host)
                 for f in files) // 1024
        want = {"DisplayName": f"greet ({self.opts.bits}-bit)", "DisplayVersion": self.opts.version,
                "Publisher": "The greet developers", "InstallLocation": folder,
                "UninstallString": rf'"{folder}\Uninstall.exe"',
                "DisplayIcon": rf"{self.bin(folder)}\greet.exe,0",
                "Readme": rf"{folder}\{self.opts.man}".replace("/", "\\"),
                "EstimatedSize": hex(kb)}
        self.problems += [f"{when}: registered {name} {key.get(name)!r}, want {value!r}"
                          for name, value in want.items() if key.get(name) != value]
        path = self.wine.path() if root == "HKLM" else self.wine.user_path() or ""
        entries = path.split(";").count(self.bin(folder))
        if entries != (1 if on_path else 0):
            self.problems.append(f"{when}: {self.bin(folder)} {entries} times on the PATH")

    def gone(self, root, folder, when=""):
        if os.path.exists(self.wine.host(folder)):
            self.problems.append(f"{when}: left {folder}")
        key = self.registration(root)
        if key is not None and key.get("InstallLocation") == folder:
            self.problems.append(f"{when}: left its registration under {root}")
        for path in (self.wine.path(), self.wine.user_path() or ""):
            if self.bin(folder) in path.split(";"):
                self.problems.append(f"{when}: left {self.bin(folder)} on the PATH")

    def path_is(self, want, when):
        got = self.wine.path()
        if got != want:
            at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                      min(len(got), len(want)))
            self.problems.append(f"PATH {when}: {len(got)} characters, want {len(want)}; "
                                 f"from {at} it is {got[at:at + 60]!r}, want {want[at:at + 60]!r}")

    def runs(self, when):
        """A new cmd reads the PATH again; greet's status is its address
        line's length."""
        p = self.wine.run("cmd", "/c", "greet", data=b"word\n")
        m = re.fullmatch(rb"Hello worldword\r\n([0-9A-F]+)\r\n", p.stdout)
        if not m or p.returncode != len(m[1]) + 1:
            self.problems.append(f"{when}: greet from cmd: {p.stdout!r} {p.stderr!r}, "
                                 f"status {p.returncode}")


def for_all_users(setup):
    """Install, again over that, run it, uninstall and find nothing of it
    left; with the prefix's own PATH, with someone's PATH far past 1,024
    characters, and with /NOPATH, which leaves the PATH alone."""
    wine, folder = setup.wine, setup.folders["HKLM"]
    own = wine.path()
    setup.install()
    setup.whole("HKLM", folder, when="after install")
    setup.path_is(f"{own};{setup.bin(folder)}", "after install")
    setup.install()  # as the next release does, over this one
    setup.path_is(f"{own};{setup.bin(folder)}", "after installing again")
    setup.runs("after install")
    setup.uninstall(folder, wait=False)
    setup.gone("HKLM", folder, "after uninstall")
    setup.path_is(own, "after uninstall")

    # Wine gives its processes only the first 1,024 characters of a PATH
    # it reads from the registry, so here the registry itself is read.
    long = ";".join([own, *(rf"C:\Tools\Someone Else {n:03}\bin" for n in range(150)),
                     "", r"%ProgramFiles%\Other Tool"])
    wine.set_path(long)
    setup.install()
    setup.path_is(f"{long};{setup.bin(folder)}", "after install on a long PATH")
    setup.uninstall(folder, wait=False)
    setup.path_is(long, "after uninstall on a long PATH")

    setup.install("/NOPATH")
    setup.whole("HKLM", folder, on_path=False, when="after install with /NOPATH")
    setup.path_is(long, "after install with /NOPATH")
    setup.uninstall(folder, wait=False)
    setup.path_is(long, "after uninstall with /NOPATH")


def found_again(setup):
    """A folder of the user's is found again by the next setup; another
    folder chosen replaces the install there, with its PATH entry and its
    registration."""
    mine, other = r"C:\My Tools\greet", r"C:\Other Place\greet"
    setup.install(f"/D={mine}")
    setup.whole("HKLM", mine, when="installed in a folder of the user's")
    setup.install()
    setup.whole("HKLM", mine, when="run again")
    setup.gone("HKLM", setup.folders["HKLM"], "run again")
    setup.install(f"/D={other}")
    setup.whole("HKLM", other, when="installed in another folder")
    setup.gone("HKLM", mine, "installed in another folder")
    setup.runs("installed in another folder")
    setup.uninstall(other)
    setup.wine.run("cmd", "/c", "del", rf"{other}\Uninstall.exe")


def for_the_current_user(setup):
    """Into %LOCALAPPDATA%\\Programs, on the user's PATH, registered under
    HKCU; then for all users, which replaces it; and the reverse."""
    wine, user, system = setup.wine, setup.folders["HKCU"], setup.folders["HKLM"]
    own = wine.path()
    setup.install("/CURRENTUSER")
    setup.whole("HKCU", user, when="installed for the current user")
    setup.path_is(own, "installed for the current user")
    setup.gone("HKLM", system, "installed for the current user")
    setup.runs("installed for the current user")
    setup.install()
    setup.whole("HKCU", user, when="run again, with no switch")
    setup.install("/ALLUSERS")
    setup.whole("HKLM", system, when="then for all users")
    setup.gone("HKCU", user, "then for all users")
    if wine.user_path() is not None:
        setup.problems.append(f"then for all users: left a user PATH {wine.user_path()!r}")
    setup.install("/CURRENTUSER")
    setup.whole("HKCU", user, when="then for the current user again")
    setup.gone("HKLM", system, "then for the current user again")
    setup.uninstall(user, wait=False)
    setup.gone("HKCU", user, "after uninstall")
    if wine.user_path() is not None:
        setup.problems.append(f"after uninstall: left a user PATH {wine.user_path()!r}")


def while_running(setup):
    """Neither uninstall nor upgrade touches a greet that is running: both
    stop with status 2 and greet whole; with /REBOOTOK the uninstall says
    3010 and Windows' next start takes the rest."""
    wine, folder = setup.wine, setup.folders["HKLM"]
    setup.install()
    exe = rf"{setup.bin(folder)}\greet.exe"
    greet = wine.start(exe)
    try:
        wine.wait_for_task("greet.exe")
        setup.uninstall(folder, status=2)
        setup.whole("HKLM", folder, when="uninstalled while greet runs")
        setup.install(status=2)
        setup.whole("HKLM", folder, when="upgraded while greet runs")
        setup.install(r"/D=C:\Elsewhere\greet", status=2)
        setup.whole("HKLM", folder, when="installed elsewhere while greet runs")
        if os.path.exists(wine.host(r"C:\Elsewhere\greet")):
            setup.problems.append("installed elsewhere while greet runs: made the new folder")
        setup.uninstall(folder, "/REBOOTOK", status=3010)
        pending = (wine.values(PENDING) or {}).get("PendingFileRenameOperations", "")
        if exe not in pending:
            setup.problems.append(f"uninstalled with /REBOOTOK: {exe} not left to the restart")
    finally:
        greet.kill()
        greet.wait()
    # What the caller of an uninstaller run in place does, then the restart.
    wine.run("cmd", "/c", "del", rf"{folder}\Uninstall.exe")
    wine.run("wineboot", "--restart")
    setup.gone("HKLM", folder, "uninstalled with /REBOOTOK, after the restart")


def version_resource(setup):
    """What Windows shows in the Properties of the installer and of the
    uninstaller it writes, and that both draw sharply on a screen scaled
    past 100%; and the installer's SBOM."""
    path, wine, opts = setup.path, setup.wine, setup.opts
    setup.install()
    uninstaller = os.path.join(wine.host(setup.folders["HKLM"]), "Uninstall.exe")
    want = {"ProductName": "greet", "ProductVersion": opts.version, "FileVersion": opts.version,
            "CompanyName": "The greet developers", "LegalCopyright": opts.copyright,
            "FileDescription": f"greet {opts.version} Setup"}
    problems = []
    for exe in (path, uninstaller):
        read = json.loads(run(opts.exiftool, "-j", *(f"-{f}" for f in want), exe))[0]
        problems += [f"{os.path.basename(exe)}: {name} {read.get(name)!r}, want {value!r}"
                     for name, value in want.items() if str(read.get(name)) != value]
        with open(exe, "rb") as f:
            if not re.search(rb"<dpiAware[^>]*>true</dpiAware>", f.read()):
                problems.append(f"{os.path.basename(exe)}: its manifest is not DPI-aware")
    # The SBOM names greet.exe as the installer installs it.
    with open(os.path.join(wine.host(setup.bin(setup.folders["HKLM"])), "greet.exe"), "rb") as f:
        problems += package_test.sbom(path, f.read(), opts)
    setup.uninstall(setup.folders["HKLM"], wait=False)
    return problems


class Display:
    """A virtual display of its own (Xvfb), and the windows on it (xdotool)."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                        "1024x768x24", "-nolisten", "tcp"], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        self.env = {**os.environ, "DISPLAY": self.name}

    def window(self, title, other_than=None, timeout=180):
        """The window whose title is TITLE, once it is there; None if it never is."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            p = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(title)} *$"],
                               capture_output=True, text=True, env=self.env)
            found = [w for w in p.stdout.split() if w != other_than]
            if found:
                time.sleep(1)  # painted
                return found[-1]
            time.sleep(0.3)
        return None

    def keys(self, window, *keys):
        subprocess.run(["xdotool", "key", "--window", window, *keys],
                       capture_output=True, env=self.env)
        time.sleep(0.5)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", path],
                       check=True, env=self.env)

    def close(self):
        self.server.kill()
        self.server.wait()


def by_hand(path, opts):
    """Setup and uninstall as a person clicks through them: every page in
    turn, each with its title and a screenshot, the PATH box unchecked;
    then greet installed but not on the PATH; an uninstall while greet
    runs, which asks to Retry or Cancel and, cancelled, leaves greet whole;
    and the uninstall."""
    if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "import")):
        print("NSIS: no Xvfb, xdotool or ImageMagick here: the pages were not walked")
        return []
    screens = os.path.join(opts.out, "screens")
    os.makedirs(screens, exist_ok=True)
    display = Display()
    wine = Wine(os.path.join(os.path.dirname(path), "wine-by-hand"), opts, display.name)
    setup = Setup(path, opts, wine)
    name = f"greet ({opts.bits}-bit)"
    folder = setup.folders["HKLM"]
    # (title, keys to leave the page): Return takes the default button.
    pages = [("Setup: Welcome", ["Return"]), ("Setup: Licence", ["Return"]),
             ("Setup: For whom", ["Return"]), ("Setup: Folder", ["Return"]),
             ("Setup: PATH", ["Down", "space", "Return"]), ("Setup", ["Return"]),
             ("Setup: Finished", ["Return"])]
    uninstall = [("Uninstall: Confirm", ["Return"]), ("Uninstall", ["Return"])]
    # The message box that names the file in use, then the aborted page.
    in_use = [("Uninstall: Confirm", ["Return"]), ("Uninstall", ["Escape"]),
              ("Uninstall", ["Return"])]
    uninstaller = rf"{folder}\Uninstall.exe"
    greet = started = None
    shots = 0
    try:
        for program, walk in ((wine.windows(path), pages), (uninstaller, in_use),
                              (uninstaller, uninstall)):
            if walk is in_use:
                greet = wine.start(rf"{setup.bin(folder)}\greet.exe")
                wine.wait_for_task("greet.exe")
            started = wine.start(program)
            window, last = None, None
            for title, keys in walk:
                # A title twice over is a new window: the message box, then the page.
                window = display.window(f"{name} {title}",
                                        other_than=window if title == last else None)
                last = title
                shots += 1
                shot = "%02d-%s.png" % (shots, re.sub(r"\W+", "-", title.lower()))
                display.screenshot(os.path.join(screens, shot))
                if window is None:
                    setup.problems.append(f"by hand: no window {name} {title!r} "
                                          f"(see {shot})")
                    return setup.problems
                display.keys(window, *keys)
                if "space" in keys:  # and the page as it was left
                    display.screenshot(os.path.join(screens, shot.replace(".png", "-unchecked.png")))
            started.wait(timeout=120)
            if walk is pages:
                setup.whole("HKLM", folder, on_path=False, when="installed by hand")
            elif walk is in_use:
                time.sleep(2)  # the copy it handed over to
                setup.whole("HKLM", folder, on_path=False,
                            when="uninstall by hand, cancelled while greet runs")
                greet.kill()
                greet.wait()
            else:
                deadline = time.monotonic() + 180
                while os.path.exists(wine.host(folder)) and time.monotonic() < deadline:
                    time.sleep(0.2)
                setup.gone("HKLM", folder, "uninstalled by hand")
        print(f"NSIS: the pages are in {screens}")
    finally:
        for process in (greet, started):
            if process:
                process.kill()
        wine.close(keep=bool(setup.problems) or sys.exc_info()[0] is not None)
        display.close()
    return setup.problems


def silently(path, opts, scenario):
    """One scenario, in a prefix of its own."""
    wine = Wine(os.path.join(os.path.dirname(path), f"wine-{scenario.__name__}"), opts)
    problems = None  # until the scenario has ended
    try:
        setup = Setup(path, opts, wine)
        problems = (scenario(setup) or []) + setup.problems
        return problems
    finally:
        wine.close(keep=problems != [])


def all_at_once(path, opts):
    """Every scenario at once, each in a prefix of its own: they share
    nothing, and spend most of their time waiting on wine."""
    Wine.make_pristine(os.path.join(os.path.dirname(path), "wine.pristine"), opts)
    scenarios = [lambda: by_hand(path, opts)]
    for scenario in (for_all_users, found_again, for_the_current_user, while_running,
                     version_resource):
        scenarios.append(functools.partial(silently, path, opts, scenario))
    with ThreadPoolExecutor(len(scenarios)) as pool:
        return [problem for problems in pool.map(lambda run: run(), scenarios)
                for problem in problems]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    package_test.options(ap)
    ap.add_argument("--version", required=True, help="the version it must register")
    ap.add_argument("--bits", type=int, choices=(32, 64), required=True,
                    help="the width of greet.exe's addresses")
    ap.add_argument("--bin", required=True, help="the program, relative to the install folder")
    ap.add_argument("--man", required=True, help="the manual, relative to the install folder")
    ap.add_argument("--doc", required=True, help="the documentation folder, likewise")
    ap.add_argument("--text-suffix", default=".txt", help="what the licence's file name ends in")
    ap.add_argument("--wine", required=True, help="the command that runs a Windows program")
    ap.add_argument("--wineserver", required=True)
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--wine-setup", required=True, help="the script that makes a wine prefix")
    ap.add_argument("--exiftool", default="exiftool")
    ap.add_argument("--copyright", required=True, help="the LegalCopyright it must carry")
    ap.add_argument("--libc", choices=package_test.EXPECTED, default="msvcrt")
    ap.add_argument("--map", help="the linker's map of greet, whose components the SBOM names")
    opts = ap.parse_args()
    opts.linked = package_test.linked_in(opts.map) if opts.map else set()
    path, problems = package_test.make(opts, "NSIS", "exe")
    report("NSIS", problems + all_at_once(path, opts), "NSIS")


if __name__ == "__main__":
    main()
