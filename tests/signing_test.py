#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Checks a release of this commit signed with throwaway keys as its
receivers do: the one tests/reproducible.py made, and left in DIR.

    tests/reproducible.py --keep DIR && tests/signing_test.py DIR

or side by side: it waits for what it checks to be made.

In the first clone's release folder, every artifact must have its checksum
file and its SBOM, and sha256sum -c SHA256SUMS must check every file there
but the repositories' metadata that the publisher signs again.
Every OpenPGP signature is checked with the greet-signing-key.asc that the
folder publishes, which must hold that one certificate: gpgv and Sequoia's
sqv must accept SHA256SUMS.asc and the source release's signature; rpm -K,
with an rpm database that holds only that key, must show each .rpm's
signature by the signing subkey, and rpmlint must find it signed.
osslsigncode verify must accept each installer, what it unpacks (the PATH
editor and the plug-ins win/installer.cmake names, and nothing else), the
greet.exe of each zip and the Uninstall.exe that the 64-bit installer
installs under wine, also as of a day after the code-signing certificate
has expired, by their timestamps; and each of them must refuse its file
with one byte flipped. The provenance's DSSE envelope must verify with
gpgv over its PAE, also by RELEASING.md's commands as typed, and name
exactly the folder's other files with their hashes, the commit in the
source repository, the source release, the shipped presets with their
options, and as dpkg-query finds them here, with the archive's SHA-256 of
each as apt-cache shows it, their toolchains' packages and every Debian
package that a shipped SBOM names, but no package that only tests; a
builder that is the release step, not the key; and no time of the build,
which it cannot know and stay reproducible. A payload changed after
signing must be found, and so must each fault of a table signed again: a
subject left out, the commit without its repository, a package without
its digest, one that an SBOM names left out, one that only tests put in,
the key as the builder, and times of the build. Without GREET_SOURCE_URL,
the release step must stop.

The documents' commands run as a reader types them, with a fresh HOME in a
folder of the release's files alone: the README's checks of a download,
with the fingerprint of the clone's SIGNING-KEY-FINGERPRINT, which must
also refuse a .deb with one byte flipped, and whose first step must
refuse a folder swapped whole, signed by another key of the same user ID;
SECURITY.md's encryption of a report to the key; PACKAGING.md's
rebuild from the source release, which must give the release's .deb and
.tar.gz, and its uscan setting, against the folder served on 127.0.0.1,
which must refuse a flipped tarball; and RELEASING.md's rebuild with the
published Authenticode signatures. (That the second clone's release and
the source release's rebuild are the same bytes is reproducible.py's
check.) The Windows packages made again from the source release without
the keys must be unsigned, and their programs' hashes must name the
published signatures. The signed 64-bit packages must pass their tests
under wine. The code-signing key as a file must sign as the token does,
and without a timestamp a signature must fail once its certificate has
expired; the primary key's fingerprint must sign as its subkey does.
Without a key nothing is signed: the tarball is the same and the .rpm has
the signed one's header and payload digests; a key that is not there, one
whose passphrase gpg-agent lacks, or half of a certificate's pair, stops
packaging with its name; and the release step stops at its start in a
tree whose SIGNING-KEY-FINGERPRINT names another key.
"""

import argparse
import base64
import datetime
import functools
import glob
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import threading
import zipfile

from shared import (ANCHOR, CONTACT, REFRESHED, RELEASE_URL, ROOT, SOURCE_URL, blocks,
                    date_changelog,
                    envelope, pae, report, run, signing_env, wait_for, workflow_presets)
from wine import Wine

TOOLS = {"gpg": "gnupg", "gpgv": "gpgv", "sqv": "sqv", "openssl": "openssl",
         "osslsigncode": "osslsigncode", "rpm": "rpm", "softhsm2-util": "softhsm2",
         "7z": "p7zip-full", "uscan": "devscripts", "jq": "jq"}


def flipped(path, tmp, at=None):
    """A copy of PATH with one byte flipped, by default in its middle."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    at = len(data) // 2 if at is None else at
    data[at] ^= 1
    copy = os.path.join(tmp, "flipped-" + os.path.basename(path))
    with open(copy, "wb") as f:
        f.write(data)
    return copy


def openpgp_verifiers(keyring, asc, data):
    """Which of gpgv and sqv accept the signature."""
    return [tool for tool in ("gpgv", "sqv")
            if not subprocess.run([tool, "--keyring", keyring, asc, data],
                                  capture_output=True).returncode]


def authenticode(ca, path, at=None):
    """Whether osslsigncode accepts the file's signature with the CA, which
    also certifies the timestamp authority; as of AT (seconds), if given."""
    when = ["-time", str(at)] if at else []
    return not subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca, *when,
                               "-in", path], capture_output=True).returncode


def expired(cert):
    """A day after the certificate's end: a signature is good then only by
    its timestamp."""
    end = run("openssl", "x509", "-noout", "-enddate", "-dateopt", "iso_8601", "-in", cert)
    return int(datetime.datetime.strptime(end.strip(), "notAfter=%Y-%m-%d %H:%M:%SZ")
               .replace(tzinfo=datetime.timezone.utc).timestamp()) + 86400


def unpacked_setup(setup, tmp):
    """What the installer unpacks and runs, as 7-Zip reads it: {name: path}."""
    out = os.path.join(tmp, "unpacked-" + os.path.basename(setup))
    run("7z", "x", "-y", f"-o{out}", setup, "$PLUGINSDIR")
    folder = os.path.join(out, "$PLUGINSDIR")
    return {n: os.path.join(folder, n) for n in os.listdir(folder) if re.search(r"\.(dll|exe)$", n)}


def nsis_plugins():
    """The plug-ins that win/installer.cmake says setup calls."""
    with open(os.path.join(ROOT, "win", "installer.cmake")) as f:
        return re.search(r"^set\(CPACK_GREET_NSIS_PLUGINS ([^)]*)\)", f.read(), re.M)[1].split()


