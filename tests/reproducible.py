#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Builds this commit three ways and fails unless every artifact is the same.

    tests/reproducible.py [PRESET ...]

Clones HEAD into two folders of different length, builds each preset and
its packages in the first, then, later, in the second, there as a builder
elsewhere might: under umask 077, in Turkish, in another time zone, as
another user with a HOME whose .gitconfig sets tar.umask and
core.autocrlf, and with a build folder whose every listing comes in
another order (disorderfs; left out, with a word, where FUSE is missing);
then unpacks the first clone's source release, where there is no git
history, runs the dev workflow's tests there and builds every preset
again.  The presets are those of CMakePresets.json's workflows, less the
sanitized builds, which nobody ships.  The programs, packages, checksum
files and the source release itself are compared byte for byte; a
difference is named with its file and first differing offset.  The one
difference allowed is the one CMake 3.25's CPack cannot help: the modes of
a .deb's own three members, which follow the umask; everything else in
it, their bytes included, must be the same, and its checksum file and SBOM
may differ only in naming its own hash.  No two presets may make
packages of one name: a release puts them all side by side.
"""

import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

from shared import CONTACT, ROOT, configure_presets, run

DIST = "build/dist/greet-*.tar.gz*"
# The workflow that builds greet and runs the whole test suite.
TESTS = "dev"
ARTIFACTS = ["greet", "greet.exe", "packages/*.deb", "packages/*.rpm", "packages/*.tar.gz",
             "packages/*.cdx.json",
             "packages/*.zip", "packages/*.exe", "packages/*.sha256"]


def shipped():
    return [name for name, preset in configure_presets().items()
            if not preset["cache"].get("GREET_SANITIZE")]


class Builder:
    """Where and how one clone is built: its environment and umask."""

    def __init__(self, env=None, umask=-1):
        self.env, self.umask = env, umask

    def run(self, *cmd, **kw):
        return run(*cmd, env=self.env, umask=self.umask, **kw)


def elsewhere(tmp):
    """A builder elsewhere: umask 077, Turkish, whose dotless i has broken
    tools that fold names, in a time zone 14 hours from UTC, another user
    with a git config of their own."""
    if "tr_TR.utf8" not in run("locale", "-a").split():
        raise SystemExit("reproducible.py: needs the tr_TR.UTF-8 locale (Debian: locales-all)")
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    with open(os.path.join(home, ".gitconfig"), "w") as f:
        f.write("[tar]\n\tumask = 0077\n[core]\n\tautocrlf = true\n")
    env = {**os.environ, "LC_ALL": "tr_TR.UTF-8", "LANG": "tr_TR.UTF-8", "LANGUAGE": "tr",
           "TZ": "Pacific/Kiritimati", "HOME": home, "USER": "elsewhere", "LOGNAME": "elsewhere"}
    return Builder(env, 0o077)


def shuffled(tmp, tree):
    """Mounts over TREE's build folder one whose listings come in a new
    order each time; returns how to take it away, or None without FUSE."""
    if not shutil.which("disorderfs") or not os.path.exists("/dev/fuse"):
        print("reproducible: no disorderfs or /dev/fuse here: the build folder is not shuffled")
        return None
    backing, mount = os.path.join(tmp, "shuffled"), os.path.join(tree, "build")
    os.makedirs(backing)
    os.makedirs(mount)
    run("disorderfs", "--shuffle-dirents=yes", "--quiet", backing, mount)
    return lambda: subprocess.run(["fusermount", "-u", mount], check=True)


def build(tree, preset, builder):
    builder.run("cmake", "--preset", preset, "-DBUILD_TESTING=OFF", cwd=tree)
    builder.run("cmake", "--build", "--preset", preset, cwd=tree)
    if os.path.exists(os.path.join(tree, "build", preset, "CPackConfig.cmake")):
        builder.run("cpack", "--config", f"build/{preset}/CPackConfig.cmake",
                    "-B", f"build/{preset}/packages", "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}",
                    cwd=tree)
    found = {}
    for pattern in ARTIFACTS:
        for path in glob.glob(os.path.join(tree, "build", preset, pattern)):
            found[os.path.relpath(path, tree)] = path
    return found


def build_all(tree, presets, builder):
    with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 2)) as pool:
        return {k: v for found in pool.map(lambda p: build(tree, p, builder), presets)
                for k, v in found.items()}


def source_release(tree, builder):
    """The clone's source release and its checksum file."""
    builder.run("cmake", "-S", ".", "-B", "build/dist", "-DBUILD_TESTING=OFF", cwd=tree)
    builder.run("cmake", "--build", "build/dist", "--target", "dist", cwd=tree)
    return {os.path.relpath(p, tree): p for p in glob.glob(os.path.join(tree, DIST))}


def unpack(release, into):
    """The source release unpacked where there is no git history."""
    archive = next(p for p in release.values() if p.endswith(".tar.gz"))
    with tarfile.open(archive) as t:
        t.extractall(into, filter="tar")
        return os.path.join(into, t.getnames()[0].split("/")[0])


