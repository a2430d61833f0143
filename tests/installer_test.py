#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Makes greet's Windows installer and installs, runs and uninstalls it
under wine, each scenario in a new wine prefix of its own beside it, all at
once: silently (for all users and for the current user, over itself, into
another folder, over a folder deleted by hand, over the other flavour's
greet, and while greet runs), and, where Xvfb and xdotool are, through its
pages on a display at two scales, whose screenshots it leaves beside the
output folder, in screens/<run>/.

    installer_test.py --build DIR --out DIR --version X.Y.Z --bits 64 \\
        --bin bin/greet.exe --man share/doc/greet/greet.txt --doc share/doc/greet \\
        --wine wine64 --wineserver wineserver --cmake cmake \\
        --exiftool exiftool --copyright "Copyright (c) ..." --icon win/greet.svg \\
        --welcome win/welcome.bmp --licence LICENSE --window-text windowtext.exe \\
        [--other-preset win32 --source .]

GREET_TEST_SCENARIOS, names of scenarios (for_all_users, by-hand-96, ...)
with spaces between, runs those alone; GREET_TEST_DISPLAY and
GREET_TEST_PREFIXES are tests/wine.py's.
"""

import argparse
import functools
import glob
import json
import ntpath
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import packages
from shared import report, run
from wine import UNINSTALL, USER_ENVIRONMENT, Display, Wine

# The screenshots of each run in a folder of their own, by when it began
# (UTC), beside the packages' folder, which each run empties: a run keeps
# the last one's to compare with.
RUN = time.strftime("%Y%m%dT%H%M%SZ", time.gmtime())

PENDING = r"HKLM\System\CurrentControlSet\Control\Session Manager"


def read(folder, name):
    """The bytes of a file in a folder, or None if it is not there."""
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


class Setup:
    """One installer in one prefix, and what it should leave there: by
    default this build's, else the other flavour's (bits) beside it."""

    def __init__(self, path, opts, wine, bits=None, problems=None):
        self.path, self.opts, self.wine = path, opts, wine
        self.bits = bits or opts.bits
        self.key = "greet" if self.bits == 64 else "greet-32"
        programs = "Program Files" if self.bits == 64 else "Program Files (x86)"
        # On a loaded machine wine has failed to start a program, which then
        # writes nothing, as runs() knows: an empty folder would be no
        # folder greet is looked for in.
        for _ in range(3):
            local = wine.run("cmd", "/c", "echo %LOCALAPPDATA%").stdout.decode().strip()
            if local:
                break
        else:
            raise SystemExit("installer_test.py: wine's cmd says no %LOCALAPPDATA%")
        self.folders = {"HKLM": rf"C:\{programs}\greet", "HKCU": rf"{local}\Programs\greet"}
        self.problems = [] if problems is None else problems

    def other(self):
        """The other flavour's installer in the same prefix, its problems
        counted with these."""
        return Setup(self.opts.other, self.opts, self.wine, 96 - self.bits, self.problems)

    def bin(self, folder):
        return rf"{folder}\{self.opts.bin.rsplit('/', 1)[0]}".replace("/", "\\")

    def entries(self, path, folder):
        """How many of PATH's entries are FOLDER's bin, as Windows reads
        them: in any case, quoted or not, and with a backslash after it or
        not."""
        return [e.removeprefix('"').removesuffix('"').rstrip("\\").lower()
                for e in path.split(";")].count(self.bin(folder).lower())

    def registration(self, root):
        return self.wine.values(rf"{root}\{UNINSTALL}\{self.key}", self.bits)

    def install(self, *switches, status=0, silent="/S"):
        line = " ".join([f'"{self.wine.windows(self.path)}"', silent, *switches])
        got = self.wine.status(line)
        if got != status:
            self.problems.append(f"install {' '.join(switches)} exited with {got}, want {status}")

    def uninstall(self, folder, *switches, status=0, wait=True):
        """Silently: waited for with _?=, which runs it in place and gives its
        status, as the registered strings do; else as typed by hand without
        it, handing over to a copy. That hand-over has, on a loaded machine,
        said 1 and removed nothing, as wine failed to start the copy: it is
        tried again, and said if it goes on."""
        exe = rf"{folder}\Uninstall.exe"
        if wait:
            got = self.wine.status(f'"{exe}" /S {" ".join(switches)} _?={folder}')
        else:
            for _ in range(3):
                got = self.wine.run(exe, "/S", *switches).returncode
                if got != 1 or not os.path.exists(self.wine.host(exe)):
                    break
                time.sleep(1)
            self.wait_gone(folder, timeout=180)
        if got != status:
            self.problems.append(f"uninstall {' '.join(switches)} exited with {got}, want {status}")

    def register(self, root, name, value):
        """Changes a value of greet's registration, as another release wrote it."""
        self.wine.run("reg", "add", rf"{root}\{UNINSTALL}\{self.key}", "/v", name, "/d", value,
                      "/f", f"/reg:{self.bits}")

    def wait_gone(self, folder, timeout=30):
        """Until FOLDER is gone, or for the timeout: an uninstaller run in
        place leaves its own file to a copy that deletes it once it has
        ended."""
        deadline = time.monotonic() + timeout
        while os.path.exists(self.wine.host(folder)) and time.monotonic() < deadline:
            time.sleep(0.2)

    def whole(self, root, folder, on_path=True, when="", chosen=None):
        """greet installed in FOLDER, registered under ROOT, and on the PATH
        of that scope unless told otherwise; the registration records the
        choice of the PATH, which was that unless a PATH could not be
        changed."""
        host = self.wine.host(folder)
        missing = [f for f in packages.wanted(self.opts, "LICENSE") + ["Uninstall.exe"]
                   if not os.path.exists(os.path.join(host, f))]
        self.problems += [f"{when}: no {f} in {folder}" for f in missing]
        self.problems += [f"{when}: installed {os.path.join(d, f)}" for d, _, files in os.walk(host)
                          for f in files if f.endswith(".gz")]
        key = self.registration(root) or {}
        kb = sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(host)
                 for f in files) // 1024
        manual = rf"{folder}\{self.opts.man}".replace("/", "\\")
        want = {"DisplayName": f"greet ({self.bits}-bit)", "DisplayVersion": self.opts.version,
                "Publisher": "The greet developers", "InstallLocation": folder,
                "UninstallString": rf'"{folder}\Uninstall.exe" _?={folder}',
                "QuietUninstallString": rf'"{folder}\Uninstall.exe" /S '
                                        f'/{"ALLUSERS" if root == "HKLM" else "CURRENTUSER"} '
                                        f'_?={folder}',
                "DisplayIcon": rf"{self.bin(folder)}\greet.exe,0",
                "Readme": manual, "HelpLink": manual, "EstimatedSize": hex(kb),
                "AddToPath": hex(on_path if chosen is None else chosen)}
        self.problems += [f"{when}: registered {name} {key.get(name)!r}, want {value!r}"
                          for name, value in want.items() if key.get(name) != value]
        path = self.wine.path() if root == "HKLM" else self.wine.user_path() or ""
        entries = self.entries(path, folder)
        if entries != (1 if on_path else 0):
            self.problems.append(f"{when}: {self.bin(folder)} {entries} times on the PATH")
        self.problems += [f"{when}: {problem}" for problem in
                          packages.windows_texts(self.opts, functools.partial(read, host),
                                                 self.bits)]

    def gone(self, root, folder, when=""):
        if os.path.exists(self.wine.host(folder)):
            self.problems.append(f"{when}: left {folder}")
        key = self.registration(root)
        if key is not None and key.get("InstallLocation") == folder:
            self.problems.append(f"{when}: left its registration under {root}")
        for path in (self.wine.path(), self.wine.user_path() or ""):
            if self.entries(path, folder):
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
        line's length. A run that wrote nothing at all is tried again, as
        greet_test.py does: on a loaded machine wine has failed to start a
        program."""
        for _ in range(3):
            p = self.wine.run("cmd", "/c", "greet", data=b"word\n")
            if p.stdout:
                break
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
    # A new prefix has neither, so setup made them.
    programs = ntpath.dirname(user)
    if os.path.exists(wine.host(programs)):
        setup.problems.append(f"after uninstall: left {programs}")
    if wine.values(rf"HKCU\{UNINSTALL}") is not None:
        setup.problems.append(rf"after uninstall: left HKCU\{UNINSTALL}")


def choices_kept(setup):
    """Setup run again keeps the scope, the folder and the PATH choice of
    the greet there: a per-user greet off the PATH in a folder of the
    user's stays so when repaired, when upgraded from a release that
    recorded no choice, and when the other flavour replaces it and is
    replaced in turn; /PATH puts it on the PATH, which the next setup
    keeps, from the registration or, from a release that recorded no
    choice, from the PATH itself; and /NOPATH takes it off again."""
    mine = r"C:\Tools\greet"

    def as_last_release():
        """The registration as a release before AddToPath wrote it."""
        setup.register("HKCU", "DisplayVersion", "0.9.0")
        setup.wine.run("reg", "delete", rf"HKCU\{UNINSTALL}\{setup.key}", "/v", "AddToPath", "/f")

    setup.install("/CURRENTUSER", "/NOPATH", f"/D={mine}")
    setup.whole("HKCU", mine, on_path=False, when="installed /CURRENTUSER /NOPATH")
    setup.install()
    setup.whole("HKCU", mine, on_path=False, when="repaired")
    as_last_release()
    setup.install()
    setup.whole("HKCU", mine, on_path=False, when="upgraded from a release with no AddToPath")
    if setup.opts.other:
        other = setup.other()
        other.install()
        other.whole("HKCU", mine, on_path=False, when=f"replaced by the {other.bits}-bit greet")
        setup.install()
        setup.whole("HKCU", mine, on_path=False, when=f"over the {other.bits}-bit greet")
        if other.registration("HKCU") is not None:
            setup.problems.append(f"over the {other.bits}-bit greet: left its registration")
    setup.install("/PATH")
    setup.whole("HKCU", mine, when="with /PATH")
    setup.install()
    setup.whole("HKCU", mine, when="again after /PATH")
    as_last_release()
    setup.install()
    setup.whole("HKCU", mine, when="upgraded on the PATH from a release with no AddToPath")
    setup.install("/NOPATH")
    setup.whole("HKCU", mine, on_path=False, when="with /NOPATH over greet on the PATH")
    setup.uninstall(mine, wait=False)
    setup.gone("HKCU", mine, "uninstalled")


def downgrade(setup):
    """Over a newer greet, setup run silently goes on and replaces it, as
    a deployment tool that pins a version asks, keeping its choice of no
    PATH."""
    folder = setup.folders["HKLM"]
    setup.install("/NOPATH")
    setup.register("HKLM", "DisplayVersion", "9.0.0")
    setup.install()
    setup.whole("HKLM", folder, on_path=False, when="silently over a newer greet")


def folder_gone(setup):
    """A folder quoted in /D=, as a user quotes one with a space in it, is
    taken. Deleted by hand, that folder leaves a registration whose
    uninstaller is gone: setup run again installs there anew, and with
    another folder chosen, clears it away, PATH entry and all."""
    wine, mine, other = setup.wine, r"C:\My Tools\greet", r"C:\Other Place\greet"
    setup.install(f'/D="{mine}"')
    setup.whole("HKLM", mine, when="installed with a quoted /D=")
    shutil.rmtree(wine.host(mine))
    setup.install()
    setup.whole("HKLM", mine, when="run again once its folder was deleted")
    shutil.rmtree(wine.host(mine))
    setup.install(f"/D={other}")
    setup.whole("HKLM", other, when="installed elsewhere once its folder was deleted")
    setup.gone("HKLM", mine, "installed elsewhere once its folder was deleted")
    setup.uninstall(other)
    wine.run("cmd", "/c", "del", rf"{other}\Uninstall.exe")


def switches(setup):
    """Command lines as deployment tools type them, through a batch file,
    which hands them on as they stand: a /D= quoted whole, as PowerShell
    and Python quote a folder with spaces in it, is taken, and a switch in
    lower case is the same switch; one that setup does not take, a typo
    among them, two that contradict each other, or anything after /D=,
    stops it with 1639 before it changes anything."""
    wine = setup.wine
    paths = wine.path(), wine.user_path()
    for line in ("/FOO", "/NOPAHT", "/CURRENTUSER /ALLUSERS", "/ALLUSERS /CURRENTUSER",
                 "/PATH /NOPATH", "/nopath /path", r'"/D=C:\My Tools\greet" /NOPATH',
                 r"/D=C:\My Tools\greet /NOPATH"):
        when = f"refused {line}"
        setup.install(line, status=1639)
        for root, folder in setup.folders.items():
            setup.gone(root, folder, when)
        if os.path.exists(wine.host(r"C:\My Tools")):
            setup.problems.append(rf"{when}: made C:\My Tools")
        if (wine.path(), wine.user_path()) != paths:
            setup.problems.append(f"{when}: changed a PATH")
    for silent, line, folder, on_path in (
            ("/S", r'"/D=C:\My Tools (x86)\greet v1"', r"C:\My Tools (x86)\greet v1", True),
            ("/s", "/nopath", setup.folders["HKLM"], False),
            ("/S", "/D=C:\\Tools\\greet\\", r"C:\Tools\greet", True)):
        setup.install(line, silent=silent, status=0)
        setup.whole("HKLM", folder, on_path=on_path, when=f"installed with {silent} {line}")
        setup.uninstall(folder, wait=False)
        setup.gone("HKLM", folder, f"uninstalled after {silent} {line}")


def path_unchangeable(setup):
    """A user PATH of a type no PATH has, REG_MULTI_SZ, which the helper
    does not edit: setup installs greet all the same, off the PATH, says
    so with status 3 and leaves that PATH as it was; so does the
    uninstaller, which removes greet."""
    wine, folder = setup.wine, setup.folders["HKCU"]
    wine.run("reg", "add", USER_ENVIRONMENT, "/v", "Path", "/t", "REG_MULTI_SZ",
             "/d", r"C:\One\0C:\Two", "/f")

    def path_value():
        return wine.run("reg", "query", USER_ENVIRONMENT, "/v", "Path").stdout.split()[-2:]

    before = path_value()
    if before != [b"REG_MULTI_SZ", rb"C:\One\0C:\Two"]:
        setup.problems.append(f"no REG_MULTI_SZ user PATH to begin with: {before!r}")
    setup.install("/CURRENTUSER", status=3)
    setup.whole("HKCU", folder, on_path=False, chosen=True,
                when="installed on a REG_MULTI_SZ user PATH")
    if path_value() != before:
        setup.problems.append(f"installed: the user PATH is {path_value()!r}, was {before!r}")
    setup.uninstall(folder, status=3)
    setup.wait_gone(folder)
    setup.gone("HKCU", folder, "uninstalled on a REG_MULTI_SZ user PATH")
    if path_value() != before:
        setup.problems.append(f"uninstalled: the user PATH is {path_value()!r}, was {before!r}")


def after_the_other_flavour(setup):
    """The other flavour installed for all users, in its default folder
    or in a folder of the user's, then this one, silently: in this
    flavour's default folder or in the user's, with nothing left of the
    other, no empty folder either."""
    wine, other, system = setup.wine, setup.other(), setup.folders["HKLM"]
    when = f"over the {other.bits}-bit greet"
    other.install()
    setup.install()
    setup.whole("HKLM", system, when=when)
    other.gone("HKLM", other.folders["HKLM"], when)
    setup.runs(when)
    setup.uninstall(system, wait=False)

    mine = r"C:\My Tools\greet"
    when += " in a folder of the user's"
    other.install(f"/D={mine}")
    setup.install()
    setup.whole("HKLM", mine, when=when)
    if other.registration("HKLM") is not None:
        setup.problems.append(f"{when}: left its registration")
    left = {f: os.listdir(wine.host(f)) for f in (r"C:\My Tools", system, other.folders["HKLM"])
            if os.path.isdir(wine.host(f))}
    if left != {r"C:\My Tools": ["greet"]}:
        setup.problems.append(f"{when}: left the folders {left}")
    setup.uninstall(mine)
    wine.run("cmd", "/c", "del", rf"{mine}\Uninstall.exe")


def after_the_other_for_one_user(setup):
    """The other flavour installed for the current user, then this one,
    silently and with no scope asked for: for the current user too, in the
    same folder, and nothing for all users; asked for all users, for all
    users, the other removed. Then the other flavour's folder deleted by
    hand: setup clears its registration and PATH entry away and installs."""
    wine, other = setup.wine, setup.other()
    user, system = setup.folders["HKCU"], setup.folders["HKLM"]
    when = f"over the {other.bits}-bit greet for the current user"
    other.install("/CURRENTUSER")
    setup.install()
    setup.whole("HKCU", user, when=when)
    setup.gone("HKLM", system, when)
    if other.registration("HKCU") is not None:
        setup.problems.append(f"{when}: left its registration")
    setup.uninstall(user, wait=False)

    when = f"asked for all users over the {other.bits}-bit greet for the current user"
    other.install("/CURRENTUSER")
    setup.install("/ALLUSERS")
    setup.whole("HKLM", system, when=when)
    other.gone("HKCU", user, when)
    setup.uninstall(system, wait=False)

    when = f"over the {other.bits}-bit greet whose folder was deleted"
    other.install()
    if not os.path.isdir(wine.host(other.folders["HKLM"])):
        setup.problems.append(f"{when}: the other flavour is not in {other.folders['HKLM']}")
        return
    shutil.rmtree(wine.host(other.folders["HKLM"]))
    setup.install()
    setup.whole("HKLM", system, when=when)
    other.gone("HKLM", other.folders["HKLM"], when)
    setup.uninstall(system, wait=False)


def as_it_was(setup, *folders):
    """What a failed setup must leave as it found it: every file in the
    folders greet installs in by default and in FOLDERS, byte for byte,
    both scopes' registrations of both flavours, and both PATHs."""
    wine, files = setup.wine, {}
    for folder in (*setup.folders.values(), *folders):
        host = wine.host(folder)
        for d, _, names in os.walk(host):
            for name in names:
                with open(os.path.join(d, name), "rb") as f:
                    files[os.path.relpath(os.path.join(d, name), wine.prefix)] = f.read()
    keys = {(root, key): wine.values(rf"{root}\{UNINSTALL}\{key}", bits)
            for root in ("HKLM", "HKCU") for key, bits in (("greet", 64), ("greet-32", 32))}
    return files, keys, wine.path(), wine.user_path()


