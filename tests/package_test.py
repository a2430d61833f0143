#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Makes one of greet's packages with CPack and checks what it holds.

    package_test.py --build DIR --out DIR --version X.Y.Z --bin bin/greet \\
        --man share/man/man1/greet.1.gz --doc share/doc/greet --libc glibc DEB

Where lintian or rpmlint is installed, a .deb or .rpm must also pass it.
With --map, the linker's map of greet, the package must carry the notices
that its C library's link is expected to need (a table below), and name
every file from outside the build that the map shows was linked in.
"""

import argparse
import codecs
import glob
import gzip
import io
import os
import re
import hashlib
import json
import shlex
import shutil
import subprocess
import tarfile
import tempfile
import urllib.parse
import uuid
import zipfile

import roff
import sbom_fields
from shared import CONTACT, ROOT, components, report, run

# Directories that the system owns, not any one package.
STANDARD_DIRS = {"/usr", "/usr/bin", "/usr/share", "/usr/share/doc", "/usr/share/man",
                 "/usr/share/man/man1", "/usr/share/licenses"}

# The third-party components each C library's link is expected to put into
# greet; what each is, its licence, and whether its notice must carry its
# package's copyright text (if not, its exception asks nothing, and the
# notice must say so), are those of cmake/modules/components.cmake.
EXPECTED = {"glibc": ["glibc_start", "gcc"], "musl": ["musl", "gcc"], "msvcrt": ["mingw", "gcc"]}


def expected(libc):
    """(package pattern, licence, whether its text is owed) of each
    component that libc's link takes."""
    table = components()
    return [(table[c]["PACKAGE"], table[c]["LICENCE"], table[c]["NOTICE"] == "YES")
            for c in EXPECTED[libc]]


def linked_in(path):
    """The names of the files from outside the build that the map says were
    linked in, as the notices' tracing reads them."""
    script = os.path.join(ROOT, "cmake", "scripts", "link-inputs.cmake")
    return {os.path.basename(f) for f in run("cmake", f"-DMAP={path}", "-P", script).split()}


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


def wanted(opts, licence):
    return [opts.bin, opts.man, f"{opts.doc}/{licence}{opts.text_suffix}"]


def windows_texts(opts, read, bits):
    """The text files of a Windows package as Windows reads them, each got
    by read(path) or None where it is not: CRLF line ends, which Notepad
    before Windows 10 1809 needs; the notices and the manual in UTF-8 with
    a BOM, without which Notepad reads them in the ANSI code page; and the
    manual as plain text that keeps every letter of man/greet.1, with no
    word hyphenated across a line end, whose example is a Windows
    console's: a prompt, %ERRORLEVEL%, and an address of the build's width
    whose line's length is the status shown."""
    problems = []
    manual, notices = opts.man, f"{opts.doc}/THIRD-PARTY-NOTICES{opts.text_suffix}"
    for name in (f"{opts.doc}/LICENSE{opts.text_suffix}", manual, notices):
        data = read(name)
        if data is not None and re.search(rb"(?<!\r)\n", data):
            problems.append(f"{name}: a line end without CR")
    for name in (manual, notices):
        data = read(name)
        if data is not None:
            if not data.startswith(codecs.BOM_UTF8):
                problems.append(f"{name}: no UTF-8 BOM")
            try:
                data.decode("utf-8")
            except UnicodeDecodeError as e:
                problems.append(f"{name}: not UTF-8: {e}")
    data = read(manual)
    if data is not None:
        text = data.decode("utf-8-sig", errors="replace")
        with open(os.path.join(ROOT, "man", "greet.1"), encoding="utf-8") as f:
            problems += [f"{manual}: {problem}" for problem in roff.as_text(f.read(), text)]
        problems += [f"{manual}: {m[0].strip()!r} broken at a line end"
                     for m in re.finditer(r"\S*[a-z]-\r\n\s*[a-z]\S*", text)]
        m = re.search(r"C:\\>greet\r\n\s*Hello world(\S+)\r\n\s*\1\r\n\s*([0-9A-F]+)\r\n"
                      r"\s*C:\\>echo %ERRORLEVEL%\r\n\s*(\d+)\r\n", text)
        if not m:
            problems.append(f"{manual}: no example of greet in a Windows console")
        elif len(m[2]) != bits // 4 or int(m[3]) != len(m[2]) + 1:
            problems.append(f"{manual}: the example shows {m[2]} and status {m[3]} "
                            f"from {bits}-bit greet")
        if "$ " in text or "echo $?" in text:
            problems.append(f"{manual}: a Unix shell's example")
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


def node_check(opts, what, *args):
    """CycloneDX's validator or the SPDX parser (tests/sbom/check.mjs), where
    node and its modules are here; what it finds wrong."""
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sbom")
    if not opts.node or not os.path.isdir(os.path.join(here, "node_modules")):
        print(f"{what}: not checked by tests/sbom: no node, or no 'npm ci' run there")
        return []
    p = subprocess.run([opts.node, os.path.join(here, "check.mjs"), what, *args],
                       capture_output=True, text=True)
    return (p.stdout + p.stderr).splitlines() if p.returncode else []


