#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Builds greet's packages with CPack and checks what they hold.

    package_test.py --build DIR --out DIR --version 1.0.0 --bin bin/greet \\
        --man share/man/man1/greet.1.gz --doc share/doc/greet DEB RPM TGZ

Where lintian or rpmlint is installed, a .deb or .rpm must also pass it.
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
        elif text not in mine[0] and not (b"asks nothing" in mine[0] and
                                          re.search(rb"Licence: .* WITH \S+exception", mine[0])):
            problems.append(f"the notice for {name} holds neither its copyright text "
                            "nor an exception that asks for none")
    return problems


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def wanted(opts, licence):
    return [opts.bin, opts.man, f"{opts.doc}/{licence}"]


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
        cpio = subprocess.run(f"rpm2cpio {shlex.quote(path)} | cpio -i --to-stdout "
                              f"./usr/{opts.doc}/THIRD-PARTY-NOTICES", shell=True,
                              capture_output=True, check=True).stdout
        notices = cpio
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
    notices = f"{opts.doc}/THIRD-PARTY-NOTICES"
    if opts.traced:
        problems += noticed(read(f"{top}/{notices}") if notices in names else b"", opts)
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


CHECKS = {"DEB": ("deb", deb), "RPM": ("rpm", rpm), "TGZ": ("tar.gz", tgz), "ZIP": ("zip", zip_)}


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