def ar_members(path):
    """Each member of an ar archive: its header, less the mode, and its
    bytes; and the modes."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"!<arch>\n"):
        return None, None
    members, modes, at = [], [], 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        members.append((header[:40] + header[48:], data[at + 60:at + 60 + size]))
        modes.append(header[40:48].strip().decode())
        at += 60 + size + size % 2
    return members, modes


def only_member_modes(first, second):
    """Whether two .deb files differ only in their members' modes, the first's
    being those of umask 022."""
    (a, a_modes), (b, _) = ar_members(first), ar_members(second)
    return a is not None and a == b and set(a_modes) == {"100644"}


def checksum_holds(path):
    """Whether a .sha256 file names its package's own checksum."""
    package = path[:-len(".sha256")]
    with open(path) as f, open(package, "rb") as p:
        return f.read().split()[0] == hashlib.sha256(p.read()).hexdigest()


def sbom_holds(first, second):
    """Whether two SBOMs of packages that differ are the same but for the
    package's hash and the serial number made from it, each naming its own
    package's."""
    documents = []
    for path in (first, second):
        with open(path) as f, open(path[:-len(".cdx.json")], "rb") as p:
            bom = json.load(f)
            digest = hashlib.sha256(p.read()).hexdigest()
        if bom["metadata"]["component"].pop("hashes") != [{"alg": "SHA-256", "content": digest}]:
            return False
        bom.pop("serialNumber")
        documents.append(bom)
    return documents[0] == documents[1]


def compare(first, second, what):
    problems, umasked = [], set()
    for name in sorted(set(first) | set(second)):
        if name not in first or name not in second:
            problems.append(f"{name}: made by {what} only" if name in second
                            else f"{name}: not made by {what}")
            continue
        p = subprocess.run(["cmp", first[name], second[name]], capture_output=True, text=True)
        if not p.returncode:
            continue
        if name.endswith(".deb") and only_member_modes(first[name], second[name]):
            print(f"{name}: the same in {what} but for the modes of its own members, "
                  f"which follow the umask")
            umasked.add(name)
        elif (name.endswith(".sha256") and name[:-len(".sha256")] in umasked
              and checksum_holds(first[name]) and checksum_holds(second[name])):
            pass
        elif (name.endswith(".cdx.json") and name[:-len(".cdx.json")] in umasked
              and sbom_holds(first[name], second[name])):
            pass
        else:
            problems.append(f"{name}: differs in {what}: {(p.stdout + p.stderr).strip()}")
    return problems


def repeated_names(artifacts):
    """Package file names that more than one preset makes."""
    makers = {}
    for path in artifacts:
        parts = path.split(os.sep)  # build/PRESET/packages/NAME
        if len(parts) == 4 and parts[2] == "packages":
            makers.setdefault(parts[3], []).append(parts[1])
    return [f"{name}: made by {', '.join(sorted(presets))}"
            for name, presets in sorted(makers.items()) if len(presets) > 1]


def main():
    presets = sys.argv[1:] or shipped()
    commit = subprocess.run(["git", "rev-parse", "HEAD"], cwd=ROOT, check=True,
                            capture_output=True, text=True).stdout.strip()
    with tempfile.TemporaryDirectory() as tmp:
        here = Builder()
        trees = [(os.path.join(tmp, "a"), here),
                 (os.path.join(tmp, "second-clone", "of-greet"), elsewhere(tmp))]
        builds, releases, unmount = [], [], None
        try:
            for tree, builder in trees:
                if builds:
                    time.sleep(2)  # the second build's clock has moved on
                builder.run("git", "clone", "-q", ROOT, tree)
                builder.run("git", "checkout", "-q", commit, cwd=tree)
                if builds:
                    unmount = shuffled(tmp, tree)
                builds.append(build_all(tree, presets, builder))
                releases.append(source_release(tree, builder))
            first, second = builds
            problems = compare(first, second, "the second clone")
            problems += compare(*releases, "the second clone")
        finally:
            if unmount:
                unmount()
        released = unpack(releases[0], os.path.join(tmp, "unpacked"))
        # From the source release: its own tests, then every preset again.
        p = subprocess.run(["cmake", "--workflow", "--preset", TESTS], cwd=released,
                           capture_output=True, text=True)
        if p.returncode:
            problems.append(f"the source release fails its tests:\n{p.stdout[-3000:]}{p.stderr}")
        problems += compare(first, build_all(released, presets, here), "the source release")
        problems += repeated_names(first)
        for problem in problems:
            print(problem)
        print(f"reproducible: {len(first)} artifacts of {len(presets)} presets and the "
              f"source release, built from two clones (the second under umask 077, in Turkish, "
              f"at UTC+14, as another user with its own git config, in a shuffled folder) "
              f"and from the release: "
              f"{'FAILED' if problems else 'all the same'}")
        sys.exit(1 if problems or not first else 0)


if __name__ == "__main__":
    main()
