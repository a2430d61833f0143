#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Signs this commit's source release with a throwaway OpenPGP key and
checks the signature as its receivers do.

    tests/signing_test.py

Makes an Ed25519 key dated before the commit, in a GNUPGHOME of its own,
and builds the dist target from two clones with GREET_SIGNING_KEY set:
gpgv and Sequoia's sqv must accept greet-X.Y.Z.tar.gz.asc with the key's
keyring, and refuse it once one byte of the tarball is flipped; both clones
must give the same signature, byte for byte; the tarball must be the one
made without a key, and without a key there is no .asc; and a key that is
not there must stop the build with a message naming it.
"""

import glob
import os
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
