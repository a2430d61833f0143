#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Builds greet's packages with CPack and checks what they hold.

    package_test.py --build DIR --out DIR --version 1.0.0 --bin bin/greet \\
        --man share/man/man1/greet.1.gz --doc share/doc/greet DEB RPM TGZ

Where lintian or rpmlint is installed, a .deb or .rpm must also pass it.
A Windows installer is installed, run and uninstalled under wine, in a
fresh wine prefix of its own beside it.
With --map, the linker's map of greet: every package that gave the link an
input must have its notice in each package made, or be said to ask none.
"""

import argparse
import glob
import hashlib
import io
import os
import re
import shlex
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

# A packager's name and an address reserved for examples, given as a
# packager gives it.
CONTACT = "Example Packager <packager@example.org>"
# Directories that the system owns, not any one package.
STANDARD_DIRS = {"/usr", "/usr/bin", "/usr/share", "/usr/share/doc", "/usr/share/man",
                 "/usr/share/man/man1", "/usr/share/licenses"}


def traced(path):
    """{Debian package: its copyright text} for the inputs of the link that
    came from outside the build, as the linker's map names them."""
    inputs, members = set(), False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                members = True
            elif re.match(r"[A-Z][a-z]+( [a-z-]+)+", line):  # the next part's heading
                members = False
            if members and (m := re.match(r"(/.*\.a)\(", line)):
                inputs.add(os.path.normpath(m[1]))
            elif m := re.fullmatch(r"LOAD (/.*\.o)", line):
                inputs.add(os.path.normpath(m[1]))
    packages = {}
    for path in sorted(inputs):
        p = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if p.returncode:
            p = subprocess.run(["dpkg", "-S", os.path.realpath(path)],
                               capture_output=True, text=True)
        name = re.match(r"[^ ,:]+", p.stdout)[0] if p.returncode == 0 else None
        if name is None:
            raise SystemExit(f"{path}: no Debian package owns it")
        with open(f"/usr/share/doc/{name}/copyright", "rb") as f:
            packages[name] = f.read().strip()
    return packages


def noticed(held, opts):
    """Each package the link took code from has a section in the notices
    that holds its copyright text, or says why none is owed: an exception
    in its licence that asks nothing of a binary."""
    problems = []
    sections = re.split(rb"\n== ", held)[1:]
    for name, text in opts.traced.items():
        mine = [s for s in sections if re.search(rb"\[[^]]*\b" + re.escape(name.encode()) +
                                                    rb"\b[^]]*\] ==\n", s)]
        if not mine:
            problems.append(f"no notice for {name}, whose code the link took")
        for section in mine:
            if text not in section and not (b"asks nothing" in section and
                                            re.search(rb"Licence: .* WITH \S+exception", section)):
                problems.append(f"a notice for {name} holds neither its copyright text "
                                "nor an exception that asks for none")
    return problems


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def wanted(opts, licence):
    return [opts.bin, opts.man, f"{opts.doc}/{licence}{opts.text_suffix}"]


def described(summary, description):
    """A summary that is not just the name, and a few lines that quote
    greet's own greeting as it stands."""
    if summary.lower().startswith("greet") or len(description.splitlines()) < 3 \
            or '"Hello world"' not in description:
        return [f"summary {summary!r} or description {description!r}"]
    return []


def deb(path, opts):
    files = {line.split()[-1] for line in run("dpkg-deb", "--contents", path).splitlines()}
    problems = [f"no {f}" for f in wanted(opts, "copyright") + [f"{opts.doc}/changelog.gz"]
                if f"./usr/{f}" not in files]
    if f"./usr/{opts.doc}/LICENSE" in files:
        problems.append("holds LICENSE beside the copyright file")

    def field(name):
        return run("dpkg-deb", "--field", path, name).strip()

    # dpkg-shlibdeps' answer, not a hand-written one: the C library and
    # nothing else.
    depends = field("Depends")
    if not re.fullmatch(r"libc6 \(>= [0-9.~]+\)", depends):
        problems.append(f"depends on {depends!r}, want libc6 alone")
    for name, want in [("Architecture", opts.deb_arch), ("Version", opts.version),
                       ("Maintainer", CONTACT)]:
        if want and field(name) != want:
            problems.append(f"{name} {field(name)!r}, want {want!r}")
    problems += described(*field("Description").split("\n", 1))
    if opts.traced:
        copyright = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True,
                                   capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(copyright)) as t:
            text = t.extractfile(f"./usr/{opts.doc}/copyright").read().decode()
        for name in opts.traced:
            if not re.search(rf"^ .*, from {re.escape(name)}: ", text, re.M):
                problems.append(f"copyright names no code from {name}")
    if shutil.which("lintian"):
        p = subprocess.run(["lintian", "--fail-on", "error,warning", path],
                           capture_output=True, text=True)
        problems += [f"lintian: {line}" for line in p.stdout.splitlines()
                     if re.match(r"[EW]: ", line)]
        if p.returncode:
            problems.append(f"lintian exited with {p.returncode}")
    return problems