def signed_programs(zip_path, tmp):
    """The programs in a zip, unpacked: {name: path}."""
    out = os.path.join(tmp, "unzipped-" + os.path.basename(zip_path))
    with zipfile.ZipFile(zip_path) as z:
        names = [n for n in z.namelist() if n.endswith(".exe")]
        z.extractall(out, names)
    return {os.path.basename(n): os.path.join(out, n) for n in names}


def sha256(path):
    return run("sha256sum", path).split()[0]


def same(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


def source_release(folder):
    return next(p for p in glob.glob(os.path.join(folder, "greet-*.tar.gz"))
                if re.fullmatch(r"greet-[^-]+\.tar\.gz", os.path.basename(p)))


def folder_files(release):
    """Every file of a release folder, by its path there."""
    return {os.path.relpath(os.path.join(d, f), release)
            for d, _, fs in os.walk(release) for f in fs}


def release_problems(release, keyring, ca, cert, tmp):
    """What is wrong with a signed release folder, as its receivers see it."""
    problems = []
    names = sorted(os.listdir(release))
    tarball, sums = source_release(release), os.path.join(release, "SHA256SUMS")
    artifacts = [n for n in names if not re.search(
        r"\.(sha256|cdx\.json|asc|intoto\.jsonl)$|^SHA256SUMS|^(authenticode|apt|rpm|winget|scoop)$", n)]
    for kind in (".deb", ".rpm", ".tar.gz", ".zip", "-setup.exe"):
        if not any(n.endswith(kind) for n in artifacts if n != os.path.basename(tarball)):
            problems.append(f"the release has no {kind}: {names}")
    for artifact in artifacts:
        problems += [f"{artifact} has no {w}" for w in (".sha256", ".cdx.json")
                     if artifact + w not in names]
    with open(sums) as f:
        listed = {line.rstrip("\n").split("  ", 1)[1] for line in f}
    files = folder_files(release) - {"SHA256SUMS", "SHA256SUMS.asc", *REFRESHED}
    if listed != files:
        problems.append(f"SHA256SUMS does not list exactly the release's files: "
                        f"{sorted(listed ^ files)}")
    p = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=release,
                       capture_output=True, text=True)
    if p.returncode:
        problems.append(f"sha256sum -c SHA256SUMS:\n{p.stdout}{p.stderr}")

    for data in (sums, tarball):
        asc, name = data + ".asc", os.path.basename(data)
        if openpgp_verifiers(keyring, asc, data) != ["gpgv", "sqv"]:
            problems.append(f"{name}: gpgv and sqv do not both accept it")
        if openpgp_verifiers(keyring, asc, flipped(data, tmp)):
            problems.append(f"{name}: a flipped byte is accepted")

    windows = [os.path.join(release, n) for n in artifacts if n.endswith(".exe")]
    for z in (n for n in artifacts if n.endswith(".zip")):
        windows += [path for name, path in signed_programs(os.path.join(release, z), tmp).items()]
    for setup in (n for n in artifacts if n.endswith("-setup.exe")):
        unpacked = unpacked_setup(os.path.join(release, setup), tmp)
        want = {f"{p}.dll" for p in nsis_plugins()} | {"pathedit.exe"}
        if set(unpacked) != want:
            problems.append(f"{setup} unpacks {sorted(unpacked)}, want {sorted(want)}")
        windows += unpacked.values()
    later = expired(cert)
    for path in windows:
        if not authenticode(ca, path):
            problems.append(f"{os.path.relpath(path, tmp)}: osslsigncode does not accept it")
        if not authenticode(ca, path, at=later):
            problems.append(f"{os.path.relpath(path, tmp)}: not accepted once its certificate "
                            f"has expired: no timestamp")
        # Past the headers, inside what the signature covers.
        if authenticode(ca, flipped(path, tmp, at=1024)):
            problems.append(f"{os.path.relpath(path, tmp)}: a flipped byte is accepted")
    return problems


def installed(name):
    """{package: (version, architecture)} that dpkg-query finds installed for
    NAME; a name with no architecture is the host's, as apt reads it."""
    host = run("dpkg", "--print-architecture").strip()
    p = subprocess.run(["dpkg-query", "-W", "-f",
                        "${db:Status-Abbrev}|${binary:Package}|${Version}|${Architecture}\n",
                        name], capture_output=True, text=True)
    found = {}
    for line in p.stdout.splitlines():
        status, package, version, arch = line.split("|")
        if status.startswith("ii") and (":" in name or arch in (host, "all")):
            found[package] = (version, arch)
    return found


def provenance_of(release):
    return glob.glob(os.path.join(release, "greet-*.intoto.jsonl"))[0]


def write_envelope(path, kind, payload, signatures):
    with open(path, "w") as f:
        f.write(json.dumps({"payload": base64.b64encode(payload).decode(), "payloadType": kind,
                            "signatures": [{"sig": base64.b64encode(s).decode()}
                                           for s in signatures]}) + "\n")
    return path


def reader_refuses(release, path, keyring, tmp, name):
    """What RELEASING.md's check of the provenance finds wrong, run as typed
    by a reader (reader(), as NAME) in a folder of the release's files, with
    PATH there as the provenance and the keyring as greet.gpg."""
    provenance = os.path.basename(provenance_of(release))
    version = re.fullmatch(r"greet-(.*)\.intoto\.jsonl", provenance)[1]
    folder, env = reader(tmp, name, release)
    shutil.copy(path, os.path.join(folder, provenance))
    shutil.copy(keyring, os.path.join(folder, "greet.gpg"))
    return [p for b in blocks("docs/RELEASING.md", "The provenance")
            for p in typed_problems(b.replace("<version>", version), folder, env, tmp)]


