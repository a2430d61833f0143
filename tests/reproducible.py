#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Makes this commit's release three ways, signed with throwaway keys, and
fails unless every artifact is the same.

    tests/reproducible.py [--keep DIR]

Commits HEAD again with the throwaway key's fingerprint in
SIGNING-KEY-FINGERPRINT and a "## Unreleased" entry of CHANGELOG.md dated,
as the release step asks of both, clones that into two folders of different length
and runs the release step in the first (cmake/scripts/release.cmake, with throwaway keys kept as a
releaser keeps them: an OpenPGP signing subkey with a passphrase, a
code-signing key in a SoftHSM2 token, and a timestamp authority of its
own), and builds there the presets it leaves out; then, later, the same in
the second, with the OpenPGP key and the first clone's published
Authenticode signatures (a timestamp answers a random nonce, so no two
signings are the same bytes), as a builder elsewhere might: under
umask 077, in Turkish, in another time zone, as another user with a HOME
whose .gitconfig sets tar.umask and core.autocrlf, and with a build folder
whose every listing comes in another order (disorderfs; left out, with a
word, where FUSE is missing); then packs the first clone's .deb files
again under umask 0002, 0022 and 0077, in a folder on tmpfs; then unpacks
the first clone's source release, where there is no git history, and
builds every preset again there, with the OpenPGP key and the first
clone's published Authenticode signatures. (That the source release passes
its own tests is signing_test.py's check: it runs PACKAGING.md's rebuild as
typed, the dev workflow included.)  The presets
are those of CMakePresets.json's workflows, less the sanitized builds,
which nobody ships.  The programs, packages, checksum files, SBOMs,
signatures, the source release and the release folder with its provenance
and repositories are compared byte for byte; a difference is named with
its file and first differing offset.  No two presets may make packages of
one name: a release puts them all side by side.

With --keep, the trees, the keys (keys.json) and the release step's
output (release.log) are left in DIR, for tests/signing_test.py, which can
run beside it: "released" there says the two clones are made and
compared, "rebuilt" that the source release is, and "ended" that this
script has ended.
"""

import argparse
import atexit
import glob
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

from shared import (CONTACT, RELEASE_URL, ROOT, SOURCE_URL, date_changelog, run,
                    signing_env, throwaway_keys, timestamp_authority, workflow_presets)

# The source release, as the release step makes it.
DIST = "build/release/greet-*.tar.gz*"
ARTIFACTS = ["greet", "greet.exe", "packages/*.deb", "packages/*.rpm", "packages/*.tar.gz",
             "packages/*.cdx.json", "packages/*.zip", "packages/*.exe", "packages/*.sha256",
             "packages/authenticode/*.p7s"]
RELEASE = "build/release-*"


def compared():
    """The presets whose builds must be the same bytes: those that ship,
    which the release step builds, and after it the package variants,
    which it leaves out; not the sanitized builds, which are for tests."""
    return [name for name, preset in workflow_presets().items()
            if not preset["sanitized"]]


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
    return artifacts_of(tree, preset)


def artifacts_of(tree, preset):
    """{path in the tree: path} of a preset's artifacts."""
    found = {}
    for pattern in ARTIFACTS:
        for path in glob.glob(os.path.join(tree, "build", preset, pattern)):
            found[os.path.relpath(path, tree)] = path
    return found


def release(tree, presets, builder):
    """The release step's artifacts, its folder's files and its output;
    and the artifacts of the presets that it leaves out, built after it."""
    out = builder.run("cmake", f"-DCONTACT={CONTACT}", f"-DGREET_RELEASE_URL={RELEASE_URL}",
                      f"-DGREET_SOURCE_URL={SOURCE_URL}", "-P", "cmake/scripts/release.cmake",
                      cwd=tree)
    built = [p for p in presets if os.path.isdir(os.path.join(tree, "build", p))]
    found = build_all(tree, [p for p in presets if p not in built], builder)
    for preset in built:
        found.update(artifacts_of(tree, preset))
    for path in glob.glob(os.path.join(tree, RELEASE, "**"), recursive=True):
        if os.path.isfile(path):
            found[os.path.relpath(path, tree)] = path
    return found, out