def rpm(path, opts):
    def query(fmt):
        return run("rpm", "-qp", "--queryformat", fmt, path)

    problems = []
    owned = dict(line.rsplit(" ", 1) for line in
                 query("[%{FILENAMES} %{FILEMODES:perms}\n]").splitlines())
    problems += [f"no {f}" for f in wanted(opts, "LICENSE") if f"/usr/{f}" not in owned]
    problems += [f"owns {d}" for d in sorted(STANDARD_DIRS & set(owned))]
    notices = b""
    if opts.traced:
        notices = subprocess.run(f"rpm2cpio {shlex.quote(path)} | cpio -i --to-stdout "
                                 f"./usr/{opts.doc}/THIRD-PARTY-NOTICES", shell=True,
                                 capture_output=True, check=True).stdout
        problems += noticed(notices, opts)
    # greet's licence, and each one the notices name.
    licence = query("%{LICENSE}")
    named = [m.decode() for m in re.findall(rb"^Licence: (.*)$", notices, re.M)]
    if licence != " AND ".join(["MIT", *dict.fromkeys(named)]):
        problems.append(f"LICENSE {licence!r}, want MIT and {named}")
    for tag, want in [("VERSION", opts.version), ("ARCH", opts.rpm_arch),
                      ("PACKAGER", CONTACT)]:
        got = query(f"%{{{tag}}}")
        if want and got != want:
            problems.append(f"{tag} {got!r}, want {want!r}")
    problems += described(query("%{SUMMARY}"), query("%{DESCRIPTION}"))
    if shutil.which("rpmlint"):
        # Signing is the distributor's step.
        p = subprocess.run(["rpmlint", path], capture_output=True, text=True)
        errors = [line for line in p.stdout.splitlines() if re.search(r"\bE: ", line)
                  and "E: no-signature" not in line]
        problems += [f"rpmlint: {line}" for line in errors]
    return problems


def archive(names, read, opts):
    top = names[0].split("/")[0]
    names = {n.removeprefix(top + "/") for n in names}
    problems = [f"no {f}" for f in wanted(opts, "LICENSE") if f not in names]
    if opts.version not in top:
        problems.append(f"{top} does not name version {opts.version}")
    notices = f"{opts.doc}/THIRD-PARTY-NOTICES{opts.text_suffix}"
    if opts.traced:
        problems += noticed(read(f"{top}/{notices}") if notices in names else b"", opts)
    if opts.windows:
        problems += [f"holds {n}, which Windows cannot open" for n in sorted(names)
                     if n.endswith(".gz")]
    return problems


def tgz(path, opts):
    with tarfile.open(path) as t:
        problems = archive(t.getnames(), lambda name: t.extractfile(name).read(), opts)
        exe = [m for m in t.getmembers() if m.name.endswith("/" + opts.bin)]
        if exe and not exe[0].mode & 0o111:
            problems.append(f"{opts.bin} is not executable")
    return problems


def zip_(path, opts):
    with zipfile.ZipFile(path) as z:
        return archive(z.namelist(), z.read, opts)


def checksum(path):
    """The SHA-256 file CPack writes beside a package must match it."""
    if not os.path.exists(path + ".sha256"):
        return [f"no {os.path.basename(path)}.sha256"]
    with open(path + ".sha256") as f:
        digest, name = f.read().split()
    with open(path, "rb") as f:
        actual = hashlib.sha256(f.read()).hexdigest()
    if name != os.path.basename(path) or digest != actual:
        return [f"checksum file says {digest} {name}, the package is {actual}"]
    return []


ENVIRONMENT = r"HKLM\System\CurrentControlSet\Control\Session Manager\Environment"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\greet"