def unchanged(setup, when, before, *folders):
    """What differs from BEFORE, as_it_was() of FOLDERS, is a problem."""
    for part, was, now in zip(("files", "registrations", "system PATH", "user PATH"),
                              before, as_it_was(setup, *folders)):
        if was != now:
            changed = sorted(set(was) ^ set(now)) or sorted(k for k in was if was[k] != now[k]) \
                if isinstance(was, dict) else now
            setup.problems.append(f"{when}: changed the {part}: {changed}")


def greet_files(top, leave=None):
    """Every file under TOP, a folder of this machine, that is a greet.exe
    or one of setup's names for it, but those in the folder LEAVE."""
    return [os.path.join(d, f) for d, _, names in os.walk(top) for f in names
            if f.lower().startswith("greet.exe")
            and not (leave and os.path.join(d, f).startswith(leave + os.sep))]


def refused_folders(setup):
    """A folder that cannot take greet, given to a silent setup over the
    greet installed for all users, then over one installed for the current
    user: a file, a relative folder, a share, a folder that cannot be
    written, one past Windows' 259 characters, a drive too small, and a
    folder that can be written but for a folder of greet's in it. Each
    stops setup with a status that says so, and leaves the greet that was
    there as it was (files, registrations, PATHs) and runnable, and no
    greet.exe anywhere else. Those that change a folder's flags or mount
    a drive need root: without it they are said not to have run."""
    wine = setup.wine
    root_only = os.geteuid() != 0 or not shutil.which("chattr")
    drive = tempfile.mkdtemp(prefix="greet-small-drive-")
    locked, mounted = [], False
    # (what, folder, status, needs root)
    rows = [("a file", r"C:\greetfile", 4, False),
            ("a relative folder", r"Tools\greet", 4, False),
            ("a share", r"\\server\share\greet", 4, False),
            ("a folder past 259 characters", "C:\\" + "\\".join(["f" * 49] * 5) + r"\greet",
             4, False),
            ("a folder that cannot be written", r"C:\Locked\greet", 4, True),
            ("a drive too small", r"E:\greet", 112, True),
            ("a folder locked halfway", r"C:\Half\greet", 5, True)]
    try:
        with open(wine.host(r"C:\greetfile"), "w") as f:
            f.write("not a folder\n")
        if root_only:
            skipped = ", ".join(what for what, *_, needs in rows if needs)
            print(f"NSIS: refused_folders: not run, as this is not root with chattr: {skipped}")
            rows = [row for row in rows if not row[3]]
        else:
            for folder in (r"C:\Locked\greet", r"C:\Half\greet\share\doc\greet"):
                os.makedirs(wine.host(folder))
                run("chattr", "+i", wine.host(folder))
                locked.append(wine.host(folder))
            run("mount", "-t", "tmpfs", "-o", "size=120k", "tmpfs", drive)
            mounted = True
            os.symlink(drive, os.path.join(wine.prefix, "dosdevices", "e:"))
        for root, scope in (("HKLM", "/ALLUSERS"), ("HKCU", "/CURRENTUSER")):
            folder = setup.folders[root]
            setup.install(scope)
            setup.whole(root, folder, when=f"installed {scope}")
            before = as_it_was(setup)
            for what, given, status, _ in rows:
                when = f"{scope} into {what}, {given}"
                setup.install(scope, f"/D={given}", status=status)
                unchanged(setup, when, before)
                setup.runs(when)
                strays = greet_files(wine.prefix, wine.host(folder)) + greet_files(drive)
                if strays:
                    setup.problems.append(f"{when}: left {strays}")
            setup.uninstall(folder, wait=False)
    finally:
        for folder in locked:
            run("chattr", "-i", folder)
        if mounted:
            run("umount", drive)
        os.rmdir(drive)


