#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Makes one of greet's packages with CPack and checks what it holds.

    package_test.py --build DIR --out DIR --version X.Y.Z --bin bin/greet \\
        --man share/man/man1/greet.1.gz --doc share/doc/greet --libc glibc DEB

Where lintian or rpmlint is installed, a .deb or .rpm must also pass it.
With --map, the linker's map of greet, the package must carry the notices
that its C library's link is expected to need (packages.EXPECTED), and name
every file from outside the build that the map shows was linked in.
"""

import argparse
import gzip
import io
import re
import shlex
import shutil
import subprocess
import tarfile
import zipfile

from packages import (EXPECTED, expected, linked_in, make, node_check, options, sbom, wanted,
                      windows_texts)
from shared import CONTACT, report, run

# Directories that the system owns, not any one package.
STANDARD_DIRS = {"/usr", "/usr/bin", "/usr/share", "/usr/share/doc", "/usr/share/man",
                 "/usr/share/man/man1", "/usr/share/licenses"}


def sections(notices):
    """{Debian package: its section of the notices}."""
    found = {}
    for section in re.split(r"\n== ", notices)[1:]:
        head = re.match(r".* \[([^]]*)\] ==\n", section)
        for package in head[1].split(", ") if head else []:
            found[package] = section
    return found


def noticed(notices, opts):
    """The expected components each have a section that gives their licence
    and their copyright text or the exception that asks for none; and every
    file linked in is named in one."""
    problems = []
    held = sections(notices)
    for pattern, licence, owes_text in expected(opts.libc):
        mine = {p: s for p, s in held.items() if re.search(pattern, p)}
        if not mine:
            problems.append(f"no notice for {pattern}, whose code is linked into greet")
        for package, section in mine.items():
            if f"Licence: {licence}\n" not in section:
                problems.append(f"the notice for {package} does not give the licence {licence}")
            if owes_text:
                with open(f"/usr/share/doc/{package}/copyright") as f:
                    if f.read().strip() not in section:
                        problems.append(f"the notice for {package} lacks its copyright text")
            elif "asks nothing" not in section:
                problems.append(f"the notice for {package} neither holds its text nor says "
                                "why none is owed")
    named = set()
    for line in re.findall(r"^Linked in: (.*)$", notices, re.M):
        named |= set(line.split(", "))
    problems += [f"no notice names {f}, which was linked in" for f in sorted(opts.linked - named)]
    return problems


def described(summary, description):
    """A summary that is not just the name, and a few lines that quote
    greet's own greeting as it stands."""
    if summary.lower().startswith("greet") or len(description.splitlines()) < 3 \
            or '"Hello world"' not in description:
        return [f"summary {summary!r} or description {description!r}"]
    return []


def lint(cmd, pattern):
    p = subprocess.run(cmd, capture_output=True, text=True)
    return [line for line in p.stdout.splitlines() if re.search(pattern, line)], p.returncode


def deb(path, opts):
    files = {line.split()[-1] for line in run("dpkg-deb", "--contents", path).splitlines()}
    problems = [f"no {f}" for f in wanted(opts, "copyright") + [f"{opts.doc}/changelog.gz"]
                if f"./usr/{f}" not in files]
    problems += [f"holds {name} beside the copyright file" for name in ("LICENSE", "THIRD-PARTY-NOTICES")
                 if f"./usr/{opts.doc}/{name}" in files]

    def field(name):
        return run("dpkg-deb", "--field", path, name).strip()

    # dpkg-shlibdeps' answer, not a hand-written one: the C library and
    # nothing else.
    depends = field("Depends")
    if not re.fullmatch(r"libc6 \(>= [0-9.~]+\)", depends):
        problems.append(f"depends on {depends!r}, want libc6 alone")
    for name, want in [("Architecture", opts.deb_arch), ("Version", opts.version),
                       ("Maintainer", CONTACT)]:
        if field(name) != want:
            problems.append(f"{name} {field(name)!r}, want {want!r}")
    problems += described(*field("Description").split("\n", 1))
    with tarfile.open(fileobj=io.BytesIO(run("dpkg-deb", "--fsys-tarfile", path,
                                             binary=True))) as t:
        text = t.extractfile(f"./usr/{opts.doc}/copyright").read().decode()
        changelog = gzip.decompress(t.extractfile(f"./usr/{opts.doc}/changelog.gz").read())
    # Packaged with a contact that configure was not given: every entry is
    # signed by the package's maintainer all the same.
    signers = set(re.findall(r"^ -- (.*?)  ", changelog.decode(), re.M))
    if signers != {CONTACT}:
        problems.append(f"changelog signed by {signers}, want {CONTACT}")
    if opts.map:
        # The program's paragraph names each component: "WHAT, from PACKAGES: FILES".
        comment = dict(re.findall(r"^ .*, from ([^:]+): (.*)$", text, re.M))
        for pattern, licence, _ in expected(opts.libc):
            if not any(re.search(pattern, p) for ps in comment for p in ps.split(", ")):
                problems.append(f"copyright names no code from {pattern}")
            if f"\nLicense: {licence}\n" not in text:
                problems.append(f"copyright has no paragraph for {licence}")
        named = {f for files in comment.values() for f in files.split(", ")}
        problems += [f"copyright names no {f}, which was linked in"
                     for f in sorted(opts.linked - named)]
    if shutil.which("lintian"):
        found, status = lint(["lintian", "--fail-on", "error,warning", path], r"^[EW]: ")
        problems += [f"lintian: {line}" for line in found]
        if status:
            problems.append(f"lintian exited with {status}")
    return problems