def hashes(data):
    """The SHA-256 and SHA-512 of DATA, as an SBOM gives them."""
    return [{"alg": "SHA-256", "content": hashlib.sha256(data).hexdigest()},
            {"alg": "SHA-512", "content": hashlib.sha512(data).hexdigest()}]


def purl(name, version, arch):
    """A Debian package's purl: its name and version percent-encoded but for an
    epoch's colon, the Debian release it comes from, and its source package,
    as dpkg-query names it."""
    with open("/etc/os-release") as f:
        release = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    source = run("dpkg-query", "-W", "-f", "${source:Package}",
                 name + ("" if arch == "all" else f":{arch}"))
    at = f"@{urllib.parse.quote(version, safe='.~-_:')}" if version else ""
    return (f"pkg:deb/debian/{urllib.parse.quote(name, safe='.~-_')}{at}?arch={arch}"
            f"&distro=debian-{release['VERSION_ID'].strip(chr(34))}"
            f"&upstream={urllib.parse.quote(source, safe='.~-_')}")


def run_time(program, opts):
    """The files that greet needs where it runs, as its headers name them:
    for an ELF program the libraries it needs and its loader, for a Windows
    one the DLLs it imports; and the least glibc its symbol versions ask
    for, if any."""
    with tempfile.NamedTemporaryFile() as f:
        f.write(program)
        f.flush()
        if program.startswith(b"MZ"):
            return re.findall(r"DLL Name: (\S+)", run("objdump", "-p", f.name)), None
        if not program.startswith(b"\x7fELF"):
            return [], None
        dynamic = run("readelf", "-dlVW", f.name)
    needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
    loader = re.search(r"program interpreter: (.+)\]", dynamic)
    versions = re.findall(r"Name: GLIBC_([0-9.]+)", dynamic)
    least = max(versions, key=lambda v: [int(n) for n in v.split(".")], default=None)
    return list(dict.fromkeys(needed + ([os.path.basename(loader[1])] if loader else []))), least


def glibc_needed(name, c, least, opts):
    """What is wrong with C, the SBOM's component for NAME, a file of glibc
    that greet needs where it runs: any version from the least greet asks
    for, and no one version; Debian's package of this architecture that has
    the file or, for a processor that Debian has no architecture for, glibc
    itself, with no CPE, which could name no one version either."""
    problems = []
    scheme = "deb" if opts.deb_arch else "generic"
    if (c.get("version"), c.get("versionRange")) != (None, f"vers:{scheme}/>={least}"):
        problems.append(f"SBOM: {name} is {c.get('version')} {c.get('versionRange')}, "
                        f"want the range vers:{scheme}/>={least}")
    if not opts.deb_arch:
        if (c.get("name"), c.get("purl"), c.get("cpe")) != ("glibc", "pkg:generic/glibc", None):
            problems.append(f"SBOM: {name} is {c.get('name')} {c.get('purl')} {c.get('cpe')}, "
                            f"want glibc's own: Debian has no package of it for this processor")
        return problems
    package = c.get("name", "")
    if c.get("purl") != purl(package, "", opts.deb_arch):
        problems.append(f"SBOM: {name}'s purl is {c.get('purl')}, want "
                        f"{purl(package, '', opts.deb_arch)}")
    p = subprocess.run(["dpkg-query", "-L", f"{package}:{opts.deb_arch}"],
                       capture_output=True, text=True)
    if name not in {os.path.basename(f) for f in p.stdout.split()}:
        problems.append(f"SBOM: {name} is of {package}:{opts.deb_arch}, which has no such file")
    return problems


