#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Checks the apt and rpm repositories of the release that
tests/reproducible.py made and left in DIR, with apt and dnf doing the
checking, in clean Debian 12 roots.

    tests/reproducible.py --keep DIR && tests/repository_test.py DIR [--root FILE]

or side by side: it waits for the release. The roots are one tarball that
mmdebstrap makes from this machine's own Debian sources (FILE, by default
DIR/bookworm.tar, made if missing and kept), unpacked afresh for each
case, with apt run in them by chroot; the release folder is served on
127.0.0.1, at the address the release step was given.

The repositories published again from the release's own packages must be
the same bytes; the release step, given as the previous release this one,
or a copy with a package changed, added, or changed and listed anew in
SHA256SUMS, must stop before it builds, saying why, and leave it whole. The README's commands
install greet with apt, and greet says what it says; a second release, this tree with its version bumped,
built here and published into the same repositories, is what apt-get
upgrade brings; apt must refuse a .deb of the pool or an InRelease with one
byte flipped, and the repository with no keyring or another key's. The
README's commands install greet with dnf, the metadata checked with the
key (repo_gpgcheck), and the package that dnf downloads passes rpm -K with
the key dnf imported; dnf must refuse a repomd.xml with one byte flipped,
and the metadata with no key. Needs root, mmdebstrap, createrepo_c,
apt-ftparchive (apt-utils) and rpmbuild (rpm).
"""

import argparse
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
import tempfile
import threading
import time

from shared import (CONTACT, RELEASE_URL, ROOT, SOURCE_URL, blocks, report, run, signing_env,
                    wait_for)

SCRIPT = os.path.join(ROOT, "cmake", "scripts", "repositories.cmake")
# What the roots hold besides apt: what the README's commands run, and dnf.
TOOLS = "curl,sudo,dnf,dnf-plugins-core,rpm"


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
        return root


def chroot(root, script, answers=""):
    """(status, output) of SCRIPT run by sh in ROOT, given ANSWERS on its input."""
    p = subprocess.run(["chroot", root, "sh", "-ec", script], input=answers, text=True,
                       capture_output=True, env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
                                                 "LC_ALL": "C.UTF-8", "HOME": "/root"})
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


def second_release(tree, release, keys, tmp):
    """This tree with its version's last number bumped and committed later,
    built and published into the repositories of RELEASE, as the
    next release's step would: (its folder, its version)."""
    bumped = os.path.join(tmp, "bumped")
    run("git", "clone", "-q", tree, bumped)
    with open(os.path.join(bumped, "CMakeLists.txt")) as f:
        text = f.read()
    version = re.search(r"VERSION (\d+\.\d+\.)(\d+)", text)
    new = f"{version[1]}{int(version[2]) + 1}"
    with open(os.path.join(bumped, "CMakeLists.txt"), "w") as f:
        f.write(text.replace(version[0], f"VERSION {new}", 1))
    with open(os.path.join(bumped, "CHANGELOG.md")) as f:
        changelog = f.read()
    entry = re.search(r"^## \S+ \((\d+-\d+-\d+)\)$", changelog, re.M)
    with open(os.path.join(bumped, "CHANGELOG.md"), "w") as f:
        f.write(changelog[:entry.start()] + f"## {new} ({entry[1]})\n\n- A test release.\n\n"
                + changelog[entry.start():])
    # Later than the first, and not in the future, which apt would refuse.
    epoch = max(int(run("git", "log", "-1", "--format=%ct", cwd=bumped)) + 1,
                int(time.time()) - 60)
    dated = {**os.environ, "GIT_AUTHOR_DATE": f"@{epoch}", "GIT_COMMITTER_DATE": f"@{epoch}"}
    run("git", "-c", "user.name=greet test", "-c", "user.email=test@example.org", "commit",
        "-qam", f"greet {new}", cwd=bumped, env=dated)
    env = {**signing_env(keys)[0], "GREET_SIGNING_KEY": keys["key"]}
    run("cmake", "--preset", "release", "-DBUILD_TESTING=OFF", cwd=bumped, env=env)
    run("cmake", "--build", "--preset", "release", cwd=bumped, env=env)
    run("cpack", "--config", "build/release/CPackConfig.cmake", "-B", "build/release/packages",
        "-D", f"CPACK_PACKAGE_CONTACT={CONTACT}", cwd=bumped, env=env)
    folder = os.path.join(tmp, f"release-{new}")
    os.makedirs(folder)
    for path in glob.glob(os.path.join(bumped, "build", "release", "packages", "*.[dr][ep][bm]")):
        shutil.copy(path, folder)
    shutil.copy(os.path.join(release, "greet-signing-key.asc"), folder)
    publish(folder, epoch, env, previous=release)
    return folder, new