def removal_fails(setup):
    """Another greet whose files cannot all be moved (the folder of its
    documents made immutable, so that its greet.exe, which comes first,
    is moved and must be put back), once setup has written and registered
    this one in another folder: setup says 2 and puts back what it had
    replaced, the registration of that greet above all, which it had taken
    over, and that greet's files, and leaves nothing in the new folder. It
    needs root, and is said not to have run without."""
    if os.geteuid() != 0 or not shutil.which("chattr"):
        print("NSIS: removal_fails: not run, as this is not root with chattr")
        return
    mine, other = r"C:\My Tools\greet", r"C:\Other Place\greet"
    setup.install(f"/D={mine}")
    locked = os.path.join(setup.wine.host(mine), *setup.opts.doc.split("/"))
    before = as_it_was(setup, mine, other)
    run("chattr", "+i", locked)
    try:
        setup.install(f"/D={other}", status=2)
    finally:
        run("chattr", "-i", locked)
    unchanged(setup, "its files not movable", before, mine, other)
    if os.path.exists(setup.wine.host(other)):
        setup.problems.append(f"its files not movable: left {other}")
    setup.runs("its files not movable")


def rights(setup, folder):
    """FOLDER's owner and access list, as Windows reads them back, in SDDL.
    A run that wrote nothing is tried again, as on a loaded machine wine
    has failed to start a program."""
    for _ in range(3):
        p = setup.wine.run(setup.wine.windows(setup.opts.dacl), folder)
        if p.stdout:
            break
    if p.returncode or not p.stdout.strip():
        setup.problems.append(f"the rights of {folder} cannot be read: {p.stderr!r}")
    return p.stdout.decode().strip()


