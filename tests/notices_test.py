#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""The notices traced from a link whose components share a Debian package
and a licence with greet: the package's copyright text once, and each
licence once in every expression.

    notices_test.py --dpkg dpkg

A made-up map loads musl's crt1.o and takes a member of its libc.a; a
component table of its own files the two under components of their own,
both from musl-dev and under MIT, greet's own licence.
"""

import argparse
import os
import subprocess
import sys
import tempfile

from shared import ROOT, run

COMPONENTS = """\
include({real})
set(GREET_COMPONENTS)
greet_component(musl_start
  PACKAGE "^musl-dev$"
  FILES "^crt1\\\\.o$"
  WHAT "musl's start-up file"
  HOLDER "Rich Felker"
  LICENCE "MIT"
  NOTICE YES)
greet_component(musl
  PACKAGE "^musl-dev$"
  WHAT "musl, the C library"
  HOLDER "Rich Felker"
  LICENCE "MIT"
  NOTICE YES)
"""


def owned(dpkg, package, name):
    """The path of a file of an installed package, or None."""
    p = subprocess.run([dpkg, "-L", package], capture_output=True, text=True)
    return next((f for f in p.stdout.split() if os.path.basename(f) == name), None)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dpkg", default="dpkg")
    opts = ap.parse_args()
    arch = run(opts.dpkg, "--print-architecture").strip()
    musl = f"musl-dev:{arch}"
    crt1, libc = owned(opts.dpkg, musl, "crt1.o"), owned(opts.dpkg, musl, "libc.a")
    copyright_file = "/usr/share/doc/musl-dev/copyright"
    if not (crt1 and libc and os.path.exists(copyright_file)):
        print(f"notices: skipped, as {musl} is not installed")
        sys.exit(77)
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "greet.map"), "w") as f:
            f.write(f"Archive member included to satisfy reference by file (symbol)\n\n"
                    f"{libc}(printf.lo)\n                              main.o (printf)\n\n"
                    f"LOAD {crt1}\nLOAD main.o\n")
        table = os.path.join(tmp, "components.cmake")
        with open(table, "w") as f:
            f.write(COMPONENTS.format(real=os.path.join(ROOT, "cmake", "modules",
                                                        "components.cmake")))
        run("cmake", f"-DMAP={tmp}/greet.map", f"-DDPKG={opts.dpkg}", "-DNAME=greet",
            f"-DCOMPONENTS={table}", "-P",
            os.path.join(ROOT, "cmake", "scripts", "trace-notices.cmake"), cwd=tmp)
        with open(copyright_file) as f:
            text = f.read().strip()
        with open(os.path.join(tmp, "THIRD-PARTY-NOTICES")) as f:
            notices = f.read()
        with open(os.path.join(tmp, "licence.spdx")) as f:
            licence = f.read()
        with open(os.path.join(tmp, "third-party.dep5")) as f:
            dep5 = f.read()
    copies = notices.count(text)
    if copies != 1:
        problems.append(f"musl-dev's copyright text is in the notices {copies} times")
    for component in ("musl's start-up file", "musl, the C library"):
        if f"== {component} [musl-dev] ==" not in notices:
            problems.append(f"the notices have no section for {component}")
    if licence != "MIT":
        problems.append(f"licence.spdx is {licence!r}, not MIT")
    if dep5.count("\nLicense: MIT\n") != 1 or "MIT AND" in dep5:
        problems.append(f"the copyright paragraphs repeat a licence:\n{dep5}")
    for problem in problems:
        print(problem)
    print(f"notices: {'FAILED' if problems else 'ok'}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
