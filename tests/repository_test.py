#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Checks the apt and rpm repositories of the release that
tests/reproducible.py made and left in DIR, with apt and dnf doing the
checking, in clean Debian 12 roots.

    tests/reproducible.py --keep DIR && tests/repository_test.py DIR [--root FILE]

or side by side: it waits for the release, and makes its roots meanwhile.
The roots are one tarball that mmdebstrap makes from this machine's own
Debian sources (FILE, by default bookworm.tar beside DIR, which the
release empties, made if missing and kept), unpacked afresh for each
case, with apt run in them by chroot; the release folder is served on
127.0.0.1, at the address the release step was given.

The repositories published again from the release's own packages must be
the same bytes; the release step, given as the previous release this one,
or a copy with a package changed, added, or changed and listed anew in
SHA256SUMS, must stop before it builds, saying why, and leave it whole.

Then four releases, as RELEASING.md's change of signing subkey makes
them: this one, signed by the subkey A the key was made with; a second,
this tree with its version bumped, built here and published into the same
repositories, signed by A, whose keyring packages hold a new subkey B; a
third signed by B, with A beside it on the metadata and on the .rpm
packages; a fourth once A is retired, signed by B alone. Each is served as
its publisher serves it, signed again by RELEASING.md's refresh. The
README's commands, with the fingerprint from this tree's
SIGNING-KEY-FINGERPRINT, install greet and its keyring package with apt,
and greet says what it says; apt-get update and upgrade then bring each
release with no warning, also to a machine that skips the second, and the
last again with the clock a day past A's expiry. One that skips the
overlap keeps to what it had with NO_PUBKEY, as the README says, fails
with --error-on=any, and the README's commands again bring the last. apt
must refuse a Release past its Valid-Until and take it once signed again,
and refuse a .deb of the pool or an InRelease with one byte flipped, a
Release signed by A, stolen, dated back, and the repository with no
keyring or another key's. The README's dnf commands install greet and
greet-release, dnf asking to trust the first [S] subkey, and the package
that dnf downloads passes rpm -K; dnf upgrade --refresh then brings each
release as apt does, but that an rpm before 6.0 must stop at the first
package B signed, "GPG check FAILED", and one that skipped the overlap at
the metadata; each goes on once dnf's key is replaced as the README says.
dnf upgrade must fail on a repomd.xml with one byte flipped, or signed by
the stolen A, and dnf on the metadata with no key. The README's commands
that fetch a key stop, saying which key they found, on another key. The
first release passes the README's check of an earlier release with the
last one's files, a day past A's expiry, though its own signature no longer
checks; and a SHA256SUMS or a source release signed by the stolen A is
refused by the README's check and by uscan as PACKAGING.md sets it up.
Needs root, mmdebstrap, createrepo_c,
apt-ftparchive (apt-utils), rpmbuild (rpm), faketime, sqv and uscan
(devscripts).
"""

import argparse
import datetime
import functools
import glob
import hashlib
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
import time

from shared import (ANCHOR, CONTACT, REFRESHED, RELEASE_URL, ROOT, SOURCE_URL, UNLOCKED,
                    add_subkey, blocks, fingerprints, preset_passphrases, report, run,
                    signing_env, wait_for)

SCRIPT = os.path.join(ROOT, "cmake", "scripts", "repositories.cmake")
# What the roots hold besides apt: what the README's commands run, and dnf.
TOOLS = "curl,sudo,gpg,dnf,dnf-plugins-core,rpm,faketime"


def debian_sources():
    """This machine's apt sources for Debian 12 (deb822 stanzas and
    one-line entries that name bookworm), as one deb822 text."""
    stanzas = []
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        with open(path) as f:
            stanzas += [s for s in re.split(r"\n\s*\n", f.read())
                        if re.search(r"^Suites:.*\bbookworm", s, re.M)]
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    m = re.match(r"deb\s+(?:\[(.*?)\]\s+)?(\S+)\s+(bookworm\S*)\s+(.*)", line)
                    if m:
                        signed = re.search(r"signed-by=(\S+)", m[1] or "")
                        stanzas.append(f"Types: deb\nURIs: {m[2]}\nSuites: {m[3]}\n"
                                       f"Components: {m[4].strip()}"
                                       + (f"\nSigned-By: {signed[1]}" if signed else ""))
    if not stanzas:
        raise SystemExit("repository_test.py: this machine's apt sources name no bookworm")
    return "\n\n".join(s.strip() for s in stanzas) + "\n"


def root_tarball(path, tmp):
    if not os.path.exists(path):
        sources = os.path.join(tmp, "debian.sources")
        with open(sources, "w") as f:
            f.write(debian_sources())
        run("mmdebstrap", "--quiet", "--variant=apt", "--format=tar", f"--include={TOOLS}", "bookworm",
            path + ".part", sources)
        os.rename(path + ".part", path)
    return path


class Roots:
    """Clean roots, each unpacked afresh from one tarball."""

    def __init__(self, tarball, tmp):
        self.tarball, self.tmp, self.made = tarball, tmp, 0

    def new(self):
        self.made += 1
        root = os.path.join(self.tmp, f"root{self.made}")
        os.makedirs(root)
        run("tar", "-C", root, "-xf", self.tarball)
        # greet's repository alone: Debian's would go stale under a clock
        # set years on, and nothing greet needs comes from it.
        for path in glob.glob(os.path.join(root, "etc", "apt", "sources.list.d", "*")):
            os.remove(path)
        return root


def chroot(root, script, answers="", at=None):
    """(status, output) of SCRIPT run by sh in ROOT, given ANSWERS on its
    input, with the clock at AT (seconds since 1970) if given."""
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8", "HOME": "/root"}
    if at:
        # libfaketime, given the offset itself: its wrapper's shared clock
        # is one that apt's methods, as the user _apt, may not open, and
        # under it they take every signature for a bad one, so they run
        # as root here. File times stay true: apt asks the server for what
        # changed since its copy's.
        env.update(LD_PRELOAD="/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                   FAKETIME=f"{at - int(time.time()):+d}", NO_FAKE_STAT="1",
                   APT_CONFIG="/tmp/faked-clock.conf")
        with open(os.path.join(root, "tmp", "faked-clock.conf"), "w") as f:
            f.write('APT::Sandbox::User "root";\n')
    p = subprocess.run(["chroot", root, "sh", "-ec", script], input=answers, text=True,
                       capture_output=True, env=env)
    return p.returncode, p.stdout + p.stderr


class Site:
    """The folder a release is served from, on 127.0.0.1 at RELEASE_URL's
    port, which show() points at one folder or another."""

    def __init__(self, tmp):
        self.link = os.path.join(tmp, "site")
        port = int(RELEASE_URL.rsplit(":", 1)[1])
        handler = functools.partial(Quiet, directory=self.link)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()

    def show(self, folder):
        if os.path.lexists(self.link):
            os.remove(self.link)
        os.symlink(folder, self.link)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def flipped(folder, name, tmp, offset=None):
    """A copy of the release FOLDER with one byte of its file NAME flipped:
    at OFFSET, or in the middle."""
    copy = os.path.join(tmp, "flipped-" + os.path.basename(name))
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(folder, copy, symlinks=True)
    path = os.path.join(copy, name)
    with open(path, "r+b") as f:
        at = os.path.getsize(path) // 2 if offset is None else offset
        f.seek(at)
        byte = f.read(1)
        f.seek(at)
        f.write(bytes([byte[0] ^ 1]))
    return copy


def publish(release, epoch, env, previous=None):
    cmd = ["cmake", f"-DRELEASE={release}", f"-DGREET_RELEASE_URL={RELEASE_URL}",
           f"-DEPOCH={epoch}"]
    if previous:
        cmd.append(f"-DPREVIOUS={previous}")
    run(*cmd, "-P", SCRIPT, env=env)


def tree_bytes(top):
    """Each file under TOP, by its path there: its bytes."""
    found = {}
    for d, _, fs in os.walk(top):
        for f in fs:
            with open(os.path.join(d, f), "rb") as g:
                found[os.path.relpath(os.path.join(d, f), top)] = g.read()
    return found


def same_trees(a, b):
    """The files that differ, or are in one tree only."""
    fa, fb = tree_bytes(a), tree_bytes(b)
    problems = [f"{n}: in one of them only" for n in sorted(fa.keys() ^ fb.keys())]
    problems += [f"{n}: differs" for n in sorted(fa.keys() & fb.keys()) if fa[n] != fb[n]]
    return problems


def reproducible_problems(release, epoch, env, tmp):
    """The release's repositories, published twice again from its own
    packages, against what the release step made."""
    problems = []
    for n in (1, 2):
        again = os.path.join(tmp, f"again{n}")
        os.makedirs(again)
        for path in glob.glob(os.path.join(release, "*.deb")) + glob.glob(
                os.path.join(release, "*.rpm")):
            shutil.copy(path, again)
        publish(again, epoch, env)
        for kind in ("apt", "rpm"):
            problems += [f"published again ({n}), {kind}/{p}" for p in same_trees(
                os.path.join(release, kind), os.path.join(again, kind))]
    return problems


def previous_problems(tree, release, env, tmp):
    """The release step, given as the previous release this very one, or a
    copy of it that is not as it was published: it must stop before it
    builds, saying why, and leave that folder as it was."""
    deb = os.path.relpath(glob.glob(os.path.join(release, "apt", "pool", "*", "*", "*",
                                                 "*_amd64.deb"))[0], release)
    unlisted = shutil.copytree(release, os.path.join(tmp, "unlisted"), symlinks=True)
    with open(os.path.join(unlisted, "rpm", "greet-0.9-1.x86_64.rpm"), "wb") as f:
        f.write(b"not greet")
    changed = flipped(release, deb, tmp)
    # The same .deb with its new hash in SHA256SUMS: only the signature is left.
    resummed = shutil.copytree(changed, os.path.join(tmp, "resummed"), symlinks=True)
    sums = os.path.join(resummed, "SHA256SUMS")
    with open(sums) as f:
        text = f.read()
    with open(sums, "w") as f:
        f.write(re.sub(r"^\S+(?=  " + re.escape(deb) + "$)",
                       hashlib.sha256(open(os.path.join(resummed, deb), "rb").read()).hexdigest(),
                       text, flags=re.M))
    cases = [(release, "already publishes greet"),
             (changed, "is not the file that its SHA256SUMS lists"),
             (unlisted, "is not listed in its SHA256SUMS"),
             (resummed, "is no good signature")]
    problems = []
    for previous, said in cases:
        before = tree_bytes(previous)
        p = subprocess.run(["cmake", f"-DGREET_RELEASE_URL={RELEASE_URL}",
                            f"-DGREET_SOURCE_URL={SOURCE_URL}", f"-DPREVIOUS={previous}", "-P",
                            os.path.join("cmake", "scripts", "release.cmake")],
                           cwd=tree, env=env, capture_output=True, text=True)
        if not p.returncode or said not in re.sub(r"\s+", " ", p.stderr):
            problems.append(f"the release step, given PREVIOUS={previous}, does not stop with "
                            f"{said!r}:\n{p.stdout[-2000:]}{p.stderr[-2000:]}")
        if "-- release: " in p.stdout:
            problems.append(f"the release step builds before it checks PREVIOUS={previous}")
        if tree_bytes(previous) != before:
            problems.append(f"the release step, refusing it, changed PREVIOUS={previous}")
    return problems


def next_release(tree, previous, env, tmp):
    """TREE with its version's last number bumped and committed later,
    built, published into the repositories of the release folder PREVIOUS
    and signed, as the next release's step would, by env's
    GREET_SIGNING_KEY (and GREET_RETIRING_KEY): (its folder, its version,
    its tree)."""
    with open(os.path.join(tree, "CMakeLists.txt")) as f:
        version = re.search(r"VERSION (\d+\.\d+\.)(\d+)", f.read())
    new = f"{version[1]}{int(version[2]) + 1}"
    bumped = os.path.join(tmp, f"greet-{new}")
    run("git", "clone", "-q", tree, bumped)
    with open(os.path.join(bumped, "CMakeLists.txt")) as f:
        text = f.read()
    with open(os.path.join(bumped, "CMakeLists.txt"), "w") as f:
        f.write(text.replace(version[0], f"VERSION {new}", 1))
    with open(os.path.join(bumped, "CHANGELOG.md")) as f:
        changelog = f.read()
    entry = re.search(r"^## \S+ \((\d+-\d+-\d+)\)$", changelog, re.M)
    with open(os.path.join(bumped, "CHANGELOG.md"), "w") as f:
        f.write(changelog[:entry.start()] + f"## {new} ({entry[1]})\n\n- A test release.\n\n"
                + changelog[entry.start():])
    # Later than the last, and not in the future, which apt would refuse.
    epoch = max(int(run("git", "log", "-1", "--format=%ct", cwd=bumped)) + 1,
                int(time.time()) - 60)
    dated = {**os.environ, "GIT_AUTHOR_DATE": f"@{epoch}", "GIT_COMMITTER_DATE": f"@{epoch}"}
    run("git", "-c", "user.name=greet test", "-c", "user.email=test@example.org", "commit",
        "-qam", f"greet {new}", cwd=bumped, env=dated)
    run("cmake", "--preset", "release", "-DBUILD_TESTING=OFF", cwd=bumped, env=env)
    run("cmake", "--build", "--preset", "release", cwd=bumped, env=env)
    run("cpack", "--config", "build/release/CPackConfig.cmake", "-B", "build/release/packages",
        "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}", cwd=bumped, env=env)
    folder = os.path.join(tmp, f"release-{new}")
    os.makedirs(folder)
    for path in glob.glob(os.path.join(bumped, "build", "release", "packages", "*.[dr][ep][bm]")):
        shutil.copy(path, folder)
    key = env["GREET_SIGNING_KEY"]
    publish(folder, epoch, env, previous=previous)
    # The key as the release step publishes it: the keyring apt is given,
    # armored.
    home = tempfile.mkdtemp(dir=tmp)
    run("gpg", "--homedir", home, "--batch", "--quiet", "--import",
        os.path.join(folder, "apt", "greet-archive-keyring.gpg"))
    with open(os.path.join(folder, "greet-signing-key.asc"), "w") as f:
        f.write(run("gpg", "--homedir", home, "--batch", "--armor", "--export"))
    # The list the next release checks this one by, as the release step signs it.
    names = sorted(n for n in tree_bytes(folder) if n not in REFRESHED)
    with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
        for name in names:
            with open(os.path.join(folder, name), "rb") as g:
                f.write(f"{hashlib.sha256(g.read()).hexdigest()}  {name}\n")
    run("gpg", "--batch", "--yes", "--local-user", key, "--armor", "--detach-sign",
        "SHA256SUMS", cwd=folder, env=env)
    return folder, new, bumped


class History:
    """Four releases as RELEASING.md's change of signing subkey makes them:
    the first, RELEASE, signed by the subkey A that the key was made with;
    the second signed by A, whose keyring packages already hold a new
    signing subkey B; the third signed by B, with A beside it on the
    repositories' metadata and signing the .rpm packages (the overlap); the
    fourth once A is retired, revoked and so left out of the key, signed by
    B alone. B stands for a subkey made a year after A, by the same recipe:
    it outlives A by a year. Each release is (folder, version, the signing
    environment its publisher refreshes it with). SITE serves them. The
    signing environment from before the retirement is also what a thief of
    A would have: stolen."""

    def __init__(self, tree, release, keys, site, tmp):
        self.tree, self.site, self.tmp = tree, site, tmp
        home = os.path.join(tmp, "gnupg")
        shutil.copytree(keys["gnupghome"], home, ignore=shutil.ignore_patterns("S.*"))
        before = {**signing_env(keys)[0], "GNUPGHOME": home}
        preset_passphrases(before)
        self.a = keys["key"]
        self.b = add_subkey(before, "sign", "3y") + "!"
        signed_a = {**before, "GREET_SIGNING_KEY": self.a}
        overlap = {**before, "GREET_SIGNING_KEY": self.b, "GREET_RETIRING_KEY": self.a}
        second = next_release(tree, release, signed_a, tmp)
        third = next_release(second[2], second[0], overlap, tmp)
        self.stolen = {**before, "GNUPGHOME": os.path.join(tmp, "stolen")}
        shutil.copytree(home, self.stolen["GNUPGHOME"], ignore=shutil.ignore_patterns("S.*"))
        preset_passphrases(self.stolen)
        retired = {**before, "GNUPGHOME": os.path.join(tmp, "retired")}
        shutil.copytree(home, retired["GNUPGHOME"], ignore=shutil.ignore_patterns("S.*"))
        preset_passphrases(retired)
        revoke(retired, self.a)
        after = {**retired, "GREET_SIGNING_KEY": self.b}
        fourth = next_release(third[2], third[0], after, tmp)
        with open(os.path.join(tree, "CMakeLists.txt")) as f:
            first = re.search(r"VERSION (\d+\.\d+\.\d+)", f.read())[1]
        self.releases = [(release, first, signed_a), second[:2] + (signed_a,),
                         third[:2] + (overlap,), fourth[:2] + (after,)]
        listing = run("gpg", "--batch", "--with-colons", "--list-keys", env=before)
        made, expires = re.search(r"^sub:[^:]*:[^:]*:[^:]*:[^:]*:(\d+):(\d+):[^\n]*\nfpr:+"
                                  + self.a.rstrip("!") + ":", listing, re.M).groups()
        # What a thief of A signs is dated a second after A was made, when
        # it was greet's; a day after A would have expired, only B signs.
        self.a_made, self.later = int(made) + 1, int(expires) + 86400

    def refreshed(self, folder, env, at=None):
        """A copy of the release FOLDER whose metadata the publisher has
        signed again as RELEASING.md says, in the signing environment ENV,
        with the clock at AT."""
        copy = os.path.join(self.tmp, f"served-{os.path.basename(folder)}-{at or 'now'}")
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(folder, copy, symlinks=True)
        command = blocks("docs/RELEASING.md", "Refreshing the repositories")[0]
        command = command.replace("<subkey fingerprint>!", env["GREET_SIGNING_KEY"]).replace(
            "<the published release folder>", copy)
        clock = ["faketime", f"@{at}"] if at else []
        run(*clock, "bash", "-ec", command, cwd=self.tree,
            env={k: v for k, v in env.items() if k != "GREET_SIGNING_KEY"})
        return copy

    def forged(self, folder, name, change):
        """A copy of the release FOLDER with its file NAME changed by CHANGE
        (bytes to bytes) and signed by the thief of A, as NAME.asc beside it
        or, for apt's Release, as InRelease, dated back to when A was greet's."""
        copy = os.path.join(self.tmp, "forged-" + os.path.basename(name))
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(folder, copy, symlinks=True)
        path = os.path.join(copy, name)
        with open(path, "rb") as f:
            data = change(f.read())
        with open(path, "wb") as f:
            f.write(data)
        how = (["--clearsign", "--output", os.path.join(os.path.dirname(path), "InRelease")]
               if name.endswith("/Release") else ["--armor", "--detach-sign", "--output",
                                                   path + ".asc"])
        run("gpg", "--batch", "--yes", "--local-user", self.a,
            f"--faked-system-time={self.a_made}!", *how, path, env=self.stolen)
        return copy


def revoke(env, subkey):
    """SUBKEY revoked, for no reason given, by the primary key of ENV's
    GNUPGHOME, as RELEASING.md retires a subkey."""
    fingerprint = subkey.rstrip("!")
    listing = run("gpg", "--batch", "--with-colons", "--list-keys", env=env)
    subkeys = re.findall(r"^sub:[^\n]*\nfpr:+([0-9A-F]+):", listing, re.M)
    answers = f"key {subkeys.index(fingerprint) + 1}\nrevkey\ny\n0\n\ny\nsave\n"
    run(*UNLOCKED, "--command-fd", "0", "--edit-key", fingerprints(env)[0], input=answers,
        env=env)


def readme_block(kind):
    """The README's commands that add greet's repository, for apt or dnf,
    as a user types them who has greet's SIGNING-KEY-FINGERPRINT in /tmp."""
    found = [b for b in blocks("README.md", "Installing from greet's repositories")
             if kind in b]
    return found[0].replace("<release-url>", RELEASE_URL).replace(
        ANCHOR, "/tmp/SIGNING-KEY-FINGERPRINT")


