#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Signs this commit's source release and .rpm with a throwaway OpenPGP
key and checks the signatures as their receivers do.

    tests/signing_test.py

Makes an Ed25519 key dated before the commit, in a GNUPGHOME of its own,
and builds the dist target and the release preset's .rpm from two clones
with GREET_SIGNING_KEY set. gpgv and Sequoia's sqv must accept
greet-X.Y.Z.tar.gz.asc with the key's keyring, and refuse it once one byte
of the tarball is flipped; rpm -K, with an rpm database that holds only
that key, must show the .rpm's signature (not only its digests) and refuse
the .rpm with one byte flipped, and rpmlint must find it signed. Both clones
must give the same signature and the same signed .rpm, byte for byte; the
tarball must be the one made without a key, the unsigned .rpm must have the
signed one's header and payload digests, and without a key nothing is
signed; a key that is not there must stop the build with its name.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from check import report, run
from presets import ROOT


def dist(tree, env):
    """The source release of TREE: (tarball, signature or None), and the
    build's output; None for the pair if the build failed."""
    run("cmake", "-S", ".", "-B", "build/dist", "-DBUILD_TESTING=OFF", cwd=tree, env=env)
    p = subprocess.run(["cmake", "--build", "build/dist", "--target", "dist"], cwd=tree,
                       env=env, capture_output=True, text=True)
    if p.returncode:
        return None, p.stdout + p.stderr
    tarball = glob.glob(os.path.join(tree, "build/dist/greet-*.tar.gz"))[0]
    asc = tarball + ".asc"
    return (tarball, asc if os.path.exists(asc) else None), p.stdout


def rpm_package(tree, env, out):
    """The release preset's .rpm, packaged into OUT."""
    run("cmake", "--preset", "release", "-DBUILD_TESTING=OFF", cwd=tree, env=env)
    run("cmake", "--build", "--preset", "release", cwd=tree, env=env)
    run("cpack", "-G", "RPM", "--config", "build/release/CPackConfig.cmake", "-B", out,
        "-D", "CPACK_PACKAGE_CONTACT=Example Packager <packager@example.org>", cwd=tree, env=env)
    return glob.glob(os.path.join(tree, out, "*.rpm"))[0]


def rpm_problems(rpm, db, home, key):
    """What rpm -K and rpmlint find wrong with a signed .rpm."""
    problems = []
    p = subprocess.run(["rpm", "--dbpath", db, "-Kv", rpm], capture_output=True, text=True)
    if p.returncode or not re.search(rf"Signature, key ID {key[-8:].lower()}: OK", p.stdout):
        problems.append(f"rpm -K does not show a good signature:\n{p.stdout}{p.stderr}")
    if shutil.which("rpmlint"):
        # rpmlint reads rpm's database from the macros in HOME.
        p = subprocess.run(["rpmlint", rpm], capture_output=True, text=True,
                           env={**os.environ, "HOME": home})
        problems += [f"rpmlint: {line}" for line in p.stdout.splitlines()
                     if re.search(r"\bE: (no-signature|unknown-key)", line)]
    return problems


def verifies(keyring, asc, tarball):
    """Which verifiers accept the signature."""
    ok = []
    if not subprocess.run(["gpgv", "--keyring", keyring, asc, tarball],
                          capture_output=True).returncode:
        ok.append("gpgv")
    if not subprocess.run(["sqv", "--keyring", keyring, asc, tarball],
                          capture_output=True).returncode:
        ok.append("sqv")
    return ok