def provenance_checks(release, key, keyring, tree, env, tmp):
    """The provenance's problems, as provenance_problems and a reader find
    them; and whether each finds it out with its payload changed after
    signing, and provenance_problems each fault of a table signed again."""
    path = provenance_of(release)
    problems = provenance_problems(release, path, keyring, tree, tmp)
    problems += reader_refuses(release, path, keyring, tmp, "provenance-reader")
    kind, payload, signatures = envelope(path)

    changed = json.loads(payload)
    changed["subject"][0]["digest"]["sha256"] = "0" * 64
    tampered = write_envelope(os.path.join(tmp, "tampered.intoto.jsonl"), kind,
                              json.dumps(changed).encode(), signatures)
    if not any("gpgv" in p for p in provenance_problems(release, tampered, keyring, tree, tmp)):
        problems.append("provenance_problems accepts a payload changed after signing")
    if not reader_refuses(release, tampered, keyring, tmp, "provenance-reader-tampered"):
        problems.append("the reader's commands accept a payload changed after signing")

    def signed_again(name, statement):
        """STATEMENT in an envelope signed as the release step signs one."""
        body = json.dumps(statement).encode()
        signed, sig = os.path.join(tmp, f"{name}.pae"), os.path.join(tmp, f"{name}.sig")
        with open(signed, "wb") as f:
            f.write(pae(kind, body))
        run("gpg", "--batch", "--local-user", key, "--detach-sign", "-o", sig, signed, env=env)
        with open(sig, "rb") as f:
            return write_envelope(os.path.join(tmp, f"{name}.intoto.jsonl"), kind, body,
                                  [f.read()])

    def dependencies(statement):
        return statement["predicate"]["buildDefinition"]["resolvedDependencies"]

    # A package that only tests, as the provenance would name it.
    (version, arch), = installed("qemu-user").values()
    shown = run("apt-cache", "show", f"qemu-user:{arch}={version}")
    qemu = {"name": "qemu-user", "uri": f"pkg:deb/debian/qemu-user?arch={arch}",
            "digest": {"sha256": re.search(r"^SHA256: (\S+)$", shown, re.M)[1]},
            "annotations": {"version": version, "architecture": arch,
                            "presets": ["linux-aarch64"]}}
    statement = json.loads(payload)
    gone = statement["subject"][-1]["name"]
    # Each fault, signed again, is found, and nothing else is.
    for name, change, want in (
            ("subject", lambda s: s["subject"].pop(), f"no subject names {gone}"),
            ("commit-uri", lambda s: dependencies(s)[0].pop("uri"), "the source, "),
            ("digest", lambda s: next(d for d in dependencies(s)
                                      if d.get("uri", "").startswith("pkg:deb/")).pop("digest"),
             ": digest None, but apt-cache shows "),
            ("traced", lambda s: dependencies(s).remove(
                next(d for d in dependencies(s)
                     if re.match(r"pkg:deb/debian/nsis(-common)?@", d.get("uri", "")))),
             "which is not among the resolved dependencies"),
            ("tests-only", lambda s: dependencies(s).append(qemu),
             "package qemu-user, which only tests, is among the resolved dependencies"),
            ("builder", lambda s: s["predicate"]["runDetails"]["builder"].update(
                id=f"openpgp4fpr:{key.rstrip('!')}"), "the builder is not the release step"),
            ("times", lambda s: s["predicate"]["runDetails"]["metadata"].update(
                startedOn="2026-12-18T00:00:00Z", finishedOn="2026-12-18T00:00:00Z"),
             "times of a build that it cannot know")):
        faulty = json.loads(payload)
        change(faulty)
        found = provenance_problems(release, signed_again(name, faulty), keyring, tree, tmp)
        if not found or any(want not in p for p in found):
            problems.append(f"the provenance's {name} fault, signed again, is found as {found}")
    return problems