def anchored(root, tree):
    """ROOT, with the SIGNING-KEY-FINGERPRINT of TREE in its /tmp, as a user
    has it from greet's own repository."""
    shutil.copy(os.path.join(tree, "SIGNING-KEY-FINGERPRINT"), os.path.join(root, "tmp"))
    return root


def warnings(out):
    """apt's and dnf's warnings and errors in OUT, but that a chroot has no
    terminal for dpkg's log."""
    return [line for line in out.splitlines()
            if re.match(r"(W|E|Warning|Error|warning|error)\b:?", line)
            and "Is /dev/pts mounted?" not in line]


def greet_problems(root, what):
    """What is wrong with greet as installed in ROOT, run as the README shows it."""
    status, out = chroot(root, "echo puffin | greet || echo \"status $?\"")
    m = re.fullmatch(r"Hello worldpuffin\n(0x[0-9a-f]+)\nstatus (\d+)\n", out)
    if not m or int(m[2]) != len(m[1]) + 1:
        return [f"{what}: greet says {out!r}"]
    return []


def refused(root, script, said, what, log, answers="", at=None):
    """A problem unless SCRIPT fails in ROOT, saying SAID."""
    status, out = chroot(root, script, answers, at)
    log(what, out)
    if not status or not re.search(said, out):
        return [f"{what}: not refused as expected ({said!r}), status {status}:\n{out[-2000:]}"]
    return []