def sbom(path, program, opts, where=None):
    """PACKAGE.cdx.json: every field the field check asks for; the package
    and the program in it, with their hashes, and where it is, WHERE, if
    given; every component the link is
    expected to take, with the Debian package's version, its purl and its
    licence; every file linked in, with its hashes; what greet needs where
    it runs, not shipped, from glibc at the least version greet asks for
    (the .deb's Depends too), under Debian's package of it or, where Debian
    has none for the processor, its own name; the
    dependencies; a serial number from the package's hash; and a document
    that CycloneDX's own validator takes."""
    try:
        with open(path + ".cdx.json") as f:
            bom = json.load(f)
    except OSError as e:
        return [f"no SBOM: {e}"]
    with open(path, "rb") as f:
        package = f.read()
    digest = hashlib.sha256(package).hexdigest()
    problems = [f"SBOM: {p}" for p in sbom_fields.problems(bom)]
    subject = bom.get("metadata", {}).get("component", {})
    if subject.get("hashes") != hashes(package):
        problems.append(f"SBOM: the package's hashes are {subject.get('hashes')}, "
                        f"want {hashes(package)}")
    if bom.get("serialNumber") != f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, digest)}":
        problems.append(f"SBOM: serial number {bom.get('serialNumber')} is not the package's")
    authors = bom.get("metadata", {}).get("authors")
    name, email = re.fullmatch(r"(.*) <(.*)>", CONTACT).groups()
    if authors != [{"name": name, "email": email}]:
        problems.append(f"SBOM: authors {authors}, want the packager, {CONTACT}")
    components = {c.get("bom-ref"): c for c in bom.get("components", [])}
    greet = components.get("greet", {})
    if greet.get("hashes") != hashes(program):
        problems.append(f"SBOM: greet's hashes are {greet.get('hashes')}, want those of "
                        f"greet as packed")
    path_is = [p.get("value") for p in greet.get("properties", []) if p.get("name") == "greet:path"]
    if where and path_is != [where]:
        problems.append(f"SBOM: greet:path is {path_is}, but greet is at {where}")
    dependencies = {d.get("ref"): d.get("dependsOn") for d in bom.get("dependencies", [])}
    packed = dependencies.get("artifact") or []
    greet_needs = [components.get(r, {}) for r in dependencies.get("greet") or []]
    external = [c for c in greet_needs if c.get("isExternal") is True]
    linked = [c for c in greet_needs if c not in external]
    if "greet" not in packed or any(c.get("type") != "library" for c in greet_needs):
        problems.append(f"SBOM: dependencies {dependencies}")
    if opts.map:
        for pattern, licence, _ in expected(opts.libc):
            mine = [c for c in linked if re.search(pattern, c.get("name", ""))]
            if not mine:
                problems.append(f"SBOM: no component for {pattern}, whose code is linked in")
            for c in mine:
                if [l.get("expression") for l in c.get("licenses", [])] != [licence]:
                    problems.append(f"SBOM: {c['name']}'s licence is {c.get('licenses')}")
                arch = re.search(r"[?&]arch=([^&]+)", c.get("purl", ""))
                arch = arch[1] if arch else "?"
                installed = run("dpkg-query", "-W", "-f", "${Version}",
                                c["name"] + ("" if arch == "all" else f":{arch}"))
                want = purl(c["name"], installed, arch)
                if c.get("version") != installed or c.get("purl") != want:
                    problems.append(f"SBOM: {c['name']} {c.get('version')} {c.get('purl')}, "
                                    f"want {installed} {want}")
        filenames = {p["value"]: c for c in linked for p in c.get("properties", [])
                     if p.get("name") == "bsi:component:filename"}
        problems += [f"SBOM: names no {f}, which was linked in"
                     for f in sorted(opts.linked - set(filenames))]
        for name, c in sorted(filenames.items()):
            arch = re.search(r"[?&]arch=([^&]+)", c.get("purl", ""))
            files = run("dpkg-query", "-L", c["name"] + (f":{arch[1]}" if arch else "")).split()
            found = [f for f in files if os.path.basename(f) == name]
            if not any(hashes(open(f, "rb").read()) == c.get("hashes") for f in found):
                problems.append(f"SBOM: {name}'s hashes are those of none of {found}")
    needs, least = run_time(program, opts)
    named = {p["value"]: c for c in external for p in c.get("properties", [])
             if p.get("name") == "bsi:component:filename"}
    if sorted(named) != sorted(needs):
        problems.append(f"SBOM: names {sorted(named)} as needed where greet runs, want {needs}")
    if least:
        for name, c in sorted(named.items()):
            problems += glibc_needed(name, c, least, opts)
    if named and path.endswith(".deb"):
        depends = run("dpkg-deb", "--field", path, "Depends").strip()
        want = re.fullmatch(r"libc6 \(>= ([0-9.~]+)\)", depends)
        for name, c in named.items():
            if not want or c.get("versionRange") != f"vers:deb/>={want[1]}" or c.get("hashes"):
                problems.append(f"SBOM: {name} is {c.get('versionRange')} with hashes "
                                f"{c.get('hashes')}; the .deb depends on {depends!r}")
    return problems + node_check(opts, "sbom", path + ".cdx.json")


def options(ap):
    """What making a package needs to be told."""
    ap.add_argument("--build", required=True, help="the configured build tree")
    ap.add_argument("--out", required=True, help="where the package goes")
    ap.add_argument("--config", default="Release")
    ap.add_argument("--cpack", default="cpack")
    ap.add_argument("--node", help="node, which runs the SBOM and licence checks of tests/sbom")
    ap.add_argument("--bits", type=int, choices=(32, 64), required=True,
                    help="the width of greet's addresses")


def make(opts, generator, suffix):
    """Makes the package: its path, and what is wrong with its checksum file."""
    shutil.rmtree(opts.out, ignore_errors=True)
    run(opts.cpack, "-G", generator, "-C", opts.config, "-B", opts.out,
        "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}",
        "--config", os.path.join(opts.build, "CPackConfig.cmake"))
    made = glob.glob(os.path.join(opts.out, "*." + suffix))
    if len(made) != 1:
        report(generator, [f"made {made}, want one .{suffix}"])
    print(f"{generator}: made {made[0]}")
    p = subprocess.run(["sha256sum", "--check", "--strict", os.path.basename(made[0]) + ".sha256"],
                       cwd=opts.out, capture_output=True, text=True)
    return made[0], [f"checksum: {p.stdout}{p.stderr}".strip()] if p.returncode else []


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
