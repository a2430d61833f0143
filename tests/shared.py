# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What the test scripts and the benchmark share: running a tool, saying
what was found, and the project's presets and component table."""

import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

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


def configure_presets():
    """{name: preset} of every configure preset that a workflow runs, in
    order, each with "cache", its cache variables as CMake resolves them
    through its inherits."""
    with open(os.path.join(ROOT, "CMakePresets.json")) as f:
        presets = json.load(f)
    by_name = {p["name"]: p for p in presets["configurePresets"]}
    workflows = [w["steps"][0]["name"] for w in presets["workflowPresets"]]
    return {name: {**by_name[name], "cache": preset_cache(name)} for name in workflows}


def preset_cache(name):
    """A configure preset's cache variables, as cmake --preset -N lists them."""
    listing = run("cmake", "--preset", name, "-N", cwd=ROOT)
    return dict(re.findall(r'^  (\w+)(?::\w+)?="(.*)"$', listing, re.M))


def components():
    """{name: {field: value}} of the third-party components that
    cmake/modules/components.cmake describes, in its order."""
    with open(os.path.join(ROOT, "cmake", "modules", "components.cmake")) as f:
        text = f.read()
    found = {}
    for name, body in re.findall(r"^greet_component\((\w+)\n(.*?)\)$", text, re.M | re.S):
        fields = re.findall(r'^\s+([A-Z]+) (?:"((?:[^"\\]|\\.)*)"|(\S+))$', body, re.M)
        found[name] = {field: re.sub(r"\\(.)", r"\1", quoted) or bare
                       for field, quoted, bare in fields}
    return found