def upgraded(root, history, script, package_query, what, log, steps=(1, 2, 3), answers=""):
    """Through each release of HISTORY at STEPS, as its publisher serves
    it, SCRIPT in ROOT must bring its version of greet, with no warning or
    question; then, with the clock a day past the first subkey's expiry,
    the same SCRIPT must pass on the last release, signed again then by the
    second."""
    problems = []
    timeline = [history.releases[i] + (None,) for i in steps]
    if steps[-1] == len(history.releases) - 1:
        timeline.append(history.releases[-1] + (history.later,))
    for folder, version, env, at in timeline:
        step = f"{what}, to {version}" + (" past the first subkey's expiry" if at else "")
        history.site.show(history.refreshed(folder, env, at))
        status, out = chroot(root, script, answers, at=at)
        log(step, out)
        got = chroot(root, package_query)[1]
        if status or got != version or warnings(out) or "Importing GPG key" in out:
            problems.append(f"{step}: status {status}, greet {got}, "
                            f"warnings {warnings(out)}:\n{out[-3000:]}")
        problems += greet_problems(root, step)
    return problems


def installed_at_first(roots, history, readme, log, what, prepare=lambda root: root,
                       answers=""):
    """A root set up by the README's commands README while the first
    release is served: (root, problems, what they said)."""
    first, version, env = history.releases[0]
    history.site.show(history.refreshed(first, env))
    root = anchored(prepare(roots.new()), history.tree)
    status, out = chroot(root, readme, answers)
    log(what, out)
    if status or warnings(out):
        return root, [f"{what}: the README's commands fail, status {status}:\n{out[-3000:]}"], out
    return root, greet_problems(root, what), out