def open_to_everyone(setup, folder):
    """Whether FOLDER's access list lets Everyone (WD) in."""
    return re.search(r"\([^)]*;WD\)", rights(setup, folder)) is not None


def guarded_folders(setup):
    """A folder outside Program Files given to a setup for all users, made
    by setup or there before and open to everyone, as an older release or
    a user left it, is the administrators' once greet is in it: its
    rights and its bin folder's, read back, let Everyone in nowhere; so
    for the current user outside the profile. The uninstaller's copy,
    which deletes the folder, runs from a folder made so too. Where this
    is root: a folder there of another user's, or one in a folder of
    another user's, is refused with 4 and left as it was, and one whose
    rights setup changed gets them back when setup cannot finish (5)."""
    wine = setup.wine
    temp = wine.host(wine.run("cmd", "/c", "echo %TEMP%").stdout.decode().strip())
    # (what, scope, folder, made beforehand)
    rows = [("made by setup for all users", "/ALLUSERS", r"C:\Tools\greet", False),
            ("open to everyone, for all users", "/ALLUSERS", r"C:\Open\greet", True),
            ("made by setup for the current user", "/CURRENTUSER", r"C:\Mine\greet", False),
            ("open to everyone, for the current user", "/CURRENTUSER", r"C:\Shared\greet",
             True)]
    for what, scope, folder, before in rows:
        root = "HKLM" if scope == "/ALLUSERS" else "HKCU"
        if before:
            os.makedirs(wine.host(setup.bin(folder)))
            for d in (folder, setup.bin(folder)):
                os.chmod(wine.host(d), 0o777)
            if not open_to_everyone(setup, folder):
                setup.problems.append(f"{what}: {folder} is not open to everyone to begin with, "
                                      f"so the test shows nothing: {rights(setup, folder)}")
        setup.install(scope, f"/D={folder}")
        setup.whole(root, folder, when=f"installed {what}")
        # Windows passes the folder's rights on to the folders setup makes in
        # it, and wine does not: only a bin folder there before is read.
        for d in (folder, setup.bin(folder)) if before else (folder,):
            if open_to_everyone(setup, d):
                setup.problems.append(f"installed {what}: {d} lets Everyone in: "
                                      f"{rights(setup, d)}")
        setup.uninstall(folder)
        setup.wait_gone(folder)
        setup.gone(root, folder, f"uninstalled {what}")
    copies = glob.glob(os.path.join(temp, "greet-uninstall-*"))
    if not copies:
        setup.problems.append(f"uninstalled: no folder of the uninstaller's copy in {temp}")
    setup.problems += [f"uninstalled: the copy's folder {c} lets Everyone in"
                       for c in copies if open_to_everyone(setup, wine.windows(c))]

    if os.geteuid() != 0 or not shutil.which("chattr"):
        print("NSIS: guarded_folders: another user's folder, and rights put back, not run, "
              "as this is not root with chattr")
        return
    # (what, the folder given, the folder of another user's)
    theirs = [("another user's folder", r"C:\Theirs\greet", r"C:\Theirs\greet"),
              ("a folder in another user's", r"C:\TheirTools\greet", r"C:\TheirTools")]
    for what, given, owned in theirs:
        os.makedirs(wine.host(owned))
        os.chown(wine.host(owned), 4321, 4321)
        os.chmod(wine.host(owned), 0o777)
        for scope in ("/ALLUSERS", "/CURRENTUSER"):
            was = rights(setup, owned), as_it_was(setup, owned)
            setup.install(scope, f"/D={given}", status=4)
            unchanged(setup, f"{scope} into {what}", was[1], owned)
            if rights(setup, owned) != was[0]:
                setup.problems.append(f"{scope} into {what}: its rights are "
                                      f"{rights(setup, owned)}, were {was[0]}")
            if given != owned and os.path.exists(wine.host(given)):
                setup.problems.append(f"{scope} into {what}: made {given}")
    half = r"C:\Half\greet"
    locked = wine.host(half + r"\share\doc\greet")
    os.makedirs(locked)
    os.chmod(wine.host(half), 0o777)
    was = rights(setup, half)
    run("chattr", "+i", locked)
    try:
        setup.install("/ALLUSERS", f"/D={half}", status=5)
    finally:
        run("chattr", "-i", locked)
    if rights(setup, half) != was:
        setup.problems.append(f"not finished in {half}: its rights are {rights(setup, half)}, "
                              f"were {was}")


def others_not_run(setup):
    """Another greet is removed by setup's own code, never by its
    Uninstall.exe, which an elevated setup would run with its rights: a
    current user's greet whose Uninstall.exe is a marker program, and an
    all-users greet in a folder that Everyone may write, replaced in place
    and from Program Files, are replaced by /S /ALLUSERS, and the marker
    never runs. A current user's greet whose bin folder is a link
    elsewhere is unregistered and taken off the PATH, and the files the
    link leads to are left as they are."""
    wine = setup.wine
    system, user, opened = setup.folders["HKLM"], setup.folders["HKCU"], r"C:\Open\greet"
    ran = wine.host(r"C:\Uninstall.exe.ran")
    # (what, its scope, its folder, open to everyone, the new greet's /D=)
    rows = [("a current user's greet", "/CURRENTUSER", user, False, system),
            ("an all-users greet open to everyone, in place", "/ALLUSERS", opened, True, None),
            ("an all-users greet open to everyone, from Program Files", "/ALLUSERS", opened,
             True, system)]
    for what, scope, folder, everyone, given in rows:
        setup.install(scope, f"/D={folder}")
        shutil.copy(setup.opts.marker, os.path.join(wine.host(folder), "Uninstall.exe"))
        if everyone:
            for d, _, _ in os.walk(wine.host(folder)):
                os.chmod(d, 0o777)
        setup.install("/ALLUSERS", *([f"/D={given}"] if given else []))
        setup.whole("HKLM", given or folder, when=f"over {what}")
        # Replaced in place, the folder open to everyone is the administrators' now.
        if everyone and not given and open_to_everyone(setup, folder):
            setup.problems.append(f"over {what}: {folder} still lets Everyone in: "
                                  f"{rights(setup, folder)}")
        if given:
            setup.gone("HKLM" if scope == "/ALLUSERS" else "HKCU", folder, f"over {what}")
        if os.path.exists(ran):
            setup.problems.append(f"over {what}: its Uninstall.exe, a marker, ran")
            os.remove(ran)
        setup.uninstall(given or folder)
        setup.wait_gone(given or folder)

    when = "over a current user's greet whose bin folder is a link"
    setup.install("/CURRENTUSER")
    elsewhere = wine.host(r"C:\Elsewhere")
    shutil.move(wine.host(setup.bin(user)), elsewhere)
    os.symlink(elsewhere, wine.host(setup.bin(user)))
    kept = {f: read(elsewhere, f) for f in os.listdir(elsewhere)}
    setup.install("/ALLUSERS")
    setup.whole("HKLM", system, when=when)
    if (setup.registration("HKCU") or {}).get("InstallLocation") == user:
        setup.problems.append(f"{when}: left its registration")
    if setup.entries(wine.user_path() or "", user):
        setup.problems.append(f"{when}: left it on the PATH")
    now = {f: read(elsewhere, f) for f in os.listdir(elsewhere)}
    if now != kept:
        setup.problems.append(f"{when}: changed what the link leads to: {sorted(now)}, "
                              f"was {sorted(kept)}")