def provenance_problems(release, path, keyring, tree, tmp):
    """What is wrong with the release's provenance, PATH, as a reader checks
    it: its envelope, signed over DSSE's PAE, and its statement's subjects
    (the folder's files, less the provenance and SHA256SUMS), source, presets,
    Debian packages (as dpkg-query and apt-cache find them here), builder
    and times."""
    opened = envelope(path)
    if opened is None:
        return [f"{os.path.basename(path)}: not one DSSE envelope on one line"]
    kind, payload, signatures = opened
    problems = []
    if kind != "application/vnd.in-toto+json":
        problems.append(f"the envelope's payloadType is {kind}")
    if not signatures:
        problems.append("the envelope has no signature")
    signed = os.path.join(tmp, "provenance.pae")
    with open(signed, "wb") as f:
        f.write(pae(kind, payload))
    for i, signature in enumerate(signatures):
        sig = os.path.join(tmp, f"provenance-{i}.sig")
        with open(sig, "wb") as f:
            f.write(signature)
        if subprocess.run(["gpgv", "--keyring", keyring, sig, signed],
                          capture_output=True).returncode:
            problems.append(f"gpgv refuses the envelope's signature {i} over its PAE")
    statement = json.loads(payload)
    if (statement.get("_type"), statement.get("predicateType")) != (
            "https://in-toto.io/Statement/v1", "https://slsa.dev/provenance/v1"):
        problems.append(f"not an in-toto statement of SLSA provenance v1: "
                        f"{statement.get('_type')} {statement.get('predicateType')}")

    subjects = [(s["name"], s["digest"].get("sha256")) for s in statement["subject"]]
    files = folder_files(release) - {"SHA256SUMS", "SHA256SUMS.asc", *REFRESHED,
                                     os.path.basename(provenance_of(release))}
    wanted = {name: sha256(os.path.join(release, name)) for name in files}
    if len(dict(subjects)) != len(subjects):
        problems.append("a subject is named twice")
    problems += [f"no subject names {name}" for name in sorted(wanted.keys() - dict(subjects))]
    problems += [f"subject {name} is not a file of the release" for name, _ in subjects
                 if name not in wanted]
    problems += [f"subject {name}'s sha256 is not its file's" for name, digest in subjects
                 if name in wanted and wanted[name] != digest]

    definition = statement["predicate"]["buildDefinition"]
    details = statement["predicate"]["runDetails"]
    dependencies = definition["resolvedDependencies"]
    commit = run("git", "rev-parse", "HEAD", cwd=tree).strip()
    tarball = source_release(release)
    for source in ({"name": "greet", "uri": f"git+{SOURCE_URL}", "digest": {"gitCommit": commit}},
                   {"name": os.path.basename(tarball), "digest": {"sha256": sha256(tarball)}}):
        if source not in dependencies:
            problems.append(f"the source, {source}, is not among the resolved dependencies")
    if definition["externalParameters"].get("commit") != commit:
        problems.append(f"the commit is not {commit}")
    if definition["externalParameters"].get("releaseUrl") != RELEASE_URL:
        problems.append(f"the release URL is not {RELEASE_URL}")
    if definition["externalParameters"].get("sourceUrl") != SOURCE_URL:
        problems.append(f"the source repository is not {SOURCE_URL}")

    shipped = [{"name": name, "cacheVariables": {
        **preset["cache"], "CPACK_PACKAGE_CONTACT": CONTACT,
        **({"CMAKE_TOOLCHAIN_FILE": os.path.relpath(preset["cache"]["CMAKE_TOOLCHAIN_FILE"], ROOT)}
           if "CMAKE_TOOLCHAIN_FILE" in preset["cache"] else {})}}
        for name, preset in workflow_presets().items() if preset["ships"]]
    if definition["externalParameters"].get("presets") != shipped:
        problems.append(f"the presets are not the shipped ones with their options:\n"
                        f"{definition['externalParameters'].get('presets')}\n{shipped}")
    packages = {d["name"]: d for d in dependencies if d.get("uri", "").startswith("pkg:deb/")
                and not d["uri"].endswith("?arch=source")}
    # NSIS, where built here from Debian's source, by the .dsc it keeps.
    nsis = re.search(r"NSISDIR=([^,\n]+)", run("makensis", "-HDRINFO"))[1]
    built = {}
    if os.path.exists(os.path.join(nsis, "nsis.dsc")):
        with open(os.path.join(nsis, "nsis.dsc")) as f:
            version = re.search(r"^Version: (\S+)$", f.read(), re.M)[1]
        built[("nsis", "source")] = {
            "name": f"nsis_{version}.dsc", "uri": f"pkg:deb/debian/nsis@{version}?arch=source",
            "digest": {"sha256": sha256(os.path.join(nsis, "nsis.dsc"))}}
    for d in dependencies:
        if d.get("uri", "").endswith("?arch=source"):
            mine = built.get((re.search(r"/([^/@]+)@", d["uri"])[1], "source"))
            if not mine or {k: d.get(k) for k in mine} != mine:
                problems.append(f"source package {d['name']}: {d.get('uri')} {d.get('digest')}, "
                                f"but this NSIS was built from {mine}")
    wanted = {name: f"{name.split(':')[0]}:{d['annotations']['architecture']}="
                    f"{d['annotations']['version']}" for name, d in packages.items()}
    # One apt-cache for all: it reads every architecture's lists as it starts.
    shown = subprocess.run(["apt-cache", "show", *wanted.values()], capture_output=True,
                           text=True, env={**os.environ, "LC_ALL": "C"}).stdout
    archive = {}
    for record in shown.split("\n\n"):
        fields = dict(re.findall(r"^(Package|Architecture|Version|SHA256): (.*)$", record, re.M))
        if "SHA256" in fields:
            archive.setdefault(f"{fields['Package']}:{fields['Architecture']}={fields['Version']}",
                               fields["SHA256"])
    for name, d in packages.items():
        now = installed(name).get(name)
        if now != (d["annotations"]["version"], d["annotations"]["architecture"]):
            problems.append(f"package {name}: {d['annotations']}, but dpkg-query says {now}")
        if d.get("digest") != {"sha256": archive.get(wanted[name])}:
            problems.append(f"package {name}: digest {d.get('digest')}, but apt-cache shows "
                            f"{archive.get(wanted[name])}")
    by_arch = {(name.split(":")[0], d["annotations"]["architecture"]) for name, d in packages.items()}
    by_arch |= {(re.search(r"/([^/@]+)@", d["uri"])[1], "source") for d in dependencies
                if d.get("uri", "").endswith("?arch=source")}
    for sbom in sorted(glob.glob(os.path.join(release, "*.cdx.json"))):
        with open(sbom) as f:
            components = json.load(f).get("components", [])
        for c in components:
            arch = re.search(r"^pkg:deb/.*[?&]arch=([^&]+)", c.get("purl", ""))
            if arch and (c["name"], arch[1]) not in by_arch:
                problems.append(f"{os.path.basename(sbom)} names {c['name']}:{arch[1]}, which is "
                                f"not among the resolved dependencies")
    testing = set()
    for toolchain in glob.glob(os.path.join(tree, "cmake", "toolchains", "*.cmake")):
        with open(toolchain) as f:
            listed = re.search(r"^set\(GREET_TEST_PACKAGES (.*)\)$", f.read(), re.M)
        testing |= {p for n in (listed[1].split() if listed else []) for p in installed(n)}
    if not testing:
        problems.append("no toolchain file names a package that only its tests need")
    problems += [f"package {p}, which only tests, is among the resolved dependencies"
                 for p in sorted(testing & packages.keys())]
    for preset in shipped:
        name, cache = preset["name"], preset["cacheVariables"]
        needs = []
        if "CMAKE_TOOLCHAIN_FILE" in cache:
            with open(os.path.join(tree, cache["CMAKE_TOOLCHAIN_FILE"])) as f:
                listed = re.search(r"^set\(GREET_DEBIAN_PACKAGES (.*)\)$", f.read(), re.M)
            needs = [p for n in listed[1].split() for p in installed(n)]
        compiler = glob.glob(os.path.join(tree, "build", name, "CMakeFiles", "*",
                                          "CMakeCXXCompiler.cmake"))[0]
        with open(compiler) as f:
            compiler = re.search(r'^set\(CMAKE_CXX_COMPILER "(.*)"\)$', f.read(), re.M)[1]
        owners = run("dpkg-query", "-S", os.path.realpath(shutil.which(compiler)),
                     env={**os.environ, "LC_ALL": "C"})
        needs += next(line for line in owners.splitlines()
                      if not line.startswith("diversion ")).split(": /")[0].split(", ")
        problems += [f"{name}: package {p} is not among its resolved dependencies"
                     for p in needs if name not in packages.get(p, {}).get(
                         "annotations", {}).get("presets", [])]

    with tarfile.open(tarball) as t:
        epoch = t.getmembers()[0].mtime
    times = {k: v for k, v in details.get("metadata", {}).items() if k.endswith("On")}
    if times:
        problems.append(f"times of a build that it cannot know: {times}")
    if definition["internalParameters"].get("SOURCE_DATE_EPOCH") != str(epoch):
        problems.append(f"SOURCE_DATE_EPOCH is not the release's, {epoch}")
    # The same whatever key signs, so that a rotated key names the same builder.
    if details["builder"]["id"] != f"git+{SOURCE_URL}#cmake/scripts/release.cmake":
        problems.append(f"the builder is not the release step of {SOURCE_URL}: "
                        f"{details['builder']}")
    return problems