def subkeys(keyring):
    """The subkeys' fingerprints in the certificate file KEYRING."""
    return re.findall(r"^sub:[^\n]*\nfpr:+([0-9A-F]+):", run(
        "gpg", "--show-keys", "--with-colons", keyring), re.M)


def apt_problems(roots, history, log):
    site = history.site
    apt = readme_block("apt-get")
    upgrade = "apt-get update && apt-get upgrade -y"
    query = "dpkg-query -W -f='${Version}' greet"
    root, problems, _ = installed_at_first(roots, history, apt, log, "apt install")
    if problems:
        return problems
    problems += upgraded(root, history, upgrade, query, "apt-get upgrade", log)
    held = subkeys(os.path.join(root, "usr", "share", "keyrings", "greet-archive-keyring.gpg"))
    if history.b.rstrip("!") not in held or history.a.rstrip("!") in held:
        problems.append(f"the keyring package holds {held}: not the new subkey alone")

    # A machine that skips the release that brought the new subkey.
    root, p, _ = installed_at_first(roots, history, apt, log, "apt install, to skip one")
    problems += p or upgraded(root, history, upgrade, query, "apt-get upgrade, skipping one",
                              log, steps=(2, 3))

    # One not upgraded since before the change: apt says why and goes on
    # with what it had, as the README says; its recovery is the README's.
    root, p, _ = installed_at_first(roots, history, apt, log, "apt install, to skip all")
    problems += p
    last, version, env = history.releases[-1]
    site.show(history.refreshed(last, env))
    status, out = chroot(root, upgrade)
    log("apt-get upgrade, past the change", out)
    if status or "NO_PUBKEY" not in out or chroot(root, query)[1] == version:
        problems.append(f"apt past the change does not keep to what it had, with status 0 and "
                        f"NO_PUBKEY, as the README says: status {status}:\n{out[-2000:]}")
    problems += refused(root, "apt-get update --error-on=any", r"NO_PUBKEY",
                        "apt-get update --error-on=any, past the change", log)
    status, out = chroot(root, apt)
    log("apt, the README's commands again", out)
    if status or chroot(root, query)[1] != version:
        problems.append(f"the README's apt commands, run again, do not bring {version}: "
                        f"status {status}:\n{out[-2000:]}")
    problems += greet_problems(root, "apt, set up again")

    # A Release past its Valid-Until is refused, as a frozen mirror's would
    # be; signed again, it is taken.
    with open(os.path.join(last, "apt", "dists", "stable", "Release")) as f:
        until = re.search(r"^Valid-Until: (.*)$", f.read(), re.M)[1]
    stale = int(datetime.datetime.strptime(until, "%a, %d %b %Y %H:%M:%S UTC").replace(
        tzinfo=datetime.timezone.utc).timestamp()) + 86400
    site.show(last)
    root = set_up_by_hand(roots, last, os.path.join(last, "apt", "greet-archive-keyring.gpg"))
    problems += refused(root, "apt-get update", r"is expired \(invalid since",
                        "apt, a Release past its Valid-Until", log, at=stale)
    site.show(history.refreshed(last, env, stale))
    status, out = chroot(root, "apt-get update", at=stale)
    log("apt, the same Release signed again", out)
    if status or warnings(out):
        problems.append(f"apt refuses the refreshed Release, status {status}:\n{out[-3000:]}")

    served = history.refreshed(last, env)
    deb = os.path.relpath(glob.glob(os.path.join(served, "apt", "pool", "*", "*", "greet",
                                                 f"*_{version}_amd64.deb"))[0], served)
    site.show(flipped(served, deb, roots.tmp))
    problems += refused(anchored(roots.new(), history.tree), apt, r"Hash Sum mismatch",
                        "apt, a flipped .deb", log)

    # A byte of a checksum that InRelease signs: its armour stays whole.
    with open(os.path.join(served, "apt", "dists", "stable", "InRelease"), "rb") as f:
        at = f.read().index(b"SHA256:\n ") + 9
    site.show(flipped(served, "apt/dists/stable/InRelease", roots.tmp, at))
    problems += refused(anchored(roots.new(), history.tree), apt, r"BADSIG",
                        "apt, a flipped InRelease", log)

    # The retired subkey, stolen, signing a Release whose checksums are
    # changed, dated back to when it was greet's.
    site.show(history.forged(served, "apt/dists/stable/Release",
                             lambda data: data.replace(b"SHA256:\n ", b"SHA256:\n 0", 1)))
    problems += refused(anchored(roots.new(), history.tree), apt, r"NO_PUBKEY",
                        "apt, a Release signed by the retired subkey", log)

    site.show(served)
    for what, keyring in (("apt, no keyring", None),
                          ("apt, another key's keyring",
                           "/usr/share/keyrings/debian-archive-keyring.gpg")):
        problems += refused(set_up_by_hand(roots, served, keyring), "apt-get update",
                            r"NO_PUBKEY", what, log)
    return problems


