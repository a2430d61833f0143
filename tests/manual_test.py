#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Renders manual pages with the command that renders greet's for Windows,
and fails on any warning from groff, or on a rendering that is not plain
UTF-8 text holding every word of the page that has a letter past ASCII.

    manual_test.py --page build/greet.1 --page tests/letters.1 groff -man ...
"""

import argparse
import subprocess

from roff import as_text
from shared import report

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--page", action="append", required=True, help="a manual page to render")
    ap.add_argument("render", nargs=argparse.REMAINDER,
                    help="the command that renders a page, given last, to standard output")
    opts = ap.parse_args()
    problems = []
    for page in opts.page:
        p = subprocess.run(opts.render + [page], capture_output=True)
        problems += [f"{page}: {line}" for line in p.stderr.decode(errors="replace").splitlines()]
        if p.returncode:
            problems.append(f"{page}: {opts.render[0]} exited with {p.returncode}")
        try:
            text = p.stdout.decode("utf-8")
        except UnicodeDecodeError as e:
            problems.append(f"{page}: the rendering is not UTF-8: {e}")
            continue
        with open(page, encoding="utf-8") as f:
            problems += [f"{page}: {problem}" for problem in as_text(f.read(), text)]
    report("manual", problems)


if __name__ == "__main__":
    main()