def rpm_problems(rpm, db, home, key, tmp):
    """What rpm -K and rpmlint find wrong with a signed .rpm."""
    problems = []
    name = os.path.basename(rpm)
    p = subprocess.run(["rpm", "--dbpath", db, "-Kv", rpm], capture_output=True, text=True)
    if p.returncode or not re.search(rf"Signature, key ID {key[-8:].lower()}: OK", p.stdout):
        problems.append(f"{name}: rpm -K does not show a good signature:\n{p.stdout}{p.stderr}")
    if not subprocess.run(["rpm", "--dbpath", db, "-K", flipped(rpm, tmp, at=-100)],
                          capture_output=True).returncode:
        problems.append(f"{name}: rpm -K accepts it with a flipped byte")
    if shutil.which("rpmlint"):
        # rpmlint reads rpm's database from the macros in HOME.
        p = subprocess.run(["rpmlint", rpm], capture_output=True, text=True,
                           env={**os.environ, "HOME": home})
        problems += [f"{name}: rpmlint: {line}" for line in p.stdout.splitlines()
                     if re.search(r"\bE: (no-signature|unknown-key)", line)]
    return problems


def wine_opts(build):
    """How the build's tests run a Windows program."""
    with open(os.path.join(build, "tests", "CTestTestfile.cmake")) as f:
        text = f.read()
    return argparse.Namespace(wine=re.search(r'"--wine=([^"]+)"', text)[1],
                              wineserver=re.search(r'"--wineserver" "([^"]+)"', text)[1])


def installed_uninstaller(setup, build, ca, tmp):
    """Problems of the Uninstall.exe that SETUP installs under wine."""
    wine = Wine(tmp, "uninstaller", wine_opts(build))
    try:
        status = wine.status(rf'"{wine.windows(setup)}" /S /D=C:\greet')
        uninstaller = wine.host(r"C:\greet\Uninstall.exe")
        if status or not os.path.exists(uninstaller):
            return [f"the signed installer did not install (status {status})"]
        problems = []
        if not authenticode(ca, uninstaller):
            problems.append("the installed Uninstall.exe: osslsigncode does not accept it")
        if authenticode(ca, flipped(uninstaller, tmp, at=1024)):
            problems.append("the installed Uninstall.exe: a flipped byte is accepted")
        return problems
    finally:
        wine.close()


def rebuilt_problems(tree, release, env, tmp):
    """The Windows packages of the source release's rebuild, packed again
    without the keys or the published signatures."""
    problems = []
    signatures = set(os.listdir(os.path.join(release, "authenticode")))
    for preset in ("win32", "win64"):
        unsigned = os.path.join(tmp, f"unsigned-{preset}")
        run("cpack", "--config", f"build/{preset}/CPackConfig.cmake", "-B", unsigned,
            "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}", cwd=tree, env=env)
        packages = glob.glob(os.path.join(unsigned, "*.exe")) + \
            glob.glob(os.path.join(unsigned, "*.zip"))
        # The installer is signed once what it holds is: only the programs
        # that go in as they were built are the same bytes unsigned.
        programs = glob.glob(os.path.join(unsigned, "_CPack_Packages", "*", "NSIS",
                                          "pathedit.exe"))
        for package in packages:
            if package.endswith(".zip"):
                programs += signed_programs(package, tmp).values()
        if len(packages) != 2 or len(programs) != 2:
            problems.append(f"{preset}: not an installer, a zip and two programs: "
                            f"{packages} {programs}")
        for program in packages + programs:
            if not subprocess.run(["osslsigncode", "extract-signature", "-in", program,
                                   "-out", os.path.join(tmp, "any.p7s")],
                                  capture_output=True).returncode:
                problems.append(f"{preset}: without keys, {os.path.basename(program)} is signed")
        for program in programs:
            if f"{sha256(program)}.p7s" not in signatures:
                problems.append(f"{preset}: no published signature names the unsigned "
                                f"{os.path.basename(program)}'s hash")
    return problems


def typed_problems(block, cwd, env, tmp):
    """What is wrong when a reader runs BLOCK as typed, in CWD: a failure,
    or output without what a comment quotes ("..."). Lines said to be for
    Windows only are left out."""
    script = "".join(line for line in block.splitlines(keepends=True)
                     if "Windows only" not in line)
    p = subprocess.run(["bash", "-e", "-c", script], cwd=cwd, env=env, capture_output=True,
                       text=True)
    missing = [quoted for quoted in re.findall(r'#[^"\n]*"([^"]+)"', script)
               if quoted not in p.stdout + p.stderr]
    if p.returncode or missing:
        return [f"as typed in {os.path.relpath(cwd, tmp)}, exited with {p.returncode}"
                f"{', not saying ' + repr(missing) if missing else ''}:\n{script}"
                f"{p.stdout[-3000:]}{p.stderr[-3000:]}"]
    return []