class Wine:
    """A wine prefix of its own, new, for one installer."""

    def __init__(self, prefix, opts):
        shutil.rmtree(prefix, ignore_errors=True)
        os.makedirs(prefix)
        self.prefix = prefix
        self.env = {**os.environ, "WINEPREFIX": prefix, "WINEDEBUG": "-all"}
        self.wine, self.wineserver = shlex.split(opts.wine), opts.wineserver
        # Made by a first run, which goes on starting services after it has
        # returned; then booted once more, with one server for all the runs,
        # as the tests' own prefix is (see wine.cmake).  What the runs leave
        # running must not hold the pipes of a later run.
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "env": self.env}
        boot = [*self.wine, "cmd", "/c", "exit"]
        subprocess.run(boot, check=True, cwd=prefix, **quiet)
        subprocess.run([self.wineserver, "--kill"], **quiet)
        subprocess.run([self.wineserver, "--wait"], **quiet)
        subprocess.run([self.wineserver, "--persistent"], check=True, **quiet)
        subprocess.run(boot, check=True, cwd=prefix, **quiet)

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


def nsis(path, opts):
    """Install silently, again over that, find greet on the PATH from a new
    cmd and run it, see it registered, uninstall silently and find nothing
    of it left; with the prefix's own PATH, with someone's PATH far past
    1,024 characters, and with /NOPATH, which leaves the PATH alone."""
    wine = Wine(os.path.join(os.path.dirname(path), "wine"), opts)
    programs = "Program Files" if opts.windows == 64 else "Program Files (x86)"
    folder = os.path.join(wine.prefix, "drive_c", programs, "greet")
    bin_dir = rf"C:\{programs}\greet\{opts.bin.rsplit('/', 1)[0]}"
    problems = []

    def install(*switches):
        p = wine.run(path, "/S", *switches)
        if p.returncode:
            problems.append(f"install {switches} exited with {p.returncode}")
        problems.extend(f"no {f} installed" for f in wanted(opts, "LICENSE")
                        if not os.path.exists(os.path.join(folder, f)))
        problems.extend(f"installed {os.path.join(d, f)}" for d, _, files in os.walk(folder)
                        for f in files if f.endswith(".gz"))
        key = wine.values(UNINSTALL, opts.windows) or {}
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
        if wine.values(UNINSTALL, opts.windows) is not None:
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


CHECKS = {"DEB": ("deb", deb), "RPM": ("rpm", rpm), "TGZ": ("tar.gz", tgz), "ZIP": ("zip", zip_),
          "NSIS": ("exe", nsis)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", required=True, help="the configured build tree")
    ap.add_argument("--out", required=True, help="where the packages go")
    ap.add_argument("--config", default="Release")
    ap.add_argument("--cpack", default="cpack")
    ap.add_argument("--version", required=True, help="the version the packages must have")
    ap.add_argument("--bin", required=True, help="the program, relative to the prefix")
    ap.add_argument("--man", required=True, help="the manual page, relative to the prefix")
    ap.add_argument("--doc", required=True, help="the documentation folder, relative to the prefix")
    ap.add_argument("--deb-arch", help="the Debian architecture the .deb must have")
    ap.add_argument("--rpm-arch", help="the architecture the .rpm must have")
    ap.add_argument("--map", help="the linker's map of greet, to trace the code of others")
    ap.add_argument("--text-suffix", default="", help="what the licence's file name ends in")
    ap.add_argument("--windows", type=int, choices=(32, 64), help="a Windows build of so many bits")
    ap.add_argument("--wine", default="wine", help="the command that runs a Windows program")
    ap.add_argument("--wineserver", default="wineserver")
    ap.add_argument("generators", nargs="+", choices=CHECKS)
    opts = ap.parse_args()
    opts.traced = traced(opts.map) if opts.map else {}

    failed = False
    for gen in opts.generators:
        suffix, check = CHECKS[gen]
        out = os.path.join(opts.out, gen)
        shutil.rmtree(out, ignore_errors=True)
        run(opts.cpack, "-G", gen, "-C", opts.config, "-B", out,
            "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}",
            "--config", os.path.join(opts.build, "CPackConfig.cmake"))
        made = glob.glob(os.path.join(out, "*." + suffix))
        problems = check(made[0], opts) + checksum(made[0]) if len(made) == 1 else [f"made {made}"]
        for problem in problems:
            print(f"{gen}: {problem}")
        print(f"{gen}: {'FAILED' if problems else 'ok'} {' '.join(made)}")
        failed |= bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
