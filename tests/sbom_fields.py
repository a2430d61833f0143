#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Whether CycloneDX SBOMs hold every field that NTIA's minimum elements
and BSI TR-03183-2 2.1.0 require, each missing field named.

    sbom_fields.py [--beside] FILE.cdx.json ...
    sbom_fields.py --refuses FILE.cdx.json   (the check of this check)

Of the document: its author, with an address, its supplier, its tools
and its time; a dependency entry for every component, each reachable from
the subject; and a statement of how complete that graph is. Of every
component, the subject among them: its supplier, and a manufacturer with
an address or a web page, its name, version, purl or CPE, licence, file
name and BSI's executable, archive and structured properties, each once
with a value BSI allows; and a SHA-512 for what is shipped or linked in,
which an external component (isExternal: needed where greet runs, not
shipped) has not. A version is one version, never a range: only an
external component may give instead the versions it takes, as a
versionRange in the vers syntax. A CPE names a version, not "*", which
would match every version's advisories. A Debian purl names the Debian
release and leaves an epoch's colon as it is.

With --beside, the subject's hashes must also be those of FILE, the file
the SBOM is beside. With --refuses, FILE must fail, naming at least the
faults in FAULTS of tests/sbom/incomplete.cdx.json, an SBOM as greet wrote
them before they held these fields.
"""

import argparse
import hashlib
import json
import re
import sys

FLAGS = {"bsi:component:executable": ("executable", "non-executable"),
         "bsi:component:archive": ("archive", "no archive"),
         "bsi:component:structured": ("structured", "unstructured")}

# What the check must name in tests/sbom/incomplete.cdx.json.
FAULTS = [
    "metadata: no authors",
    "metadata: no tools",
    "artifact: no manufacturer with an e-mail address or URL",
    "artifact: no purl or CPE",
    "artifact: no SHA-512 hash",
    "artifact: no licence",
    "artifact: no bsi:component:filename",
    "artifact: no bsi:component:executable",
    "artifact: no bsi:component:archive",
    "artifact: no bsi:component:structured",
    "greet: no purl or CPE",
    "greet: no SHA-512 hash",
    "glibc_start:libc6-dev: no supplier",
    "glibc_start:libc6-dev: no SHA-512 hash",
    "glibc_start:libc6-dev: purl names no distro",
    "run-time:libc.so.6: a range as its version: '>= 2.34'",
    "run-time:libc.so.6: a CPE of any version: cpe:2.3:a:gnu:glibc:*:*:*:*:*:*:*:*",
    "no compositions",
]


def reaches(contact):
    return bool(contact.get("url") or any(c.get("email") for c in contact.get("contact", [])))


def component_problems(c, where):
    problems = []
    external = c.get("isExternal") is True
    if not c.get("name"):
        problems.append(f"{where}: no name")
    version, versions = c.get("version"), c.get("versionRange")
    if versions is not None and not (external and str(versions).startswith("vers:")):
        problems.append(f"{where}: versionRange {versions!r}, which only an external "
                        f"component gives, in the vers syntax")
    if not version and not (external and versions):
        problems.append(f"{where}: no version")
    elif version and re.search(r"[<>=!*|, ]", version):
        problems.append(f"{where}: a range as its version: {version!r}")
    cpe = c.get("cpe", "").split(":")
    if len(cpe) > 5 and cpe[5] in ("*", ""):
        problems.append(f"{where}: a CPE of any version: {c['cpe']}")
    if not (c.get("supplier") or {}).get("name"):
        problems.append(f"{where}: no supplier")
    if not reaches(c.get("manufacturer") or {}):
        problems.append(f"{where}: no manufacturer with an e-mail address or URL")
    if not (c.get("purl") or c.get("cpe")):
        problems.append(f"{where}: no purl or CPE")
    purl = c.get("purl", "")
    if purl.startswith("pkg:deb/"):
        qualifiers = dict(q.split("=", 1) for q in purl.partition("?")[2].split("&") if "=" in q)
        # A source package's version is one source in every suite that has it.
        if not qualifiers.get("distro") and qualifiers.get("arch") != "source":
            problems.append(f"{where}: purl names no distro")
        if "%3A" in purl.partition("?")[0].upper():
            problems.append(f"{where}: purl encodes a colon")
    if not any(l.get("expression") or (l.get("license") or {}).get("id")
               or (l.get("license") or {}).get("name") for l in c.get("licenses", [])):
        problems.append(f"{where}: no licence")
    properties = {}
    for p in c.get("properties", []):
        properties.setdefault(p.get("name"), []).append(p.get("value"))
    if not external and not any(h.get("alg") == "SHA-512" and h.get("content")
                                for h in c.get("hashes", [])):
        problems.append(f"{where}: no SHA-512 hash")
    for name in ["bsi:component:filename", *FLAGS]:
        values = properties.get(name, [])
        if not values or not values[0]:
            problems.append(f"{where}: no {name}")
        elif len(values) > 1:
            problems.append(f"{where}: {name} {len(values)} times")
        elif name in FLAGS and values[0] not in FLAGS[name]:
            problems.append(f"{where}: {name} is {values[0]!r}, not one of {FLAGS[name]}")
    for inner in c.get("components", []):
        problems += component_problems(inner, inner.get("bom-ref") or f"{where}/{inner.get('name')}")
    return problems


def every_component(components):
    for c in components:
        yield c
        yield from every_component(c.get("components", []))


def problems(bom):
    """Each required field that BOM (a parsed document) lacks."""
    found = []
    metadata = bom.get("metadata", {})
    if not metadata.get("timestamp"):
        found.append("metadata: no timestamp")
    authors = metadata.get("authors", [])
    if not authors:
        found.append("metadata: no authors")
    elif not all(a.get("name") and a.get("email") for a in authors):
        found.append("metadata: an author without a name and an e-mail address")
    if not (metadata.get("supplier") or {}).get("name"):
        found.append("metadata: no supplier")
    tools = (metadata.get("tools") or {})
    tools = tools.get("components", []) if isinstance(tools, dict) else []
    if not tools:
        found.append("metadata: no tools")
    found += [f"metadata: a tool without a name and version: {t}" for t in tools
              if not (t.get("name") and t.get("version"))]
    subject = metadata.get("component")
    if not subject:
        return found + ["metadata: no component, the SBOM's subject"]
    found += component_problems(subject, subject.get("bom-ref", "metadata.component"))
    components = list(every_component(bom.get("components", [])))
    for c in bom.get("components", []):
        found += component_problems(c, c.get("bom-ref") or c.get("name"))

    # Every component in the graph, reachable from the subject.
    graph = {d.get("ref"): d.get("dependsOn", []) for d in bom.get("dependencies", [])}
    refs = [subject.get("bom-ref")] + [c.get("bom-ref") for c in components]
    found += [f"{r}: no dependencies entry" for r in refs if r not in graph]
    found += [f"{r}: depends on {d}, which is no component" for r, ds in graph.items()
              for d in ds if d not in refs]
    seen, todo = set(), [subject.get("bom-ref")]
    while todo:
        r = todo.pop()
        if r not in seen:
            seen.add(r)
            todo += graph.get(r, [])
    found += [f"{r}: not reached from {subject.get('bom-ref')}" for r in refs
              if r in graph and r not in seen]

    compositions = bom.get("compositions", [])
    if not compositions:
        found.append("no compositions")
    elif not any(subject.get("bom-ref") in c.get("assemblies", []) + c.get("dependencies", [])
                 and c.get("aggregate") not in (None, "not_specified") for c in compositions):
        found.append(f"compositions: none says how complete {subject.get('bom-ref')} is")
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--refuses", action="store_true",
                    help="FILE must fail, naming every fault in FAULTS")
    ap.add_argument("--beside", action="store_true",
                    help="the subject is FILE, the file the SBOM is beside")
    ap.add_argument("files", nargs="+")
    opts = ap.parse_args()
    failed = []
    for path in opts.files:
        with open(path) as f:
            bom = json.load(f)
        found = problems(bom)
        if opts.beside:
            with open(path.removesuffix(".cdx.json"), "rb") as f:
                data = f.read()
            want = [{"alg": "SHA-256", "content": hashlib.sha256(data).hexdigest()},
                    {"alg": "SHA-512", "content": hashlib.sha512(data).hexdigest()}]
            if bom.get("metadata", {}).get("component", {}).get("hashes") != want:
                found.append(f"metadata.component: its hashes are not those of {f.name}")
        for problem in found:
            print(f"{path}: {problem}")
        if opts.refuses:
            failed += [f"{path}: the check did not name: {fault}" for fault in FAULTS
                       if fault not in found]
        else:
            failed += found
    for problem in failed if opts.refuses else []:
        print(problem)
    print(f"sbom fields: {'FAILED' if failed else 'ok'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