def reader(tmp, name, release):
    """A reader's fresh HOME, and a folder of the release's files alone."""
    home, folder = os.path.join(tmp, name, "home"), os.path.join(tmp, name, "downloads")
    os.makedirs(home)
    shutil.copytree(release, folder)
    return folder, {"PATH": os.environ["PATH"], "HOME": home, "LC_ALL": "C.UTF-8"}




def reader_problems(release, version, anchor_file, tmp):
    """The README's checks of a download, run as typed by a reader who has
    greet's SIGNING-KEY-FINGERPRINT at ANCHOR_FILE; the same checks
    refusing a download
    with one byte flipped, and one swapped whole by whoever serves it: a
    changed .deb listed anew in SHA256SUMS, signed by another key of the
    same user ID, published as greet-signing-key.asc."""
    folder, env = reader(tmp, "reader", release)
    checks = [b.replace("<version>", version).replace(ANCHOR, anchor_file)
              for b in blocks("README.md", "Verifying a download")]
    problems = [p for b in checks for p in typed_problems(b, folder, env, tmp)]
    if not any("rpm -K" in b for b in checks):
        problems.append(f"the README checks no .rpm: {checks}")
    anchor, signed = checks[:2]
    # SECURITY.md's way to write to the developers in private.
    with open(os.path.join(folder, "report.txt"), "w") as f:
        f.write("a word that greet mishandles\n")
    p = subprocess.run(["gpg", "--batch", "--armor", "--encrypt", "--recipient-file",
                        "greet-signing-key.asc", "report.txt"], cwd=folder, env=env,
                       capture_output=True, text=True)
    if p.returncode or not os.path.exists(os.path.join(folder, "report.txt.asc")):
        problems.append(f"a report cannot be encrypted to greet-signing-key.asc, as SECURITY.md "
                        f"says:\n{p.stderr}")
    deb = glob.glob(os.path.join(folder, "*_amd64.deb"))[0]
    os.replace(flipped(deb, tmp), deb)
    if not typed_problems(signed, folder, env, tmp):
        problems.append(f"as typed, {signed!r} accepts a .deb with a flipped byte")

    folder, env = reader(tmp, "swapped", release)
    impostor = {**env, "GNUPGHOME": os.path.join(tmp, "swapped", "gnupg")}
    os.makedirs(impostor["GNUPGHOME"], mode=0o700)
    uid = next(line.split(":")[9] for line in run(
        "gpg", "--batch", "--with-colons", "--show-keys", "greet-signing-key.asc",
        cwd=folder, env=impostor).splitlines() if line.startswith("uid:"))
    run("gpg", "--batch", "--passphrase", "", "--quick-gen-key", uid, "ed25519", "cert", "2y",
        env=impostor)
    primary = run("gpg", "--batch", "--with-colons", "--list-keys", env=impostor).split(
        "\nfpr:")[1].split(":")[8]
    run("gpg", "--batch", "--passphrase", "", "--quick-add-key", primary, "ed25519", "sign",
        "2y", env=impostor)
    deb = glob.glob(os.path.join(folder, "*_amd64.deb"))[0]
    os.replace(flipped(deb, tmp), deb)
    key = os.path.join(folder, "greet-signing-key.asc")
    with open(key, "w") as f:
        f.write(run("gpg", "--batch", "--armor", "--export", primary, env=impostor))
    sums = os.path.join(folder, "SHA256SUMS")
    with open(sums) as f:
        text = f.read()
    for path in (deb, key):
        text = re.sub(rf"^\S+(?=  {re.escape(os.path.basename(path))}$)", sha256(path), text,
                      flags=re.M)
    with open(sums, "w") as f:
        f.write(text)
    run("gpg", "--batch", "--yes", "--armor", "--detach-sign", "--output", "SHA256SUMS.asc",
        "SHA256SUMS", cwd=folder, env=impostor)
    if typed_problems(signed, folder, env, tmp):
        problems.append("the swapped release folder does not even pass the signed list's check, "
                        "so it shows nothing of the first step")
    said = typed_problems(anchor, folder, env, tmp)
    with open(anchor_file) as f:
        expected = f.read().strip()
    if not said:
        problems.append(f"as typed, {anchor!r} accepts a release folder signed by another key "
                        f"of the user ID {uid!r}")
    elif f"not greet's key: {primary} is not {expected}" not in said[0]:
        problems.append(f"as typed, {anchor!r} does not say which key it found and which is "
                        f"greet's:\n{said[0]}")
    return problems