def readme_block(kind):
    """The README's commands that add greet's repository, for apt or dnf."""
    found = [b for b in blocks("README.md", "Installing from greet's repositories")
             if kind in b]
    return found[0].replace("<release-url>", RELEASE_URL)


def greet_problems(root, what):
    """What is wrong with greet as installed in ROOT, run as the README shows it."""
    status, out = chroot(root, "echo puffin | greet || echo \"status $?\"")
    m = re.fullmatch(r"Hello worldpuffin\n(0x[0-9a-f]+)\nstatus (\d+)\n", out)
    if not m or int(m[2]) != len(m[1]) + 1:
        return [f"{what}: greet says {out!r}"]
    return []


def refused(root, script, said, what, log, answers=""):
    """A problem unless SCRIPT fails in ROOT, saying SAID."""
    status, out = chroot(root, script, answers)
    log(what, out)
    if not status or not re.search(said, out):
        return [f"{what}: not refused as expected ({said!r}), status {status}:\n{out[-2000:]}"]
    return []


def apt_problems(roots, site, release, second, version, log):
    problems = []
    apt = readme_block("apt-get")
    site.show(release)
    root = roots.new()
    status, out = chroot(root, apt)
    log("apt install", out)
    if status:
        return [f"the README's apt commands fail, status {status}:\n{out[-3000:]}"]
    problems += greet_problems(root, "installed by apt")

    site.show(second)
    status, out = chroot(root, "apt-get update && apt-get upgrade -y")
    log("apt upgrade", out)
    if status or chroot(root, "dpkg-query -W -f='${Version}' greet")[1] != version:
        problems.append(f"apt-get upgrade does not bring {version}, status {status}:\n{out[-3000:]}")
    problems += greet_problems(root, "upgraded by apt")

    deb = os.path.relpath(glob.glob(os.path.join(second, "apt", "pool", "*", "*", "*",
                                                 f"*_{version}_amd64.deb"))[0], second)
    site.show(flipped(second, deb, roots.tmp))
    problems += refused(roots.new(), apt, r"Hash Sum mismatch", "apt, a flipped .deb", log)

    # A byte of a checksum that InRelease signs: its armour stays whole.
    with open(os.path.join(second, "apt", "dists", "stable", "InRelease"), "rb") as f:
        at = f.read().index(b"SHA256:\n ") + 9
    site.show(flipped(second, "apt/dists/stable/InRelease", roots.tmp, at))
    problems += refused(roots.new(), apt, r"BADSIG", "apt, a flipped InRelease", log)

    site.show(second)
    for what, keyring in (("apt, no keyring", None),
                          ("apt, another key's keyring",
                           "/usr/share/keyrings/debian-archive-keyring.gpg")):
        root = roots.new()
        with open(os.path.join(second, "apt", "greet.sources")) as f, open(
                os.path.join(root, "etc", "apt", "sources.list.d", "greet.sources"), "w") as g:
            g.write(f.read())
        if keyring:
            shutil.copy(os.path.join(root, keyring.lstrip("/")), os.path.join(
                root, "usr", "share", "keyrings", "greet-archive-keyring.gpg"))
        problems += refused(root, "apt-get update", r"NO_PUBKEY", what, log)
    return problems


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


def dnf_root(roots, stub):
    """A clean root as an rpm system would be for dnf: its repository
    folder, and its C library in the rpm database."""
    root = roots.new()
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