def set_up_by_hand(roots, release, keyring):
    """A new root with the greet.sources of the release folder RELEASE, and
    this machine's file KEYRING as greet-archive-keyring.gpg, if given:
    what apt has before its first update."""
    root = roots.new()
    shutil.copy(os.path.join(release, "apt", "greet.sources"),
                os.path.join(root, "etc", "apt", "sources.list.d"))
    if keyring:
        shutil.copy(keyring, os.path.join(root, "usr", "share", "keyrings",
                                          "greet-archive-keyring.gpg"))
    return root


def glibc_package(tmp, rpm):
    """An rpm that tells the rpm database of a Debian root what its own C
    library provides, which RPM's needs, so that dnf can install it there."""
    provides = [r for r in run("rpm", "-qp", "--requires", rpm).splitlines()
                if not r.startswith("rpmlib(")]
    top = os.path.join(tmp, "rpmbuild")
    recipe = os.path.join(tmp, "debian-libc6.recipe")
    with open(recipe, "w") as f:
        f.write("Name: debian-libc6\nVersion: 1\nRelease: 1\nSummary: Debian's libc6\n"
                "License: LGPL-2.1-or-later\nBuildArch: x86_64\n"
                f"Provides: {' '.join(provides)}\n%description\nDebian's libc6.\n%files\n")
    run("rpmbuild", "--quiet", "-bb", "--define", f"_topdir {top}", "--define",
        f"_rpmdir {top}", recipe)
    return glob.glob(os.path.join(top, "*", "*.rpm"))[0]


def dnf_root(root, stub):
    """ROOT, a clean root, as an rpm system would be for dnf: its repository
    folder, and its C library in the rpm database."""
    os.makedirs(os.path.join(root, "etc", "yum.repos.d"))
    # dnf-plugins-core's local plugin, which an rpm system lacks, would fail
    # on a repository of its own that is not there.
    with open(os.path.join(root, "etc", "dnf", "plugins", "local.conf"), "w") as f:
        f.write("[main]\nenabled=0\n")
    shutil.copy(stub, os.path.join(root, "tmp", "libc6.rpm"))
    status, out = chroot(root, "rpm -i --justdb --nodeps /tmp/libc6.rpm")
    if status:
        raise SystemExit(f"repository_test.py: the rpm database takes no libc6:\n{out}")
    return root


def signing_subkey(certificate):
    """The fingerprint under the first [S] line of gpg --show-keys
    --with-subkey-fingerprint, as the README has a reader run it."""
    listing = run("gpg", "--show-keys", "--with-subkey-fingerprint", certificate)
    return re.search(r"^sub .*\[S\].*\n\s+([0-9A-F]+)$", listing, re.M)[1]


def rpm_keeps_keys(root):
    """Whether ROOT's rpm keeps a key as it first imported it, new subkeys
    and all: before 6.0 it does."""
    return int(chroot(root, "rpm --version")[1].split()[-1].split(".")[0]) < 6