def main():
    for tool in ("gpg", "gpgv", "sqv"):
        if not shutil.which(tool):
            sys.exit(f"signing_test.py: needs {tool} (Debian: gnupg, gpgv, sqv)")
    commit = run("git", "log", "-1", "--format=%ct", cwd=ROOT).strip()
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        home = os.path.join(tmp, "gnupg")
        os.makedirs(home, mode=0o700)
        env = {**os.environ, "GNUPGHOME": home}
        run("gpg", "--batch", "--passphrase", "", f"--faked-system-time={int(commit) - 86400}!",
            "--quick-gen-key", "greet release test <release-test@example.org>",
            "ed25519", "sign", "never", env=env)
        key = next(line.split(":")[9] for line in run(
            "gpg", "--batch", "--with-colons", "--list-secret-keys", env=env).splitlines()
            if line.startswith("fpr:"))
        keyring = os.path.join(tmp, "greet.gpg")
        with open(keyring, "wb") as f:
            f.write(run("gpg", "--batch", "--export", key, env=env, binary=True))
        # An rpm database of that key alone, and a HOME whose macros name it.
        db, home = os.path.join(tmp, "rpmdb"), os.path.join(tmp, "home")
        os.makedirs(db)
        os.makedirs(home)
        with open(os.path.join(home, ".rpmmacros"), "w") as f:
            f.write(f"%_dbpath {db}\n")
        public = os.path.join(tmp, "greet.asc")
        with open(public, "w") as f:
            f.write(run("gpg", "--batch", "--armor", "--export", key, env=env))
        run("rpm", "--dbpath", db, "--import", public)
        rpms = []

        made = []
        for name in ("one", "another-clone"):
            tree = os.path.join(tmp, name)
            run("git", "clone", "-q", ROOT, tree)
            (tarball, asc), out = dist(tree, {**env, "GREET_SIGNING_KEY": key})
            if asc is None:
                problems.append(f"{name}: no signature made:\n{out}")
                continue
            made.append((tree, tarball, asc))
            accepted = verifies(keyring, asc, tarball)
            if accepted != ["gpgv", "sqv"]:
                problems.append(f"{name}: only {accepted or 'none'} of gpgv and sqv accept it")
            rpms.append(rpm_package(tree, {**env, "GREET_SIGNING_KEY": key}, "build/signed"))
            problems += [f"{name}: {p}" for p in rpm_problems(rpms[-1], db, home, key)]
        if len(rpms) == 2:
            with open(rpms[0], "rb") as a, open(rpms[1], "rb") as b:
                signed_rpm = a.read()
                if signed_rpm != b.read():
                    problems.append("two clones signed with one key give different .rpm files")
            flipped = os.path.join(tmp, "flipped.rpm")
            with open(flipped, "wb") as f:
                at = len(signed_rpm) - 100
                f.write(signed_rpm[:at] + bytes([signed_rpm[at] ^ 1]) + signed_rpm[at + 1:])
            if not subprocess.run(["rpm", "--dbpath", db, "-K", flipped],
                                  capture_output=True).returncode:
                problems.append("rpm -K accepts an .rpm with a flipped byte")
            unsigned = rpm_package(made[0][0], env, "build/unsigned")
            p = subprocess.run(["rpm", "--dbpath", db, "-Kv", unsigned], capture_output=True,
                               text=True)
            if "Signature" in p.stdout:
                problems.append(f"without GREET_SIGNING_KEY, the .rpm is signed:\n{p.stdout}")
            digests = [run("rpm", "-qp", "--queryformat", "%{SHA256HEADER} %{PAYLOADDIGEST}", r)
                       for r in (rpms[0], unsigned)]
            if digests[0] != digests[1]:
                problems.append(f"the .rpm's digests differ signed and unsigned: {digests}")
        if len(made) == 2:
            with open(made[0][2], "rb") as a, open(made[1][2], "rb") as b:
                if a.read() != b.read():
                    problems.append("two clones signed with one key give different signatures")

            tree, tarball, asc = made[0]
            with open(tarball, "rb") as f:
                signed = f.read()
            flipped = os.path.join(tmp, "flipped.tar.gz")
            with open(flipped, "wb") as f:
                f.write(signed[:100] + bytes([signed[100] ^ 1]) + signed[101:])
            if verifies(keyring, asc, flipped):
                problems.append(f"a flipped byte is accepted by {verifies(keyring, asc, flipped)}")

            (plain, none), _ = dist(tree, env)
            with open(plain, "rb") as f:
                if f.read() != signed:
                    problems.append("the tarball differs when it is signed")
            if none is not None:
                problems.append("without GREET_SIGNING_KEY, a signature is still there")

            result, out = dist(tree, {**env, "GREET_SIGNING_KEY": "0" * 40})
            if result is not None or "0" * 40 not in out:
                problems.append(f"an unknown key does not stop the build with its name:\n{out}")
    report("signing", problems)


if __name__ == "__main__":
    main()
