#!/usr/bin/env python3
"""Builds greet's packages with CPack and checks what they hold.

    package_test.py --build DIR --out DIR --bin bin/greet --man share/man/man1/greet.1 DEB TGZ
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tarfile
import zipfile


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def deb(path, opts):
    files = {line.split()[-1] for line in run("dpkg-deb", "--contents", path).splitlines()}
    problems = [f"no {f}" for f in (f"./usr/{opts.bin}", f"./usr/{opts.man}") if f not in files]
    # dpkg-shlibdeps' answer, not a hand-written one: the C library and
    # nothing else, or nothing at all for a static build.
    depends = run("dpkg-deb", "--field", path, "Depends").strip()
    want = r"" if opts.static else r"libc6 \(>= [0-9.~]+\)"
    if not re.fullmatch(want, depends):
        problems.append(f"depends on {depends!r}, want {want or 'nothing'}")
    arch = run("dpkg-deb", "--field", path, "Architecture").strip()
    if opts.arch and arch != opts.arch:
        problems.append(f"architecture {arch}, want {opts.arch}")
    return problems


def archive(names, top, opts):
    names = {n.removeprefix(top + "/") for n in names}
    return [f"no {f}" for f in (opts.bin, opts.man) if f not in names]


def tgz(path, opts):
    with tarfile.open(path) as t:
        problems = archive(t.getnames(), t.getnames()[0].split("/")[0], opts)
        exe = [m for m in t.getmembers() if m.name.endswith("/" + opts.bin)]
        if exe and not exe[0].mode & 0o111:
            problems.append(f"{opts.bin} is not executable")
    return problems


def zip_(path, opts):
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
    return archive(names, names[0].split("/")[0], opts)


CHECKS = {"DEB": ("deb", deb), "TGZ": ("tar.gz", tgz), "ZIP": ("zip", zip_)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", required=True, help="the configured build tree")
    ap.add_argument("--out", required=True, help="where the packages go")
    ap.add_argument("--config", default="Release")
    ap.add_argument("--cpack", default="cpack")
    ap.add_argument("--bin", required=True, help="the program, relative to the prefix")
    ap.add_argument("--man", required=True, help="the manual page, relative to the prefix")
    ap.add_argument("--arch", help="the Debian architecture the .deb must have")
    ap.add_argument("--static", action="store_true", help="greet is statically linked")
    ap.add_argument("generators", nargs="+", choices=CHECKS)
    opts = ap.parse_args()

    failed = False
    for gen in opts.generators:
        suffix, check = CHECKS[gen]
        out = os.path.join(opts.out, gen)
        for old in glob.glob(os.path.join(out, "*." + suffix)):
            os.remove(old)
        run(opts.cpack, "-G", gen, "-C", opts.config, "-B", out,
            "--config", os.path.join(opts.build, "CPackConfig.cmake"))
        made = glob.glob(os.path.join(out, "*." + suffix))
        problems = check(made[0], opts) if len(made) == 1 else [f"made {made}"]
        for problem in problems:
            print(f"{gen}: {problem}")
        print(f"{gen}: {'FAILED' if problems else 'ok'} {' '.join(made)}")
        failed |= bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