def dnf_problems(roots, history, log):
    site = history.site
    dnf = readme_block("dnf")
    first, version, env = history.releases[0]
    served = history.refreshed(first, env)
    site.show(served)
    stub = glibc_package(roots.tmp, glob.glob(os.path.join(served, "rpm", "greet-*.x86_64.rpm"))[0])
    # dnf asks before it trusts the key for the metadata: the user's yes.
    yes = "y\n" * 5
    root, problems, out = installed_at_first(roots, history, dnf, log, "dnf install",
                                             lambda root: dnf_root(root, stub), yes)
    if problems:
        return problems
    problems += shown_problems(out, "dnf install", served)
    status, out = chroot(root, "rm -rf /tmp/got && dnf download --destdir /tmp/got greet && "
                         "rpm -K /tmp/got/*.rpm")
    log("dnf download, rpm -K", out)
    if status or "digests signatures OK" not in out:
        problems.append(f"the rpm that dnf downloads fails rpm -K, status {status}:\n{out}")

    upgrade = "dnf upgrade --refresh -y"
    query = "rpm -q --qf '%{VERSION}' greet"
    last = len(history.releases) - 1
    if not rpm_keeps_keys(root):
        problems += upgraded(root, history, upgrade, query, "dnf upgrade --refresh", log)
    else:
        # Through the overlap unattended; then this rpm cannot take the new
        # subkey into the key it has, which the README says, with what to do.
        problems += upgraded(root, history, upgrade, query, "dnf upgrade --refresh", log,
                             steps=(1, 2))
        problems += recovered(root, history, upgrade, r"GPG check FAILED",
                              "dnf upgrade, before 6.0, after the change", log)
        problems += upgraded(root, history, upgrade, query, "dnf upgrade --refresh", log,
                             steps=(last,))

        # One that skips the release that brought the new subkey.
        skipping, p, _ = installed_at_first(roots, history, dnf, log, "dnf install, to skip one",
                                         lambda root: dnf_root(root, stub), yes)
        problems += p or upgraded(skipping, history, upgrade, query,
                                  "dnf upgrade --refresh, skipping one", log, steps=(2,))
    # One not upgraded since before the change.
    stranded, p, _ = installed_at_first(roots, history, dnf, log, "dnf install, to skip all",
                                     lambda root: dnf_root(root, stub), yes)
    problems += p or recovered(stranded, history, upgrade,
                               r"repomd.xml GPG signature verification error",
                               "dnf upgrade, past the change", log)

    # A repomd.xml not as signed, in an upgrade: greet.repo, as greet-release
    # installs it, does not let dnf skip the repository and succeed.
    folder, version, env = history.releases[-1]
    served = history.refreshed(folder, env)
    with open(os.path.join(served, "rpm", "repodata", "repomd.xml"), "rb") as f:
        at = f.read().index(b"<revision>") + 10
    site.show(flipped(served, "rpm/repodata/repomd.xml", roots.tmp, at))
    problems += refused(root, upgrade, r"repomd.xml GPG signature verification error",
                        "dnf upgrade, a flipped repomd.xml", log)
    # The same, signed by the retired subkey, stolen, dated back to when it
    # was greet's.
    site.show(history.forged(served, "rpm/repodata/repomd.xml",
                             lambda data: data.replace(b"<revision>", b"<revision>1", 1)))
    problems += refused(root, upgrade, r"repomd.xml GPG signature verification error",
                        "dnf upgrade, a repomd.xml signed by the retired subkey", log)
    site.show(served)
    repo = "curl -fsSLo /etc/yum.repos.d/greet.repo " + RELEASE_URL + "/rpm/greet.repo"
    problems += refused(dnf_root(roots.new(), stub), f"{repo}\nsed -i /^gpgkey=/d /etc/yum.repos.d/greet.repo\n"
                        "dnf --refresh makecache", r"repomd.xml GPG signature verification error",
                        "dnf, no key", log, yes)
    return problems


def wrong_key_problems(roots, history, log):
    """The README's commands that fetch a key, as typed, from a folder
    whose key files are another's: each stops, saying which key it found
    and which is greet's, and changes nothing of apt's or dnf's."""
    folder, version, env = history.releases[-1]
    served = history.refreshed(folder, env)
    other = os.path.join(roots.tmp, "other-key")
    shutil.rmtree(other, ignore_errors=True)
    shutil.copytree(served, other, symlinks=True)
    home = tempfile.mkdtemp(dir=roots.tmp)
    run("gpg", "--homedir", home, "--batch", "--passphrase", "", "--quick-gen-key",
        "not greet <other@example.org>", "ed25519", "sign", "1y")
    for name, armor in (("apt/greet-archive-keyring.gpg", []), ("greet-signing-key.asc",
                                                                 ["--armor"])):
        with open(os.path.join(other, name), "wb") as f:
            f.write(run("gpg", "--homedir", home, "--batch", *armor, "--export", binary=True))
    found = run("gpg", "--homedir", home, "--batch", "--with-colons", "--list-keys").split(
        "\nfpr:")[1].split(":")[8]
    with open(os.path.join(history.tree, "SIGNING-KEY-FINGERPRINT")) as f:
        said = re.escape(f"not greet's key: {found} is not {f.read().strip()}")
    history.site.show(other)
    problems = []
    for what, script in (("apt", readme_block("apt-get")), ("dnf", readme_block("dnf")),
                         ("dnf's key replaced", remedy_block())):
        root = anchored(roots.new(), history.tree)
        before = keys_held(root)
        problems += refused(root, script, said, f"the README's {what} commands, another key",
                            log)
        if keys_held(root) != before:
            problems.append(f"the README's {what} commands, given another key, change the "
                            f"keys or sources that apt, rpm or dnf hold")
    return problems


def keys_held(root):
    """What of ROOT's apt, rpm and dnf the README's commands may change: the
    files of their key and source folders, and rpm's keys."""
    held = {folder: tree_bytes(os.path.join(root, folder)) for folder in (
        "usr/share/keyrings", "etc/apt/sources.list.d", "etc/pki", "etc/yum.repos.d",
        "var/cache/dnf")}
    held["rpm"] = chroot(root, "rpm -qa 'gpg-pubkey*'")[1]
    return held


def remedy_block():
    """The README's replacement of dnf's copies of the key, as a user types
    it who has greet's SIGNING-KEY-FINGERPRINT in /tmp."""
    return [b for b in blocks("README.md", "When the developers change the signing subkey")
            if "rpm -e" in b][0].replace("<release-url>", RELEASE_URL).replace(
                ANCHOR, "/tmp/SIGNING-KEY-FINGERPRINT")


def shown_problems(out, what, served):
    """Unless the fingerprint that dnf asked to trust in WHAT, which said
    OUT, is the first [S] subkey of SERVED's key, as the README says."""
    shown = re.findall(r"Fingerprint: ([0-9A-F ]+)\n", out)
    signing = signing_subkey(os.path.join(served, "greet-signing-key.asc"))
    if not shown or shown[-1].replace(" ", "") != signing:
        return [f"{what}: dnf asks to trust {shown[-1:]}, not the first [S] subkey {signing}"]
    return []


