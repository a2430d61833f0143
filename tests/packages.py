#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What the package tests share: making a package with CPack, the files
it must hold, its text files as Windows reads them, and its SBOM, with the
components that each C library's link is expected to put into greet."""

import codecs
import functools
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import urllib.parse
import uuid

import roff
import sbom_fields
from shared import CONTACT, ROOT, components, report, run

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


@functools.cache
def dpkg_query(*args):
    """dpkg-query's answer, asked once: an SBOM asks the same of several of
    its components."""
    return subprocess.run(["dpkg-query", *args], capture_output=True, text=True)


@functools.cache
def dpkg_said(*args):
    """dpkg-query's output, asked once; a failure if it fails."""
    return run("dpkg-query", *args)


def purl(name, version, arch):
    """A Debian package's purl: its name and version percent-encoded but for an
    epoch's colon, the Debian release it comes from, and its source package,
    as dpkg-query names it."""
    with open("/etc/os-release") as f:
        release = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    source = dpkg_said("-W", "-f", "${source:Package}",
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
    p = dpkg_query("-L", f"{package}:{opts.deb_arch}")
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
                installed = dpkg_said("-W", "-f", "${Version}",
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
            files = dpkg_said("-L", c["name"] + (f":{arch[1]}" if arch else "")).split()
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
