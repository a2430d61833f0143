#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Makes greet's Windows installer and installs, runs and uninstalls it
under wine, in a fresh wine prefix of its own beside it.

    installer_test.py --build DIR --out DIR --version X.Y.Z --bits 64 \\
        --bin bin/greet.exe --man share/doc/greet/greet.txt --doc share/doc/greet \\
        --wine wine64 --wineserver wineserver --cmake cmake --wine-setup tests/wine.cmake
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import time

import package_test
from check import report, run

ENVIRONMENT = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\greet"


class Wine:
    """A new wine prefix, for one installer, with a server of its own."""

    def __init__(self, prefix, opts):
        shutil.rmtree(prefix, ignore_errors=True)
        self.prefix = prefix
        self.env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all"}
        self.wine, self.wineserver = shlex.split(opts.wine), opts.wineserver
        run(opts.cmake, f"-DWINE={opts.wine}", f"-DWINESERVER={opts.wineserver}",
            "-P", opts.wine_setup, env=self.env)

    def run(self, *args, data=b""):
        return subprocess.run([*self.wine, *args], input=data, capture_output=True,
                              env=self.env, cwd=self.prefix, timeout=600)

    def values(self, key, bits=64):
        """{name: value} of a registry key in the 32- or 64-bit view, or None."""
        p = self.run("reg", "query", key, f"/reg:{bits}")
        if p.returncode:
            return None
        return dict(re.findall(r"^ {4}(\S+) {4}REG_\w+ {4}(.*?)\r?$", p.stdout.decode(), re.M))

    def path(self):
        return self.values(ENVIRONMENT)["PATH"]

    def set_path(self, value):
        self.run("reg", "add", ENVIRONMENT, "/v", "PATH", "/t", "REG_EXPAND_SZ", "/d", value, "/f")

    def close(self):
        subprocess.run([self.wineserver, "--kill"], env=self.env, capture_output=True)


def installed(path, opts):
    """Install silently, again over that, find greet on the PATH from a new
    cmd and run it, see it registered, uninstall silently and find nothing
    of it left; with the prefix's own PATH, with someone's PATH far past
    1,024 characters, and with /NOPATH, which leaves the PATH alone."""
    wine = Wine(os.path.join(os.path.dirname(path), "wine"), opts)
    programs = "Program Files" if opts.bits == 64 else "Program Files (x86)"
    folder = os.path.join(wine.prefix, "drive_c", programs, "greet")
    bin_dir = rf"C:\{programs}\greet\{opts.bin.rsplit('/', 1)[0]}"
    problems = []

    def install(*switches):
        p = wine.run(path, "/S", *switches)
        if p.returncode:
            problems.append(f"install {switches} exited with {p.returncode}")
        problems.extend(f"no {f} installed" for f in package_test.wanted(opts, "LICENSE")
                        if not os.path.exists(os.path.join(folder, f)))
        problems.extend(f"installed {os.path.join(d, f)}" for d, _, files in os.walk(folder)
                        for f in files if f.endswith(".gz"))
        key = wine.values(UNINSTALL, opts.bits) or {}
        for name, want in [("DisplayName", "greet"), ("DisplayVersion", opts.version),
                           ("Publisher", "The greet developers"),
                           ("UninstallString", rf'"C:\{programs}\greet\Uninstall.exe"')]:
            if key.get(name) != want:
                problems.append(f"registered {name} {key.get(name)!r}, want {want!r}")

    def uninstall():
        p = wine.run(rf"C:\{programs}\greet\Uninstall.exe", "/S")
        if p.returncode:
            problems.append(f"uninstall exited with {p.returncode}")
        # It hands over to a copy of itself, which may still be at work.
        deadline = time.monotonic() + 60
        while os.path.exists(folder) and time.monotonic() < deadline:
            time.sleep(0.2)
        if os.path.exists(folder):
            problems.append(f"left {sorted(os.listdir(folder))} in {folder}")
        if wine.values(UNINSTALL, opts.bits) is not None:
            problems.append("left its registration")

    def path_is(want, when):
        got = wine.path()
        if got != want:
            at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                      min(len(got), len(want)))
            problems.append(f"PATH {when}: {len(got)} characters, want {len(want)}; "
                            f"from {at} it is {got[at:at + 60]!r}, want {want[at:at + 60]!r}")

    try:
        own = wine.path()
        install()
        path_is(f"{own};{bin_dir}", "after install")
        install()  # as the next release does, over this one
        path_is(f"{own};{bin_dir}", "after installing again")
        # A new cmd reads the PATH again; greet's status is its address line's length.
        p = wine.run("cmd", "/c", "greet", data=b"word\n")
        m = re.fullmatch(rb"Hello worldword\r\n([0-9A-F]+)\r\n", p.stdout)
        if not m or p.returncode != len(m[1]) + 1:
            problems.append(f"greet from cmd: {p.stdout!r} {p.stderr!r}, status {p.returncode}")
        uninstall()
        path_is(own, "after uninstall")

        # Wine gives its processes only the first 1,024 characters of a PATH
        # it reads from the registry, so here the registry itself is read.
        long = ";".join([own, *(rf"C:\Tools\Someone Else {n:03}\bin" for n in range(150)),
                         "", r"%ProgramFiles%\Other Tool"])
        wine.set_path(long)
        install()
        path_is(f"{long};{bin_dir}", "after install on a long PATH")
        uninstall()
        path_is(long, "after uninstall on a long PATH")

        install("/NOPATH")
        path_is(long, "after install with /NOPATH")
        uninstall()
        path_is(long, "after uninstall with /NOPATH")
    finally:
        wine.close()
    return problems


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
    opts = ap.parse_args()
    path, problems = package_test.make(opts, "NSIS", "exe")
    report("NSIS", problems + installed(path, opts), "NSIS")


if __name__ == "__main__":
    main()