def recovered(root, history, upgrade, said, what, log):
    """With the last release served, UPGRADE in ROOT must fail, saying
    SAID; the README's replacement of dnf's key, as typed, must then bring
    that release, dnf asking to trust the first [S] subkey of its key."""
    folder, version, env = history.releases[-1]
    served = history.refreshed(folder, env)
    history.site.show(served)
    problems = refused(root, upgrade, said, what, log)
    status, out = chroot(root, remedy_block(), "y\n" * 5)
    log(f"{what}, the README's replacement of dnf's key", out)
    got = chroot(root, "rpm -q --qf '%{VERSION}' greet")[1]
    if status or got != version:
        problems.append(f"{what}: the README's replacement of dnf's key, status {status}, "
                        f"brings greet {got}, not {version}:\n{out[-3000:]}")
    problems += shown_problems(out, f"{what}, replaced", served)
    return problems


def reader_run(block, cwd, home, tree, at=None):
    """(status, output) of the README's BLOCK as a reader types it in CWD,
    with greet's SIGNING-KEY-FINGERPRINT from TREE, and the clock at AT if
    given."""
    clock = ["faketime", f"@{at}"] if at else []
    p = subprocess.run([*clock, "bash", "-ec", block.replace(ANCHOR, os.path.join(
        tree, "SIGNING-KEY-FINGERPRINT"))], cwd=cwd, capture_output=True, text=True,
        env={"PATH": os.environ["PATH"], "HOME": home, "LC_ALL": "C.UTF-8"})
    return p.returncode, p.stdout + p.stderr


def earlier_problems(history, tmp):
    """The README's check of an earlier release, as typed, on the first
    release's folder, signed by the subkey since retired, with the newest
    release's files in it, a day past the retired subkey's expiry: it
    passes, and refuses that folder with one byte flipped; the first
    release's own signature, checked with the newest key, is refused."""
    (first, version, _), last = history.releases[0], history.releases[-1][0]
    home = tempfile.mkdtemp(dir=tmp)
    anchor, signed = blocks("README.md", "Verifying a download")[:2]
    earlier = blocks("README.md", "Checking an earlier release")[0].replace("<version>", version)
    folder = os.path.join(tmp, "earlier")
    shutil.copytree(first, folder, symlinks=True)
    newest = os.path.join(folder, "newest")
    for name in ("greet-signing-key.asc", "SHA256SUMS", "SHA256SUMS.asc",
                 f"earlier/{version}/SHA256SUMS"):
        os.makedirs(os.path.dirname(os.path.join(newest, name)), exist_ok=True)
        shutil.copy(os.path.join(last, name), os.path.join(newest, name))
    problems = []
    for block, cwd in ((anchor, newest), (earlier, folder)):
        status, out = reader_run(block, cwd, home, history.tree, history.later)
        if status:
            problems.append(f"the first release, checked as the README says with the newest "
                            f"one's files:\n{block}\n{out}")
    own = os.path.join(tmp, "earlier-own")
    shutil.copytree(first, own, symlinks=True)
    shutil.copy(os.path.join(last, "greet-signing-key.asc"), own)
    status, out = reader_run(signed, own, home, history.tree)
    if not status:
        problems.append("the first release's own SHA256SUMS.asc, by the retired subkey, passes "
                        f"the README's check with the newest key:\n{out}")
    deb = os.path.relpath(glob.glob(os.path.join(first, "*_amd64.deb"))[0], first)
    changed = flipped(folder, deb, tmp)
    status, out = reader_run(earlier, changed, home, history.tree)
    if not status:
        problems.append(f"the README's check of an earlier release passes one with a flipped "
                        f"byte:\n{out}")
    # A release that was never made, whose list is put beside the newest's.
    made_up = shutil.copytree(folder, os.path.join(tmp, "made-up"), symlinks=True)
    os.makedirs(os.path.join(made_up, "newest", "earlier", "0.9.0"))
    shutil.copy(os.path.join(made_up, "SHA256SUMS"),
                os.path.join(made_up, "newest", "earlier", "0.9.0"))
    status, out = reader_run(earlier.replace(version, "0.9.0"), made_up, home, history.tree)
    if not status:
        problems.append(f"the README's check of an earlier release passes a release that the "
                        f"newest one does not list:\n{out}")
    return problems


def forgotten_problems(history, tmp):
    """The subkey being retired, left out while it is not: a refresh of the
    overlap's release without GREET_RETIRING_KEY stops, naming it, and
    changes nothing; and a release step given as PREVIOUS a folder signed
    by a retired subkey stops, since that signature is no longer greet's."""
    problems = []
    folder, version, env = history.releases[2]
    served = history.refreshed(folder, env)
    before = tree_bytes(served)
    command = blocks("docs/RELEASING.md", "Refreshing the repositories")[0].replace(
        "<subkey fingerprint>!", env["GREET_SIGNING_KEY"]).replace(
            "<the published release folder>", served)
    p = subprocess.run(["bash", "-ec", command], cwd=history.tree, capture_output=True, text=True,
                       env={k: v for k, v in env.items()
                            if k not in ("GREET_SIGNING_KEY", "GREET_RETIRING_KEY")})
    if (not p.returncode or f"GREET_RETIRING_KEY={history.a}" not in re.sub(r"\s+", "", p.stderr)
            or tree_bytes(served) != before):
        problems.append(f"a refresh of the overlap's release without GREET_RETIRING_KEY does not "
                        f"stop, naming the old subkey, with the folder unchanged:\n{p.stderr}")
    second, _, _ = history.releases[1]
    retired = history.releases[-1][2]
    again = os.path.join(tmp, "again-after")
    os.makedirs(again)
    for path in glob.glob(os.path.join(history.releases[-1][0], "*.[dr][ep][bm]")):
        shutil.copy(path, again)
    command = ["cmake", f"-DRELEASE={again}", f"-DGREET_RELEASE_URL={RELEASE_URL}",
               f"-DEPOCH={history.a_made}", "-P", SCRIPT]
    p = subprocess.run(command[:-2] + [f"-DPREVIOUS={second}"] + command[-2:], env=retired,
                       capture_output=True, text=True)
    if not p.returncode or "that is not retired" not in re.sub(r"\s+", " ", p.stderr):
        problems.append(f"a release folder signed by the retired subkey is taken as PREVIOUS:\n"
                        f"{p.stdout[-2000:]}{p.stderr[-2000:]}")
    # As when the subkey was lost: RELEASING.md's signing again of that
    # folder, as typed, against the copy kept, and it is taken.
    resigned = shutil.copytree(second, os.path.join(tmp, "resigned"), symlinks=True)
    block = [b for b in blocks("docs/RELEASING.md", "A new signing subkey")
             if "--detach-sign SHA256SUMS" in b][0]
    block = block.replace("<the copy you kept>", second).replace(
        "<new subkey fingerprint>!", history.b)
    q = subprocess.run(["bash", "-ec", block], cwd=resigned, env=retired, capture_output=True,
                       text=True)
    p = subprocess.run(command[:-2] + [f"-DPREVIOUS={resigned}"] + command[-2:], env=retired,
                       capture_output=True, text=True)
    if q.returncode or p.returncode:
        problems.append(f"the last release, signed again as RELEASING.md says once a subkey is "
                        f"lost, is not taken as PREVIOUS:\n{q.stderr}{p.stderr[-2000:]}")
    return problems