def tmpfs(tmp):
    """A folder on tmpfs, whose folders have a size of their own rather than
    ext4's block; or, with a word, one in TMP where there is none."""
    if os.path.isdir("/dev/shm") and run("stat", "-f", "-c", "%T", "/dev/shm").strip() == "tmpfs":
        return tempfile.mkdtemp(dir="/dev/shm")
    print("reproducible: no tmpfs at /dev/shm: the .deb files are packed again in the build's")
    return tempfile.mkdtemp(dir=tmp)


def repacked(tree, artifacts, builder, tmp):
    """Each .deb of TREE's ARTIFACTS packed again, with its checksum file and
    SBOM, under umask 0002, 0022 and 0077 in a folder on tmpfs: what differs
    from the first packing."""
    debs = [name for name in artifacts
            if name.endswith(".deb") and name.split(os.sep)[2:3] == ["packages"]]
    problems = [] if debs else ["no .deb to pack again"]
    for umask in (0o002, 0o022, 0o077):
        folder = tmpfs(tmp)

        def pack(name):
            preset = name.split(os.sep)[1]  # build/PRESET/packages/NAME, not the release's
            out = os.path.join(folder, preset)
            Builder(builder.env, umask).run(
                "cpack", "-G", "DEB", "--config", f"build/{preset}/CPackConfig.cmake",
                "-B", out, "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}", cwd=tree)
            return {name + suffix: os.path.join(out, os.path.basename(name) + suffix)
                    for suffix in ("", ".sha256", ".cdx.json")}
        try:
            packed = merged(side_by_side(pack, debs))
            where = run("stat", "-f", "-c", "%T", folder).strip()
            problems += compare({n: artifacts[n] for n in packed if n in artifacts}, packed,
                                f"packing again under umask {umask:04o} on {where}")
        finally:
            shutil.rmtree(folder)
    return problems


def side_by_side(function, items):
    """FUNCTION of each item, in threads, a few at a time: each runs one
    process after another."""
    with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 2)) as pool:
        return list(pool.map(function, items))


def merged(dicts):
    return {k: v for d in dicts for k, v in d.items()}


def build_all(tree, presets, builder):
    return merged(side_by_side(lambda p: build(tree, p, builder), presets))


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
            continue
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


def anchored(commit, primary, tmp):
    """A repository whose newest commit is COMMIT with SIGNING-KEY-FINGERPRINT
    naming PRIMARY, as the release step asks of the key it signs with, and
    CHANGELOG.md's "## Unreleased" entry, if any, dated as project(VERSION)
    of COMMIT's day, as the release checklist dates it; committed at
    COMMIT's time: (its folder, that commit)."""
    origin = os.path.join(tmp, "anchored")
    run("git", "clone", "-q", ROOT, origin)
    run("git", "checkout", "-q", commit, cwd=origin)
    with open(os.path.join(origin, "SIGNING-KEY-FINGERPRINT"), "w") as f:
        f.write(primary + "\n")
    when = run("git", "log", "-1", "--format=%ct", cwd=origin).strip()
    date_changelog(origin)
    run("git", "-c", "user.name=greet test", "-c", "user.email=test@example.org", "commit",
        "-qam", "The test release's key and date", cwd=origin,
        env={**os.environ, "GIT_AUTHOR_DATE": f"@{when}", "GIT_COMMITTER_DATE": f"@{when}"})
    return origin, run("git", "rev-parse", "HEAD", cwd=origin).strip()