def packager_problems(release, version, tmp):
    """PACKAGING.md's rebuild from the source release, as a distribution
    types it, gives the release's Linux packages; and uscan, set up as it
    says, checks the source release's signature, and refuses it with one
    byte of the tarball flipped."""
    folder, env = reader(tmp, "packager", release)
    rebuild = blocks("docs/PACKAGING.md", "Rebuilding from the source release")[0]
    problems = typed_problems(rebuild.replace("<version>", version).replace(
        "Your Name <you@example.org>", CONTACT), folder, env, tmp)
    packages = os.path.join(folder, f"greet-{version}", "build", "release", "packages")
    if not glob.glob(os.path.join(packages, "*.deb")):
        problems.append(f"PACKAGING.md's rebuild makes no .deb in {packages}")
    for made in glob.glob(os.path.join(packages, "*.*")):
        name = os.path.basename(made)
        if re.search(r"\.(deb|rpm|tar\.gz)$", name) and not (
                name.endswith(".rpm") or same(made, os.path.join(release, name))):
            problems.append(f"PACKAGING.md's rebuild makes {name} otherwise")

    key, watch, check = blocks("docs/PACKAGING.md", "Checking the signature as uscan does")
    package = os.path.join(tmp, "packager", "greet")
    os.makedirs(os.path.join(package, "debian", "upstream"))
    shutil.copy(os.path.join(release, "greet-signing-key.asc"), package)
    with open(os.path.join(package, "debian", "changelog"), "w") as f:
        f.write("greet (0.1-1) unstable; urgency=medium\n\n  * Packaged.\n\n"
                f" -- {CONTACT}  Sat, 01 Jan 2000 00:00:00 +0000\n")
    served = os.path.join(tmp, "packager", "served")
    shutil.copytree(release, served)
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=served))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(os.path.join(package, "debian", "watch"), "w") as f:
        f.write(watch.replace("<release URL>", f"http://127.0.0.1:{server.server_address[1]}"))
    problems += typed_problems(key, package, env, tmp)
    problems += typed_problems(check, package, env, tmp)
    if not glob.glob(os.path.join(tmp, "packager", f"greet_{version}.orig.tar.gz")):
        problems.append("uscan, set up as PACKAGING.md says, made no .orig.tar.gz")
    tarball = os.path.join(served, f"greet-{version}.tar.gz")
    os.replace(flipped(tarball, tmp), tarball)
    for old in glob.glob(os.path.join(tmp, "packager", "greet[_-]*")):
        os.remove(old)
    if not typed_problems(check, package, env, tmp):
        problems.append("uscan accepts the source release with a flipped byte")
    server.shutdown()
    return problems


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def attach_problems(tree, release, ca):
    """RELEASING.md's rebuild with the published signatures, run as typed
    in the source release's rebuild: the release's 64-bit Windows packages."""
    problems = []
    for command in blocks("docs/RELEASING.md", "Authenticode"):
        command = command.replace("/path/to/release", release).replace("<ca.pem>", ca)
        shutil.rmtree(os.path.join(tree, "build", "win64", "packages"), ignore_errors=True)
        problems += typed_problems(command, tree, os.environ, tree)
    for package in glob.glob(os.path.join(release, "*-win64*.[ez][xi][ep]")):
        made = os.path.join(tree, "build", "win64", "packages", os.path.basename(package))
        if not os.path.exists(made) or not same(made, package):
            problems.append(f"RELEASING.md's rebuild does not make {os.path.basename(package)}")
    return problems