# The DLLs that NSIS's setup loads by name, which a user may plant beside
# it, in the folder it was downloaded to. Not those that wine itself loads
# by name before setup's code runs, which it takes from beside any program
# that imports its user32 and comctl32, as setup does: version.dll, which
# its comctl32 imports, and uxtheme.dll, which its user32 loads as it
# starts (WINEDEBUG=+module shows both).
PLANTED = ["userenv.dll", "dwmapi.dll", "setupapi.dll", "oleacc.dll",
           "propsys.dll", "shfolder.dll", "apphelp.dll", "cryptbase.dll", "clbcatq.dll",
           "ntmarta.dll"]


def planted_dlls(setup):
    """DLLs planted beside setup.exe under names it loads are not loaded,
    with wine told to prefer them to its own: the marker program, which
    loads each by its name, beside them, shows that they would be."""
    wine = setup.wine
    downloads = wine.host(r"C:\Downloads")
    os.makedirs(downloads)
    for name in PLANTED:
        shutil.copy(setup.opts.marker_dll, os.path.join(downloads, name))
    shutil.copy(setup.opts.marker, os.path.join(downloads, "marker.exe"))
    shutil.copy(setup.path, os.path.join(downloads, "setup.exe"))
    loaded = lambda: [n for n in PLANTED if os.path.exists(wine.host(rf"C:\{n}.loaded"))]
    wine.env["WINEDLLOVERRIDES"] = ",".join(n.removesuffix(".dll") for n in PLANTED) + "=n,b"
    try:
        wine.run(r"C:\Downloads\marker.exe", *PLANTED)
        control = loaded()
        if control != PLANTED:
            setup.problems.append(f"planted DLLs: the marker program loaded only {control}, so "
                                  f"the test shows nothing of the others")
        for name in control:
            os.remove(wine.host(rf"C:\{name}.loaded"))
        got = wine.status(r'"C:\Downloads\setup.exe" /S')
        if got != 0:
            setup.problems.append(f"planted DLLs: setup exited with {got}")
        setup.problems += [f"planted DLLs: setup loaded {n} from beside it" for n in loaded()]
    finally:
        del wine.env["WINEDLLOVERRIDES"]
    setup.whole("HKLM", setup.folders["HKLM"], when="installed beside planted DLLs")


def older_release_ran(setup):
    """A release that records no PATH choice, run over greet as a
    deployment tool that pins it runs it, leaves this one's choice behind:
    the PATH as that release left it decides. Installed with /NOPATH, then
    put on the PATH by it, or by hand, quoted or with a backslash after
    it, greet stays on the PATH, once, and goes with the uninstall;
    installed on the PATH, then taken off it, greet stays off."""
    wine, folder = setup.wine, setup.folders["HKLM"]
    own = wine.path()
    for entry in (setup.bin(folder), setup.bin(folder) + "\\", f'"{setup.bin(folder)}"'):
        when = f"over an older release that put {entry} on the PATH"
        setup.install("/NOPATH")
        setup.register("HKLM", "DisplayVersion", "0.9.0")
        wine.set_path(f"{own};{entry}")
        setup.install()
        setup.whole("HKLM", folder, when=when)
        setup.install("/PATH")
        setup.whole("HKLM", folder, when=f"{when}, then with /PATH")
    setup.uninstall(folder, wait=False)
    setup.gone("HKLM", folder, f"uninstalled {when}")
    setup.install("/PATH")
    setup.register("HKLM", "DisplayVersion", "0.9.0")
    wine.set_path(own)
    setup.install()
    setup.whole("HKLM", folder, on_path=False,
                when="over an older release that took greet off the PATH")