def retired_problems(history, tmp):
    """The retired subkey, stolen, signing as greet's, dated back to when
    it was: a SHA256SUMS that lists a changed .deb, refused by the README's
    check with the newest key; a source release, refused by uscan set up as
    PACKAGING.md says, which takes the same signed by the current subkey."""
    folder, version, env = history.releases[-1]
    home = tempfile.mkdtemp(dir=tmp)
    problems = []
    deb = os.path.relpath(glob.glob(os.path.join(folder, "*_amd64.deb"))[0], folder)
    changed = flipped(folder, deb, tmp)
    with open(os.path.join(changed, deb), "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest().encode()
    forged = history.forged(changed, "SHA256SUMS", lambda data: re.sub(
        rb"^\S+(?=  " + re.escape(deb.encode()) + rb"$)", digest, data, flags=re.M))
    signed = blocks("README.md", "Verifying a download")[1]
    status, out = reader_run(signed, forged, home, history.tree)
    if not status:
        problems.append(f"the README's check takes a SHA256SUMS signed by the retired subkey:\n"
                        f"{out}")

    key, watch, check = blocks("docs/PACKAGING.md", "Checking the signature as uscan does")
    upstream = os.path.join(tmp, "upstream")
    package = os.path.join(tmp, "uscan", "greet")
    os.makedirs(os.path.join(package, "debian", "upstream"))
    os.makedirs(upstream)
    shutil.copy(os.path.join(folder, "greet-signing-key.asc"), package)
    with open(os.path.join(package, "debian", "changelog"), "w") as f:
        f.write(f"greet ({version}-1) unstable; urgency=medium\n\n  * Packaged.\n\n"
                f" -- {CONTACT}  Sat, 01 Jan 2000 00:00:00 +0000\n")
    with open(os.path.join(package, "debian", "watch"), "w") as f:
        f.write(watch.replace("<release URL>", RELEASE_URL))
    reader_run(key, package, home, history.tree)
    tarball = os.path.join(upstream, "greet-99.0.0.tar.gz")
    with tarfile.open(tarball, "w:gz") as f:
        f.add(os.path.join(ROOT, "LICENSE"), "greet-99.0.0/LICENSE")
    history.site.show(upstream)
    for signer, how, accepted in (
            (history.stolen, [f"--faked-system-time={history.a_made}!", "--local-user",
                              history.a], False),
            (env, ["--local-user", env["GREET_SIGNING_KEY"]], True)):
        run("gpg", "--batch", "--yes", *how, "--armor", "--detach-sign", tarball, env=signer)
        for old in glob.glob(os.path.join(tmp, "uscan", "greet[_-]*")):
            os.remove(old)
        status, out = reader_run(check, package, home, history.tree)
        if accepted == bool(status):
            problems.append(f"uscan, set up as PACKAGING.md says, "
                            f"{'refuses' if status else 'takes'} a source release signed by "
                            f"{'the current' if accepted else 'the retired'} subkey:\n{out}")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("made", help="the folder that tests/reproducible.py --keep left")
    ap.add_argument("--root", help="the Debian 12 root's tarball, made if missing")
    ap.add_argument("--outputs", help="a folder to keep apt's and dnf's outputs in")
    opts = ap.parse_args()
    made = os.path.abspath(opts.made)
    missing = [t for t in ("mmdebstrap", "createrepo_c", "apt-ftparchive", "rpmbuild", "chroot",
                           "faketime", "sqv", "uscan")
               if not shutil.which(t)]
    if missing or os.geteuid():
        sys.exit(f"repository_test.py: needs root and {', '.join(missing) or 'nothing else'}")
    with tempfile.TemporaryDirectory() as tmp:
        tarball = root_tarball(os.path.abspath(
            opts.root or os.path.join(os.path.dirname(made), "bookworm.tar")), tmp)
    wait_for(made, "released")
    with open(os.path.join(made, "keys.json")) as f:
        keys = json.load(f)
    tree = os.path.join(made, "a")
    release = glob.glob(os.path.join(tree, "build", "release-*"))[0]
    epoch = run("git", "log", "-1", "--format=%ct", cwd=tree).strip()
    env = {**signing_env(keys)[0], "GREET_SIGNING_KEY": keys["key"]}

    def log(what, out):
        if opts.outputs:
            os.makedirs(opts.outputs, exist_ok=True)
            with open(os.path.join(opts.outputs, re.sub(r"\W+", "-", what) + ".txt"), "w") as f:
                f.write(out)

    with tempfile.TemporaryDirectory(dir=made) as tmp:
        problems = reproducible_problems(release, epoch, env, tmp)
        problems += previous_problems(tree, release, env, tmp)
        roots = Roots(tarball, tmp)
        history = History(tree, release, keys, Site(tmp), tmp)
        problems += apt_problems(roots, history, log)
        problems += dnf_problems(roots, history, log)
        problems += wrong_key_problems(roots, history, log)
        problems += earlier_problems(history, tmp)
        problems += retired_problems(history, tmp)
        problems += forgotten_problems(history, tmp)
        if opts.outputs:
            last = history.releases[-1][0]
            for path in ("apt/greet.sources", "rpm/greet.repo", "apt/dists/stable/InRelease"):
                shutil.copy(os.path.join(last, path), opts.outputs)
    report("repositories", problems)


if __name__ == "__main__":
    main()