def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("made", help="the folder that tests/reproducible.py --keep left")
    opts = ap.parse_args()
    opts.made = os.path.abspath(opts.made)
    missing = [package for tool, package in TOOLS.items() if not shutil.which(tool)]
    if missing:
        sys.exit(f"signing_test.py: needs {', '.join(missing)} (Debian packages)")
    problems = []
    wait_for(opts.made, "released")
    with open(os.path.join(opts.made, "keys.json")) as f:
        keys = json.load(f)
    with open(os.path.join(opts.made, "release.log")) as f:
        out = f.read()
    print(out[out.index("-- Signed:"):] if "-- Signed:" in out else out)
    one = os.path.join(opts.made, "a")
    release = glob.glob(os.path.join(one, "build", "release-*"))[0]
    rebuilt = glob.glob(os.path.join(opts.made, "unpacked", "greet-*"))[0]  # not built yet
    key, ca = keys["key"], keys["ca"]
    plain, signing = signing_env(keys)
    version = re.fullmatch(r"greet-([^-]+)\.tar\.gz", os.path.basename(source_release(release)))[1]
    with tempfile.TemporaryDirectory() as tmp:
        # An rpm database of that key alone, and a HOME whose macros name it.
        db, home = os.path.join(tmp, "rpmdb"), os.path.join(tmp, "home")
        os.makedirs(db)
        os.makedirs(home)
        with open(os.path.join(home, ".rpmmacros"), "w") as f:
            f.write(f"%_dbpath {db}\n")
        # Every signature is checked with the key the release publishes, alone.
        public = os.path.join(release, "greet-signing-key.asc")
        keyring = os.path.join(tmp, "greet.gpg")
        with open(public, "rb") as f, open(keyring, "wb") as out:
            out.write(run("gpg", "--dearmor", input=f.read(), binary=True))
        shown = run("gpg", "--batch", "--with-colons", "--show-keys", public)
        if [line.split(":")[9] for line in shown.splitlines() if line.startswith("fpr:")][:1] \
                != [keys["primary"]] or shown.count("\npub:") + shown.startswith("pub:") != 1:
            problems.append(f"greet-signing-key.asc is not the signing key's certificate "
                            f"alone:\n{shown}")
        run("rpm", "--dbpath", db, "--import", public)

        checks = os.path.join(tmp, "checks")
        os.makedirs(checks)
        problems += release_problems(release, keyring, ca, keys["cert"], checks)
        problems += provenance_checks(release, key, keyring, one, plain, checks)
        for rpm in glob.glob(os.path.join(release, "*.rpm")):
            problems += rpm_problems(rpm, db, home, key.rstrip("!"), checks)
        problems += reader_problems(release, version,
                                    os.path.join(one, "SIGNING-KEY-FINGERPRINT"), checks)
        problems += packager_problems(release, version, checks)

        staged = glob.glob(os.path.join(one, "build", "win*", "packages", "_CPack_Packages",
                                        "*", "NSIS", "pathedit.exe"))
        if len(staged) != 2:
            problems.append(f"not two PATH editors packed: {staged}")
        for path in staged:
            if not authenticode(ca, path):
                problems.append(f"{os.path.relpath(path, one)}: osslsigncode does not accept it")
        win64 = os.path.join(one, "build", "win64")
        setup = glob.glob(os.path.join(release, "*-win64-setup.exe"))[0]
        problems += installed_uninstaller(setup, win64, ca, checks)
        # The signed packages, as every Windows test takes them.
        p = subprocess.run(["ctest", "--test-dir", win64, "--output-on-failure",
                            "-R", r"^(wine\.|package\.|resource$)"],
                           capture_output=True, text=True, env=signing)
        if p.returncode or "tests passed" not in p.stdout:
            problems.append(f"the signed 64-bit packages fail their tests:\n{p.stdout}{p.stderr}")
        wait_for(opts.made, "rebuilt")
        problems += rebuilt_problems(rebuilt, release, plain, os.path.join(tmp, "rebuilt"))
        problems += attach_problems(rebuilt, release, ca)

        # The key file signs as the token does, and without a timestamp a
        # signature is refused once its certificate has expired.
        zips = {}
        for how, signing_key in (("token", keys["token_key"]), ("file", keys["cert_key"])):
            run("cpack", "-G", "ZIP", "--config", "build/win64/CPackConfig.cmake", "-B",
                f"build/{how}", cwd=one, env={**signing, "GREET_CODESIGN_KEY": signing_key})
            zips[how] = glob.glob(os.path.join(one, "build", how, "*.zip"))[0]
        if not same(*zips.values()):
            problems.append("the key file and the token sign the zip differently")
        program = signed_programs(zips["file"], tmp)["greet.exe"]
        if not authenticode(ca, program) or authenticode(ca, program, at=expired(keys["cert"])):
            problems.append("without a timestamp, greet.exe is not accepted now, or still is "
                            "once its certificate has expired")

        # Without keys: nothing signed, and the rest the same.
        run("cpack", "-G", "RPM", "--config", "build/release/CPackConfig.cmake", "-B",
            "build/unsigned", cwd=one, env=plain)
        unsigned = glob.glob(os.path.join(one, "build", "unsigned", "*.rpm"))[0]
        p = subprocess.run(["rpm", "--dbpath", db, "-Kv", unsigned], capture_output=True,
                           text=True)
        if "Signature" in p.stdout:
            problems.append(f"without GREET_SIGNING_KEY, the .rpm is signed:\n{p.stdout}")
        signed_rpm = os.path.join(release, os.path.basename(unsigned))
        digests = [run("rpm", "-qp", "--queryformat", "%{SHA256HEADER} %{PAYLOADDIGEST}", r)
                   for r in (signed_rpm, unsigned)]
        if digests[0] != digests[1]:
            problems.append(f"the .rpm's digests differ signed and unsigned: {digests}")
        run("cmake", "--build", "--preset", "release", "--target", "dist", cwd=one, env=plain)
        tarball = glob.glob(os.path.join(one, "build", "release", "greet-*.tar.gz"))[0]
        if os.path.exists(tarball + ".asc"):
            problems.append("without GREET_SIGNING_KEY, the source release is still signed")
        if not same(tarball, source_release(release)):
            problems.append("the source release differs when it is signed")

        # The primary key's fingerprint signs with its signing subkey, at
        # the subkey's time: the same signature.
        run("cmake", "--build", "--preset", "release", "--target", "dist", cwd=one,
            env={**plain, "GREET_SIGNING_KEY": keys["primary"]})
        if not same(tarball + ".asc", source_release(release) + ".asc"):
            problems.append("the primary key's fingerprint signs the source release otherwise "
                            "than its signing subkey")

        # Keys that are not there, or that gpg cannot unlock: a gpg-agent
        # that has not been given the passphrase, and has no terminal to ask on.
        locked = os.path.join(tmp, "locked")
        shutil.copytree(keys["gnupghome"], locked, ignore=shutil.ignore_patterns("S.*"))
        for wrong, named, command in (
                ({"GNUPGHOME": locked, "GREET_SIGNING_KEY": key}, "passphrase",
                 ["cmake", "--build", "--preset", "release", "--target", "dist"]),
                ({"GREET_SIGNING_KEY": "0" * 40}, "0" * 40,
                 ["cmake", "--build", "--preset", "release", "--target", "dist"]),
                ({"GREET_CODESIGN_CERT": keys["cert"]}, "GREET_CODESIGN_KEY",
                 ["cpack", "-G", "ZIP", "--config", "build/win64/CPackConfig.cmake",
                  "-B", "build/half"]),
                ({}, "GREET_SOURCE_URL",
                 ["cmake", f"-DGREET_RELEASE_URL={RELEASE_URL}", "-P",
                  "cmake/scripts/release.cmake"]),
                # A subkey to retire that is the signing key itself, not a
                # subkey, or with nothing to replace it: before the build.
                *(({**signing, "GREET_RETIRING_KEY": retiring}, "GREET_RETIRING_KEY",
                   ["cmake", f"-DGREET_RELEASE_URL={RELEASE_URL}", "-P",
                    "cmake/scripts/release.cmake"])
                  for signing, retiring in (({"GREET_SIGNING_KEY": key}, key),
                                            ({"GREET_SIGNING_KEY": key}, key.rstrip("!")),
                                            ({}, key)))):
            p = subprocess.run(command, cwd=one, env={**plain, **wrong}, capture_output=True,
                               text=True)
            if not p.returncode or named not in p.stdout + p.stderr:
                problems.append(f"{wrong} does not stop {command[0]} with {named}:\n"
                                f"{p.stdout}{p.stderr}")
        subprocess.run(["gpgconf", "--kill", "gpg-agent"], env={**plain, "GNUPGHOME": locked})

        # The key is not the one this tree names: the release step stops
        # at its start, in a tree otherwise ready to release.
        unanchored = os.path.join(tmp, "unanchored")
        run("git", "clone", "-q", ROOT, unanchored)
        date_changelog(unanchored)
        p = subprocess.run(["cmake", f"-DGREET_RELEASE_URL={RELEASE_URL}", "-P",
                            os.path.join("cmake", "scripts", "release.cmake")],
                           cwd=unanchored, env={**plain, "GREET_SIGNING_KEY": key},
                           capture_output=True, text=True)
        if (not p.returncode or "SIGNING-KEY-FINGERPRINT" not in p.stderr
                or "-- release: " in p.stdout):
            problems.append(f"the release step, in a tree that names another key, does not stop "
                            f"at its start:\n{p.stdout[-2000:]}{p.stderr[-2000:]}")
    report("signing", problems)


if __name__ == "__main__":
    main()