def signing_subkey(certificate, tmp):
    """The fingerprint under the [S] line of gpg --show-keys
    --with-subkey-fingerprint, as the README has a reader run it."""
    home = tempfile.mkdtemp(dir=tmp)
    listing = run("gpg", "--homedir", home, "--show-keys", "--with-subkey-fingerprint",
                  certificate)
    return re.search(r"^sub .*\[S\]\n\s+([0-9A-F]+)$", listing, re.M)[1]


def dnf_problems(roots, site, release, log):
    problems = []
    dnf = readme_block("dnf")
    site.show(release)
    stub = glibc_package(roots.tmp, glob.glob(os.path.join(release, "rpm", "*.x86_64.rpm"))[0])
    # dnf asks before it trusts the key for the metadata: the user's yes.
    yes = "y\n" * 5
    root = dnf_root(roots, stub)
    status, out = chroot(root, dnf, yes)
    log("dnf install", out)
    if status or "Importing GPG key" not in out:
        return [f"the README's dnf commands fail, status {status}:\n{out[-3000:]}"]
    # The fingerprint dnf asks about is the one the README says to compare.
    shown = re.search(r"Fingerprint: ([0-9A-F ]+)\n", out)
    signing = signing_subkey(os.path.join(release, "greet-signing-key.asc"), roots.tmp)
    if not shown or shown[1].replace(" ", "") != signing:
        problems.append(f"dnf asks to trust {shown and shown[1]}, not the [S] subkey {signing}")
    problems += greet_problems(root, "installed by dnf")
    status, out = chroot(root, "rm -rf /tmp/got && dnf download --destdir /tmp/got greet && "
                         "rpm -K /tmp/got/*.rpm")
    log("dnf download, rpm -K", out)
    if status or "digests signatures OK" not in out:
        problems.append(f"the rpm that dnf downloads fails rpm -K, status {status}:\n{out}")

    # Debian's dnf skips a repository that fails, and succeeds.
    check = "dnf --refresh --setopt=skip_if_unavailable=False makecache"
    with open(os.path.join(release, "rpm", "repodata", "repomd.xml"), "rb") as f:
        at = f.read().index(b"<revision>") + 10
    site.show(flipped(release, "rpm/repodata/repomd.xml", roots.tmp, at))
    repo = "curl -fsSLo /etc/yum.repos.d/greet.repo " + RELEASE_URL + "/rpm/greet.repo"
    problems += refused(dnf_root(roots, stub), f"{repo}\n{check}", r"repomd.xml GPG signature verification error",
                        "dnf, a flipped repomd.xml", log, yes)
    site.show(release)
    problems += refused(dnf_root(roots, stub), f"{repo}\nsed -i /^gpgkey=/d /etc/yum.repos.d/greet.repo\n{check}",
                        r"repomd.xml GPG signature verification error", "dnf, no key", log, yes)
    return problems



def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("made", help="the folder that tests/reproducible.py --keep left")
    ap.add_argument("--root", help="the Debian 12 root's tarball, made if missing")
    ap.add_argument("--outputs", help="a folder to keep apt's and dnf's outputs in")
    opts = ap.parse_args()
    made = os.path.abspath(opts.made)
    missing = [t for t in ("mmdebstrap", "createrepo_c", "apt-ftparchive", "rpmbuild", "chroot")
               if not shutil.which(t)]
    if missing or os.geteuid():
        sys.exit(f"repository_test.py: needs root and {', '.join(missing) or 'nothing else'}")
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
        roots = Roots(root_tarball(os.path.abspath(opts.root or os.path.join(made, "bookworm.tar")),
                                   tmp), tmp)
        second, version = second_release(tree, release, keys, tmp)
        site = Site(tmp)
        problems += apt_problems(roots, site, release, second, version, log)
        problems += dnf_problems(roots, site, release, log)
        if opts.outputs:
            for path in ("apt/greet.sources", "rpm/greet.repo", "apt/dists/stable/InRelease"):
                shutil.copy(os.path.join(second, path), opts.outputs)
    report("repositories", problems)


if __name__ == "__main__":
    main()