def killed(setup):
    """Setup killed while it writes a first install leaves no greet.exe
    cut short, and no registration; setup run again installs greet whole.
    Its writes to greet.exe are slowed (strace) so that the kill falls
    inside them; where strace cannot trace, that is said."""
    wine, folder = setup.wine, setup.folders["HKLM"]
    exe = os.path.join(wine.host(setup.bin(folder)), "greet.exe")
    tracing = shutil.which("strace") and \
        subprocess.run(["strace", "-f", "-o", "/dev/null", "true"]).returncode == 0
    if not tracing:
        print("NSIS: killed: not run, as strace cannot trace here")
        return
    slow = ["strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null", "-e", "trace=write,pwrite64",
            "-e", "inject=write,pwrite64:delay_exit=1000000", "-P", exe, "-P", exe + ".new"]
    p = subprocess.Popen([*slow, *wine.wine, wine.windows(setup.path), "/S"], env=wine.env,
                         cwd=wine.prefix, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline and p.poll() is None and \
            not any(os.path.exists(f) and os.path.getsize(f) for f in (exe, exe + ".new")):
        time.sleep(0.02)
    if p.poll() is not None:
        setup.problems.append("killed: setup ended before greet.exe was written, as strace did "
                              "not slow its writes: the kill fell outside them")
        return
    os.killpg(p.pid, 9)
    p.wait()
    left = read(os.path.dirname(exe), "greet.exe")
    if setup.registration("HKLM") is not None:
        setup.problems.append("killed during a first install: left a registration")
    setup.install()
    setup.whole("HKLM", folder, when="installed again after a setup killed")
    setup.runs("installed again after a setup killed")
    whole = read(os.path.dirname(exe), "greet.exe")
    if left is not None and left != whole:
        setup.problems.append(f"killed during a first install: left a greet.exe of {len(left)} "
                              f"bytes, not the {len(whole or b'')} of greet.exe")

def while_running(setup):
    """Neither uninstall nor upgrade touches a greet that is running: both
    stop with status 2 and greet whole; with /REBOOTOK the uninstall says
    3010 and Windows' next start takes the rest."""
    wine, folder = setup.wine, setup.folders["HKLM"]
    setup.install()
    exe = rf"{setup.bin(folder)}\greet.exe"
    greet = wine.started(exe)
    try:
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
    wine.run("wineboot", "--restart")
    setup.gone("HKLM", folder, "uninstalled with /REBOOTOK, after the restart")


def as_deployed(setup):
    """The registered QuietUninstallString, run and waited for as deployment
    tools run it, returns once greet is gone, with the removal's status:
    setup run straight after, as an upgrade script does, finds nothing and
    installs greet whole, round after round, in either scope; with greet
    running it says 2 and leaves greet whole."""
    wine = setup.wine
    for root, scope in (("HKLM", "/ALLUSERS"), ("HKCU", "/CURRENTUSER")):
        folder = setup.folders[root]
        setup.install(scope)
        for n in range(4):
            when = f"quiet uninstall {n} and setup {scope}"
            quiet = (setup.registration(root) or {}).get("QuietUninstallString", "")
            got = wine.statuses(quiet, f'"{wine.windows(setup.path)}" /S {scope}')
            if got != [0, 0]:
                setup.problems.append(f"{when}: {quiet!r} and setup exited with {got}")
            setup.whole(root, folder, when=when)
        quiet = (setup.registration(root) or {}).get("QuietUninstallString", "")
        # What is left the moment it returns: at most its own file, which
        # goes once it has ended.
        left = r"C:\left.txt"
        got = wine.statuses(quiet, rf'dir /s /b /a-d "{folder}" >{left} 2>nul')
        with open(wine.host(left), encoding="latin-1") as f:
            files = [line for line in f.read().splitlines()
                     if line and line.lower() != rf"{folder}\uninstall.exe".lower()]
        if got[0] != 0 or files:
            setup.problems.append(f"quiet uninstall {scope}: status {got[0]}, left {files}")
        setup.wait_gone(folder)
        setup.gone(root, folder, f"quiet uninstall {scope}")
        # Made by setup, as a new prefix has none.
        if root == "HKCU" and os.path.exists(wine.host(ntpath.dirname(folder))):
            setup.problems.append(f"quiet uninstall {scope}: left {ntpath.dirname(folder)}")

    folder = setup.folders["HKLM"]
    setup.install()
    greet = wine.started(rf"{setup.bin(folder)}\greet.exe")
    try:
        quiet = (setup.registration("HKLM") or {}).get("QuietUninstallString", "")
        got = wine.status(quiet)
        if got != 2:
            setup.problems.append(f"quiet uninstall while greet runs exited with {got}, want 2")
        setup.whole("HKLM", folder, when="quiet uninstall while greet runs")
    finally:
        greet.kill()
        greet.wait()
    setup.uninstall(folder, wait=False)
    setup.gone("HKLM", folder, "uninstalled once greet had ended")


def carried(sbom, uninstaller, opts):
    """What the installer's SBOM says it carries besides greet: the NSIS
    stub and plug-ins, each Debian's nsis-common or built from Debian's
    nsis source, of the version that makensis says it is, the PATH editor,
    and the uninstaller as setup writes it, with its hashes."""
    made_by = run(opts.makensis, "-VERSION").strip().removeprefix("v")
    with open(sbom) as f:
        bom = json.load(f)
    target = "amd64-unicode" if opts.bits == 64 else "x86-unicode"
    packed = {r for d in bom.get("dependencies", []) if d.get("ref") == "artifact"
              for r in d.get("dependsOn", [])}
    names = {}
    for c in bom.get("components", []):
        if c.get("bom-ref") in packed:
            for p in c.get("properties", []):
                if p.get("name") == "bsi:component:filename":
                    names[p["value"]] = c
    problems = [f"SBOM: the installer carries no {n}, by its SBOM" for n in
                (f"lzma_solid-{target}", "System.dll", "nsDialogs.dll", "UserInfo.dll",
                 "pathedit.exe", "Uninstall.exe", "greet.exe") if n not in names]
    nsis = {n: c for n, c in names.items() if n.endswith(".dll") or n.startswith("lzma")}
    problems += [f"SBOM: {n} is {c.get('name')}, not Debian's nsis-common or nsis source"
                 for n, c in nsis.items()
                 if (c.get("name"), c.get("purl", "").endswith("arch=source")) not in
                 (("nsis-common", False), ("nsis", True))
                 or c.get("supplier", {}).get("name") != "Debian"]
    problems += [f"SBOM: {n} is of NSIS {c.get('version')}, and makensis is {made_by}"
                 for n, c in nsis.items()
                 if re.sub(r"^\d+:|-[^-]*$", "", c.get("version", "")) != made_by]
    if "Uninstall.exe" in names and \
            names["Uninstall.exe"].get("hashes") != packages.hashes(uninstaller):
        problems.append("SBOM: Uninstall.exe's hashes are not those of the one setup wrote")
    return problems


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
        problems += packages.sbom(path, f.read(), opts)
    with open(uninstaller, "rb") as f:
        problems += carried(path + ".cdx.json", f.read(), opts)
    setup.uninstall(setup.folders["HKLM"], wait=False)
    return problems


def pixels(*convert):
    """(width, height, rows of (r, g, b)) of the picture that ImageMagick's
    convert makes from its arguments. For an SVG it reads, convert leaves a
    link in its temporary folder: one of the call's own, taken away."""
    with tempfile.TemporaryDirectory() as tmp:
        data = run("convert", *convert, "-depth", "8", "ppm:-", binary=True,
                   env={**os.environ, "MAGICK_TEMPORARY_PATH": tmp})
    magic, width, height, _, raw = data.split(maxsplit=4)
    width, height = int(width), int(height)
    return width, height, [[tuple(raw[3 * (y * width + x):3 * (y * width + x) + 3])
                            for x in range(width)] for y in range(height)]


def white_box(rows, width, height):
    """(left, top, right, bottom) of the white of a picture: the icon's
    speech bubble."""
    spots = [(x, y) for y in range(height) for x in range(width) if min(rows[y][x]) >= 235]
    if not spots:
        return None
    xs, ys = [x for x, _ in spots], [y for _, y in spots]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def icon_whole(shot, opts):
    """What is wrong with the icon in the welcome page's picture, in a
    screenshot of the window: the picture is the block of its background
    colour at the window's top left, stretched by the page to its own
    size; the icon in it must be greet.svg drawn whole and square (as
    stretched), its speech bubble where the SVG puts it, pixel for pixel."""
    width, height, rows = pixels(shot)
    background = rows[2][2]
    box_w = next((x for x in range(width) if rows[2][x] != background), width)
    box_h = next((y for y in range(height) if rows[y][2] != background), height)
    bmp_w, bmp_h, _ = pixels(opts.welcome)
    seen = white_box([row[:box_w] for row in rows[:box_h]], box_w, box_h)
    svg_w, svg_h, svg = pixels("-background", "#%02x%02x%02x" % background, opts.icon, "-flatten")
    drawn = white_box(svg, svg_w, svg_h)
    if seen is None:
        return [f"no icon in the picture ({box_w}x{box_h})"]
    # The bubble's size in the picture as made, and in the SVG.
    seen_w = (seen[2] - seen[0]) * bmp_w / box_w
    seen_h = (seen[3] - seen[1]) * bmp_h / box_h
    drawn_w, drawn_h = drawn[2] - drawn[0], drawn[3] - drawn[1]
    if abs(seen_w / seen_h - drawn_w / drawn_h) > 0.05 * drawn_w / drawn_h:
        return [f"the icon's bubble is {seen_w:.0f}x{seen_h:.0f} in the picture, "
                f"not in the SVG's proportions ({drawn_w}x{drawn_h}): part of it is cut off"]
    # The SVG drawn at the size the bubble has on the screen, against the screen.
    scale_x, scale_y = (seen[2] - seen[0]) / drawn_w, (seen[3] - seen[1]) / drawn_h
    size = f"{round(svg_w * scale_x)}x{round(svg_h * scale_y)}!"
    want_w, want_h, want = pixels("-background", "#%02x%02x%02x" % background, opts.icon,
                                  "-flatten", "-resize", size)
    at_x, at_y = round(drawn[0] * scale_x), round(drawn[1] * scale_y)
    differences = [abs(a - b) for y in range(seen[1], seen[3]) for x in range(seen[0], seen[2])
                   if y - seen[1] + at_y < want_h and x - seen[0] + at_x < want_w
                   for a, b in zip(rows[y][x], want[y - seen[1] + at_y][x - seen[0] + at_x])]
    mean = sum(differences) / max(len(differences), 1)
    if mean > 24:
        return [f"the icon differs from greet.svg by {mean:.0f} of 255 a colour on average"]
    return []


def window_text(wine, opts, title):
    """The words of the window of that title, as tests/windowtext.cpp reads them."""
    return wine.run(wine.windows(opts.window_text), title).stdout.decode("ascii", "replace")


def by_hand(called, dpi, on_path, path, opts):
    """Setup and uninstall as a person goes through them on a screen
    scaled to DPI, keys typed into whichever window has the focus, no
    click: every page in turn, with its title, its words where they depend
    on the choices made, and a screenshot; the PATH box left checked or
    unchecked. Unchecked, also setup over a greet that says it is newer,
    declined, and an uninstall while greet runs, which asks to Retry or
    Cancel and, cancelled, leaves greet whole, and before all that, a
    switch that setup refuses; checked, then setup over a greet
    that says it is newer, with the box unchecked, and an install for the
    current user whose PATH cannot be changed."""
    if not all(shutil.which(tool) for tool in (*Display.tools, "convert")):
        print("NSIS: no Xvfb, xdotool or ImageMagick here: the pages were not walked")
        return []
    # Whatever ends the walk, a display of the maintainer's is handed on
    # to the next walk, and an Xvfb of its own goes.
    display = Display()
    try:
        return walk_on(display, called, dpi, on_path, path, opts)
    finally:
        display.close()


def walk_on(display, called, dpi, on_path, path, opts):
    """by_hand's walks, on that display."""
    screens = os.path.join(os.path.dirname(opts.out), "screens", RUN, f"{dpi}dpi")
    os.makedirs(screens, exist_ok=True)
    wine = Wine(os.path.dirname(path), called, opts, display.name)
    wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
             "/d", str(dpi), "/f")
    setup = Setup(path, opts, wine)
    name = f"greet ({opts.bits}-bit)"
    folder = setup.folders["HKLM"]
    exe = rf"{setup.bin(folder)}\greet.exe"
    finish = ("Open a new console and type greet." if on_path
              else f'but not on the PATH.\r\r\n\r\r\nIn a console, run it by its path:\r\r\n"{exe}"')

    def says(*words):
        return lambda title: [f"by hand: {title!r} does not say {w!r}"
                              for w in words if w not in window_text(wine, opts, f"{name} {title}")]

    def licence(title):
        """LICENSE word for word, in paragraphs: no line end inside one."""
        with open(opts.licence) as f:
            want = " ".join(f.read().split())
        shown = window_text(wine, opts, f"{name} {title}")
        problems = says("Licence", "EXPRESS OR IMPLIED, INCLUDING")(title)
        if want not in " ".join(shown.split()):
            problems.append(f"by hand: {title!r} does not show LICENSE word for word")
        return problems

    # (title, keys that leave the page, what the page must show): Return
    # takes the default button.
    pages = [("Setup: Welcome", ["Return"], None),
             ("Setup: Licence", ["Return"], licence),
             ("Setup: For whom", ["Return"], None), ("Setup: Folder", ["Return"], None),
             ("Setup: PATH", ["Return"] if on_path else ["space", "Return"],
              says(rf"With {setup.bin(folder)} on the system PATH")),
             ("Setup: Installed", ["Return"], says("progress: 100")),
             ("Setup: Finished", ["Return"], says(finish))]
    uninstall = [("Uninstall: Confirm", ["Return"], None),
                 ("Uninstall: Removed", ["Return"], says("progress: 100"))]
    # The message box that names the file in use, then the page left as it
    # was: its progress bar empty, as nothing was changed.
    in_use = [("Uninstall: Confirm", ["Return"], None), ("Uninstall", ["Escape"], None),
              ("Uninstall: Not removed", ["Return"], says("progress: 0"))]
    # A switch setup does not take: the message names it, and setup ends
    # with nothing done.
    refused = [("Setup", ["Return"], says("/NOPAHT is not a switch of this setup"))]
    # For the current user, on a user PATH the helper does not edit: the
    # message gives Windows' words, not a bare code, and the end of the
    # install no success.
    user = setup.folders["HKCU"]

    def in_words(title):
        problems = says(rf"Setup could not change the user's PATH for {setup.bin(user)}: ")(title)
        if re.search(r"error \d", window_text(wine, opts, f"{name} {title}")):
            problems.append(f"by hand: {title!r} gives Windows' error as a bare code")
        return problems

    def no_success(title):
        problems = says("greet is installed, but the PATH could not be changed",
                        "progress: 100")(title)
        if "successfully" in window_text(wine, opts, f"{name} {title}"):
            problems.append(f"by hand: {title!r} says it was completed successfully")
        return problems

    unchangeable = [
        ("Setup: Welcome", ["Return"], None), ("Setup: Licence", ["Return"], None),
        ("Setup: For whom", ["Return"], None), ("Setup: Folder", ["Return"], None),
        ("Setup: PATH", ["Return"], says(rf"With {setup.bin(user)} on your own PATH")),
        ("Setup", ["Return"], in_words),
        ("Setup: Installed, PATH not changed", ["Return"], no_success),
        ("Setup: Finished", ["Return"], says("but not on the PATH"))]
    # Over a greet that says it is newer: setup names it and asks first,
    # and so does the folder page. A repair, as it is this version, with
    # the box unchecked on a greet that is on the PATH: the PATH no longer
    # holds it, and the last page says so.
    older = [
        ("Setup", ["y"], says(f"greet 9.0.0 is installed in {folder}, and it is newer than "
                              f"this setup's greet {opts.version}.",
                              f"Replace it with the older greet {opts.version}?")),
        ("Setup: Welcome", ["Return"], None), ("Setup: Licence", ["Return"], None),
        ("Setup: For whom", ["Return"], None),
        ("Setup: Folder", ["Return"], says(f"greet 9.0.0 is installed in {folder}. Setup puts "
                                           f"greet {opts.version} in its place")),
        ("Setup: PATH", ["space", "Return"], None),
        ("Setup: Installed", ["Return"], says("progress: 100")),
        ("Setup: Finished", ["Return"], says("and no longer on the PATH"))]
    # Asked the same, No, the default, ends setup with nothing changed.
    declined = [("Setup", ["Return"], says("Replace it with the older greet"))]
    # A folder given to /D= that cannot take greet: the folder page shows
    # it, Next says why and stays there, and setup cancelled changes
    # nothing.
    a_file = r"C:\greetfile"
    bad_folder = [("Setup: Welcome", ["Return"], None), ("Setup: Licence", ["Return"], None),
                  ("Setup: For whom", ["Return"], None),
                  ("Setup: Folder", ["Return"], says(a_file)),
                  ("Setup", ["Return"], says(f"{a_file} is a file, not a folder.")),
                  ("Setup: Folder", ["Escape"], None),
                  ("Setup", ["y"], says("Are you sure you want to quit"))]
    walks = [([wine.windows(path), "/NOPAHT"], refused),
             ([wine.windows(path), f"/D={a_file}"], bad_folder)] if not on_path else []
    walks.append(([wine.windows(path)], pages))
    walks.append(([wine.windows(path)], older if on_path else declined))
    if not on_path:
        walks.append(([rf"{folder}\Uninstall.exe"], in_use))
    walks.append(([rf"{folder}\Uninstall.exe"], uninstall))
    if on_path:
        walks.append(([wine.windows(path), "/CURRENTUSER"], unchangeable))
    greet = started = None
    shots = 0
    try:
        for program, walk in walks:
            if walk is in_use:
                greet = wine.started(exe)
            if walk is bad_folder:
                with open(wine.host(a_file), "w") as f:
                    f.write("not a folder\n")
            if walk is older or walk is declined:
                setup.register("HKLM", "DisplayVersion", "9.0.0")
            if walk is unchangeable:
                wine.run("reg", "add", USER_ENVIRONMENT, "/v", "Path", "/t", "REG_MULTI_SZ",
                         "/d", r"C:\One\0C:\Two", "/f")
            started = wine.start(*program)
            for title, keys, check in walk:
                window = display.window(f"{name} {title}")
                shots += 1
                shot = os.path.join(screens, "%02d-%s.png" % (shots, re.sub(r"\W+", "-", title.lower())))
                display.screenshot(shot, window)
                if window is None:
                    setup.problems.append(f"by hand at {dpi} dpi: no window {name} {title!r} "
                                          f"(see {shot})")
                    return setup.problems
                if title == "Setup: Welcome":
                    setup.problems += [f"by hand at {dpi} dpi: {problem} (see {shot})"
                                       for problem in icon_whole(shot, opts)]
                if check:
                    setup.problems += check(title)
                *typed, leave = keys
                display.keys(*typed)
                if "space" in typed:  # and the page as it is left, before it goes
                    display.screenshot(shot.replace(".png", "-unchecked.png"), window)
                display.keys(leave)
            try:
                started.wait(timeout=120)
            except subprocess.TimeoutExpired:
                setup.problems.append(f"by hand at {dpi} dpi: {program} still runs after "
                                      f"{walk[-1][1]} on its last page")
                return setup.problems
            if walk is refused:
                setup.gone("HKLM", folder, f"refused /NOPAHT by hand at {dpi} dpi")
            elif walk is bad_folder:
                setup.gone("HKLM", folder, f"refused /D={a_file} by hand at {dpi} dpi")
                if started.returncode != 1 or not os.path.isfile(wine.host(a_file)):
                    setup.problems.append(f"by hand at {dpi} dpi: cancelled on the folder page "
                                          f"of /D={a_file}, setup exited with "
                                          f"{started.returncode}, want 1, and left "
                                          f"{a_file} a file: {os.path.isfile(wine.host(a_file))}")
            elif walk is unchangeable:
                setup.whole("HKCU", user, on_path=False, chosen=True,
                            when=f"installed by hand on a REG_MULTI_SZ user PATH at {dpi} dpi")
            elif walk is pages:
                setup.whole("HKLM", folder, on_path=on_path, when=f"installed by hand at {dpi} dpi")
            elif walk is declined:
                version = (setup.registration("HKLM") or {}).get("DisplayVersion")
                if started.returncode != 1 or version != "9.0.0":
                    setup.problems.append(f"by hand at {dpi} dpi: declined over a newer greet, "
                                          f"setup exited with {started.returncode} and left "
                                          f"DisplayVersion {version!r}, want 1 and '9.0.0'")
                setup.register("HKLM", "DisplayVersion", opts.version)
            elif walk is older:
                setup.whole("HKLM", folder, on_path=False,
                            when=f"over a newer greet by hand at {dpi} dpi, the box unchecked")
            elif walk is in_use:
                time.sleep(2)  # the copy it handed over to
                setup.whole("HKLM", folder, on_path=on_path,
                            when="uninstall by hand, cancelled while greet runs")
                greet.kill()
                greet.wait()
            else:
                deadline = time.monotonic() + 180
                while os.path.exists(wine.host(folder)) and time.monotonic() < deadline:
                    time.sleep(0.2)
                setup.gone("HKLM", folder, f"uninstalled by hand at {dpi} dpi")
        print(f"NSIS: the pages at {dpi} dpi are in {screens}")
    finally:
        for process in (greet, started):
            if process:
                process.kill()
        wine.close(keep=bool(setup.problems) or sys.exc_info()[0] is not None)
    return setup.problems