def rpm(path, opts):
    def query(fmt):
        return run("rpm", "-qp", "--queryformat", fmt, path)

    owned = dict(line.rsplit(" ", 1) for line in
                 query("[%{FILENAMES} %{FILEMODES:perms}\n]").splitlines())
    problems = [f"no {f}" for f in wanted(opts, "LICENSE") if f"/usr/{f}" not in owned]
    problems += [f"owns {d}" for d in sorted(STANDARD_DIRS & set(owned))]
    notices = ""
    if opts.map:
        notices = run("sh", "-c", f"rpm2cpio {shlex.quote(path)} | cpio -i --quiet --to-stdout "
                                  f"./usr/{opts.doc}/THIRD-PARTY-NOTICES")
        problems += noticed(notices, opts)
    # greet's licence, and each one the notices name, each once.
    licence = query("%{LICENSE}")
    named = re.findall(r"^Licence: (.*)$", notices, re.M)
    if licence != " AND ".join(dict.fromkeys(["MIT", *named])):
        problems.append(f"LICENSE {licence!r}, want MIT and {named}")
    problems += node_check(opts, "licence", licence, *named)
    for tag, want in [("VERSION", opts.version), ("ARCH", opts.rpm_arch),
                      ("PACKAGER", CONTACT)]:
        got = query(f"%{{{tag}}}")
        if got != want:
            problems.append(f"{tag} {got!r}, want {want!r}")
    problems += described(query("%{SUMMARY}"), query("%{DESCRIPTION}"))
    if shutil.which("rpmlint"):
        # Signed only in a release, with the releaser's key (signing_test.py).
        found, _ = lint(["rpmlint", path], r"\bE: (?!no-signature)")
        problems += [f"rpmlint: {line}" for line in found]
    return problems


def archive(names, read, opts):
    top = names[0].split("/")[0]
    names = {n.removeprefix(top + "/") for n in names}
    problems = [f"no {f}" for f in wanted(opts, "LICENSE") if f not in names]
    if opts.version not in top:
        problems.append(f"{top} does not name version {opts.version}")
    notices = f"{opts.doc}/THIRD-PARTY-NOTICES{opts.text_suffix}"
    if opts.map:
        # Read as text: a BOM and CRLF line ends, for Windows, are no part of it.
        text = read(f"{top}/{notices}").decode("utf-8-sig") if notices in names else ""
        problems += noticed(text.replace("\r\n", "\n"), opts)
    if opts.windows:
        problems += [f"holds {n}, which Windows cannot open" for n in sorted(names)
                     if n.endswith(".gz")]
        problems += windows_texts(opts, lambda n: read(f"{top}/{n}") if n in names else None,
                                  opts.bits)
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


CHECKS = {"DEB": ("deb", deb), "RPM": ("rpm", rpm), "TGZ": ("tar.gz", tgz), "ZIP": ("zip", zip_)}


def packed_program(path, generator, opts):
    """Where greet is, as the package has it (the path a .deb or an .rpm
    installs it at, an archive's member), and its bytes."""
    if generator == "DEB":
        data = run("dpkg-deb", "--fsys-tarfile", path, binary=True)
        with tarfile.open(fileobj=io.BytesIO(data)) as t:
            return f"/usr/{opts.bin}", t.extractfile(f"./usr/{opts.bin}").read()
    if generator == "RPM":
        return f"/usr/{opts.bin}", run(
            "sh", "-c", f"rpm2cpio {shlex.quote(path)} | cpio -i --quiet --to-stdout "
                        f"./usr/{opts.bin}", binary=True)
    if generator == "TGZ":
        with tarfile.open(path) as t:
            member = next(n for n in t.getnames() if n.endswith("/" + opts.bin))
            return member, t.extractfile(member).read()
    with zipfile.ZipFile(path) as z:
        member = next(n for n in z.namelist() if n.endswith("/" + opts.bin))
        return member, z.read(member)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    options(ap)
    ap.add_argument("--version", required=True, help="the version the package must have")
    ap.add_argument("--bin", required=True, help="the program, relative to the prefix")
    ap.add_argument("--man", required=True, help="the manual, relative to the prefix")
    ap.add_argument("--doc", required=True, help="the documentation folder, relative to the prefix")
    ap.add_argument("--deb-arch", help="the Debian architecture the .deb must have")
    ap.add_argument("--rpm-arch", help="the architecture the .rpm must have")
    ap.add_argument("--libc", choices=EXPECTED, default="glibc", help="the C library linked")
    ap.add_argument("--map", help="the linker's map of greet, whose notices are to be checked")
    ap.add_argument("--text-suffix", default="", help="what the licence's file name ends in")
    ap.add_argument("--windows", action="store_true", help="a package for Windows")
    ap.add_argument("generator", choices=CHECKS)
    opts = ap.parse_args()
    opts.linked = linked_in(opts.map) if opts.map else set()

    suffix, check = CHECKS[opts.generator]
    path, problems = make(opts, opts.generator, suffix)
    problems += check(path, opts)
    where, program = packed_program(path, opts.generator, opts)
    problems += sbom(path, program, opts, where)
    report(opts.generator, problems, opts.generator)


if __name__ == "__main__":
    main()