def made(folder, step):
    """Says in FOLDER that STEP is done, for a signing_test.py that waits."""
    with open(os.path.join(folder, step), "w"):
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--keep", help="where to build, and leave what was made")
    opts = ap.parse_args()
    presets = compared()
    commit = run("git", "rev-parse", "HEAD", cwd=ROOT).strip()
    with tempfile.TemporaryDirectory() as scratch:
        tmp = scratch
        if opts.keep:
            tmp = os.path.abspath(opts.keep)
            shutil.rmtree(tmp, ignore_errors=True)
            os.makedirs(tmp)
        keys_dir = os.path.join(tmp, "keys")
        keys = throwaway_keys(keys_dir,
                              run("git", "log", "-1", "--format=%ct", commit, cwd=ROOT).strip())
        with open(os.path.join(tmp, "keys.json"), "w") as f:
            json.dump(keys, f)
        origin, commit = anchored(commit, keys["primary"], tmp)
        if opts.keep:
            atexit.register(made, tmp, "ended")
        # A timestamp answers a random nonce, so no two signings give the
        # same bytes: the second clone takes the first's Authenticode
        # signatures, as any rebuilder does, and signs with the OpenPGP key.
        here = Builder(signing_env(keys, timestamp=timestamp_authority(keys_dir))[1])
        away = elsewhere(tmp)
        away.env = {**signing_env(keys, away.env)[0], "GREET_SIGNING_KEY": keys["key"],
                    "GREET_CODESIGN_CA": keys["ca"]}
        trees = [(os.path.join(tmp, "a"), here),
                 (os.path.join(tmp, "second-clone", "of-greet"), away)]
        builds, releases, unmount = [], [], None
        try:
            for tree, builder in trees:
                if builds:
                    time.sleep(2)  # the second build's clock has moved on
                builder.run("git", "clone", "-q", origin, tree)
                builder.run("git", "checkout", "-q", commit, cwd=tree)
                if builds:
                    unmount = shuffled(tmp, tree)
                    builder.env["GREET_CODESIGN_SIGNATURES"] = os.path.join(
                        glob.glob(os.path.join(trees[0][0], RELEASE))[0], "authenticode")
                found, out = release(tree, presets, builder)
                if not builds:
                    with open(os.path.join(tmp, "release.log"), "w") as f:
                        f.write(out)
                builds.append(found)
                releases.append({os.path.relpath(p, tree): p
                                 for p in glob.glob(os.path.join(tree, DIST))})
            first, second = builds
            problems = compare(first, second, "the second clone")
            problems += compare(*releases, "the second clone")
            problems += repacked(trees[0][0], first, here, tmp)
        finally:
            if unmount:
                unmount()
        released = unpack(releases[0], os.path.join(tmp, "unpacked"))
        made(tmp, "released")
        # From the source release: every preset again, signed with the key
        # and given the first clone's Authenticode signatures, as a
        # rebuilder without the certificate's key is.
        plain = signing_env(keys)[0]
        folder = glob.glob(os.path.join(trees[0][0], RELEASE))[0]
        rebuilder = Builder({**plain, "GREET_SIGNING_KEY": keys["key"], "GREET_CODESIGN_CA": keys["ca"],
                             "GREET_CODESIGN_SIGNATURES": os.path.join(folder, "authenticode")})
        packed = {k: v for k, v in first.items() if not k.startswith("build/release-")}
        problems += compare(packed, build_all(released, presets, rebuilder), "the source release")
        made(tmp, "rebuilt")
        problems += repeated_names(first)
        for problem in problems:
            print(problem)
        print(f"reproducible: {len(first)} artifacts of {len(presets)} presets, the release "
              f"folder and the source release, signed, built from two clones (the second under "
              f"umask 077, in Turkish, at UTC+14, as another user with its own git config, in a "
              f"shuffled folder) and from the release, the .deb files packed again under "
              f"umask 0002, 0022 and 0077 on tmpfs: "
              f"{'FAILED' if problems else 'all the same'}")
        sys.exit(1 if problems or not first else 0)


if __name__ == "__main__":
    main()