def silently(scenario, path, opts):
    """One scenario, in a prefix of its own."""
    wine = Wine(os.path.dirname(path), scenario.__name__, opts)
    problems = None  # until the scenario has ended
    try:
        setup = Setup(path, opts, wine)
        problems = (scenario(setup) or []) + setup.problems
        return problems
    finally:
        wine.close(keep=problems != [])


def other_installer(opts):
    """The other flavour's installer, made with its own preset in a build
    folder beside this test's."""
    build = f"{opts.out}-{opts.other_preset}"
    run(opts.cmake, "--preset", opts.other_preset, "-B", build, "-DBUILD_TESTING=OFF",
        cwd=opts.source)
    run(opts.cmake, "--build", build)
    run(opts.cpack, "-G", "NSIS", "-B", os.path.join(build, "packages"),
        "--config", os.path.join(build, "CPackConfig.cmake"))
    found = glob.glob(os.path.join(build, "packages", "*-setup.exe"))
    if len(found) != 1:
        raise SystemExit(f"NSIS: {opts.other_preset} made {found}, not one installer")
    return found[0]


def scenarios(opts):
    """{name: scenario(path, opts)} of every scenario, in the order their
    problems are told: those that GREET_TEST_SCENARIOS names, if it does."""
    every = {}
    for dpi, on_path in ((96, False), (144, True)):
        called = f"by-hand-{dpi}"
        every[called] = functools.partial(by_hand, called, dpi, on_path)
    each = [for_all_users, found_again, for_the_current_user, choices_kept, downgrade,
            folder_gone, switches, path_unchangeable, refused_folders, removal_fails,
            guarded_folders, others_not_run, planted_dlls, older_release_ran, killed,
            while_running, as_deployed, version_resource]
    if opts.other_preset:
        each += [after_the_other_flavour, after_the_other_for_one_user]
    for scenario in each:
        every[scenario.__name__] = functools.partial(silently, scenario)
    chosen = os.environ.get("GREET_TEST_SCENARIOS", "").split() or list(every)
    unknown = [name for name in chosen if name not in every]
    if unknown:
        raise SystemExit(f"GREET_TEST_SCENARIOS: no scenario {', '.join(unknown)}; "
                         f"there are {', '.join(every)}")
    return {name: every[name] for name in chosen}


