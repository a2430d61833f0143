# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What the test scripts share: running a tool, and saying what was found."""

import shlex
import subprocess
import sys

# A packager's name and an address reserved for examples, as a packager
# gives them on the configure line.
CONTACT = "Example Packager <packager@example.org>"


def run(*cmd, binary=False, **kw):
    """The tool's standard output; its whole output if it fails."""
    p = subprocess.run(cmd, capture_output=True, text=not binary, **kw)
    if p.returncode:
        out = p.stdout + p.stderr
        if binary:
            out = out.decode(errors="replace")
        raise SystemExit(f"{shlex.join(map(str, cmd))} exited with {p.returncode}:\n{out}")
    return p.stdout


def report(check, problems, subject=None):
    """Print each problem, then one line for the check; exit 1 on any."""
    for problem in problems:
        print(f"{subject}: {problem}" if subject else problem)
    print(f"{check}: {'FAILED' if problems else 'ok'}")
    sys.exit(1 if problems else 0)
