#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Builds this commit three ways and fails unless every artifact is the same.

    tests/reproducible.py [PRESET ...]

Clones HEAD into two folders of different length, builds each preset and
its packages in the first, then, later, in the second, there as a builder
elsewhere might: in Turkish, in another time zone, with a HOME whose
.gitconfig sets tar.umask and core.autocrlf; then unpacks the
first clone's source release, where there is no git history, runs the
README's test command there and builds every preset again.  The presets
are those of CMakePresets.json's workflows, less the sanitized builds,
which nobody ships.  The programs, packages,
checksum files and the source release itself are compared byte for byte;
a difference is named with its file and first differing offset.  No two
presets may make packages of one name: a release puts them all side by side.
"""

import glob
import os
import re
import shlex
import subprocess
import sys
import tarfile
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

from check import CONTACT, run
from presets import ROOT, configure_presets

DIST = "build/dist/greet-*.tar.gz*"
ARTIFACTS = ["greet", "greet.exe", "packages/*.deb", "packages/*.rpm", "packages/*.tar.gz",
             "packages/*.zip", "packages/*.exe", "packages/*.sha256"]


def shipped():
    return [name for name, preset in configure_presets().items()
            if not preset["cache"].get("GREET_SANITIZE")]


def readme_test_command():
    """The README's command that builds greet and runs the whole test suite."""
    with open(os.path.join(ROOT, "README.md")) as f:
        return shlex.split(re.search(r"run the whole test suite:\n\n {4}(.+)\n", f.read())[1])


def elsewhere(tmp):
    """The environment of a builder elsewhere: Turkish, whose dotless i has
    broken tools that fold names, in a time zone 14 hours from UTC, with a
    git config of their own."""
    if "tr_TR.utf8" not in run("locale", "-a").split():
        raise SystemExit("reproducible.py: needs the tr_TR.UTF-8 locale (Debian: locales-all)")
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    with open(os.path.join(home, ".gitconfig"), "w") as f:
        f.write("[tar]\n\tumask = 0077\n[core]\n\tautocrlf = true\n")
    return {**os.environ, "LC_ALL": "tr_TR.UTF-8", "LANG": "tr_TR.UTF-8", "LANGUAGE": "tr",
            "TZ": "Pacific/Kiritimati", "HOME": home}


def build(tree, preset, env=None):
    run("cmake", "--preset", preset, "-DBUILD_TESTING=OFF", cwd=tree, env=env)
    run("cmake", "--build", "--preset", preset, cwd=tree, env=env)
    if os.path.exists(os.path.join(tree, "build", preset, "CPackConfig.cmake")):
        run("cpack", "--config", f"build/{preset}/CPackConfig.cmake",
            "-B", f"build/{preset}/packages", "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}",
            cwd=tree, env=env)
    found = {}
    for pattern in ARTIFACTS:
        for path in glob.glob(os.path.join(tree, "build", preset, pattern)):
            found[os.path.relpath(path, tree)] = path
    return found


def build_all(tree, presets, env=None):
    with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 2)) as pool:
        return {k: v for found in pool.map(lambda p: build(tree, p, env), presets)
                for k, v in found.items()}


def source_release(tree, env=None):
    """The clone's source release and its checksum file."""
    run("cmake", "-S", ".", "-B", "build/dist", "-DBUILD_TESTING=OFF", cwd=tree, env=env)
    run("cmake", "--build", "build/dist", "--target", "dist", cwd=tree, env=env)
    return {os.path.relpath(p, tree): p for p in glob.glob(os.path.join(tree, DIST))}


def unpack(release, into):
    """The source release unpacked where there is no git history."""
    archive = next(p for p in release.values() if p.endswith(".tar.gz"))
    with tarfile.open(archive) as t:
        t.extractall(into, filter="tar")
        return os.path.join(into, t.getnames()[0].split("/")[0])


def compare(first, second, what):
    problems = []
    for name in sorted(set(first) | set(second)):
        if name not in first or name not in second:
            problems.append(f"{name}: made by {what} only" if name in second
                            else f"{name}: not made by {what}")
        else:
            p = subprocess.run(["cmp", first[name], second[name]], capture_output=True, text=True)
            if p.returncode:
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
        trees = [(os.path.join(tmp, "a"), None),
                 (os.path.join(tmp, "second-clone", "of-greet"), elsewhere(tmp))]
        builds, releases = [], []
        for tree, env in trees:
            if builds:
                time.sleep(2)  # the second build's clock has moved on
            subprocess.run(["git", "clone", "-q", ROOT, tree], check=True)
            subprocess.run(["git", "checkout", "-q", commit], cwd=tree, check=True)
            builds.append(build_all(tree, presets, env))
            releases.append(source_release(tree, env))
        first, second = builds
        problems = compare(first, second, "the second clone")
        problems += compare(*releases, "the second clone")
        released = unpack(releases[0], os.path.join(tmp, "unpacked"))
        # From the source release: its own tests, then every preset again.
        p = subprocess.run(readme_test_command(), cwd=released, capture_output=True, text=True)
        if p.returncode:
            problems.append(f"the source release fails its tests:\n{p.stdout[-3000:]}{p.stderr}")
        problems += compare(first, build_all(released, presets), "the source release")
        problems += repeated_names(first)
        for problem in problems:
            print(problem)
        print(f"reproducible: {len(first)} artifacts of {len(presets)} presets and the "
              f"source release, built from two clones (the second in Turkish, at UTC+14, "
              f"with its own git config) and from the release: "
              f"{'FAILED' if problems else 'all the same'}")
        sys.exit(1 if problems or not first else 0)


if __name__ == "__main__":
    main()