def all_at_once(path, opts, chosen):
    """Every scenario chosen at once, each in a prefix of its own: they
    share nothing, and spend most of their time waiting on wine."""
    Wine.make_pristine(os.path.dirname(path), opts)
    with ThreadPoolExecutor(len(chosen)) as pool:
        return [problem for problems in pool.map(lambda run: run(path, opts), chosen.values())
                for problem in problems]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    packages.options(ap)
    ap.add_argument("--version", required=True, help="the version it must register")
    ap.add_argument("--bin", required=True, help="the program, relative to the install folder")
    ap.add_argument("--man", required=True, help="the manual, relative to the install folder")
    ap.add_argument("--doc", required=True, help="the documentation folder, likewise")
    ap.add_argument("--text-suffix", default=".txt", help="what the licence's file name ends in")
    ap.add_argument("--wine", required=True, help="the command that runs a Windows program")
    ap.add_argument("--wineserver", required=True)
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--makensis", required=True, help="the makensis that makes the installer")
    ap.add_argument("--exiftool", default="exiftool")
    ap.add_argument("--copyright", required=True, help="the LegalCopyright it must carry")
    ap.add_argument("--libc", choices=packages.EXPECTED, default="msvcrt")
    ap.add_argument("--map", help="the linker's map of greet, whose components the SBOM names")
    ap.add_argument("--icon", required=True, help="greet.svg, which the welcome page must show")
    ap.add_argument("--welcome", required=True, help="the welcome page's picture, as made")
    ap.add_argument("--licence", required=True, help="LICENSE, which the licence page must show")
    ap.add_argument("--window-text", required=True, help="windowtext.exe, which reads a window")
    ap.add_argument("--dacl", required=True, help="dacl.exe, which reads a folder's rights")
    ap.add_argument("--marker", required=True, help="marker.exe, a program that says it ran")
    ap.add_argument("--marker-dll", required=True, help="marker.dll, a DLL that says it loaded")
    ap.add_argument("--other-preset", help="the other flavour's preset, whose installer this "
                    "one must replace; none where this host cannot run it")
    ap.add_argument("--source", help="the source folder, whose presets those are")
    opts = ap.parse_args()
    chosen = scenarios(opts)
    opts.linked = packages.linked_in(opts.map) if opts.map else set()
    path, problems = packages.make(opts, "NSIS", "exe")
    opts.other = other_installer(opts) if opts.other_preset else None
    report("NSIS", problems + all_at_once(path, opts, chosen), "NSIS")


if __name__ == "__main__":
    main()
