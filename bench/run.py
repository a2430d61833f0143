#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What one run of greet costs, against the same program in plain C and
against the floor.

Builds greet with each preset that CMakePresets.json marks for the
benchmark (vendor "greet", "benchmark": its bounds), the yardstick
(yardstick.c, the five steps as plain C with nothing mended) and the floor
(floor.c, only greet's system calls, no C library), then prints a table for
them all: user-space instructions per run, the dynamic loader included
(callgrind: the same count on every run), wall time per run as a ratio to
the yardstick and to the floor (hyperfine, in this run, on empty input),
peak resident memory, file size and the shared libraries loaded.  Exits 1
if an instruction or library figure is missed; wall times are shown, not
enforced, as they move with the machine's load.

A preset's bounds:
    "instructions": N   at most N × the yardstick's instructions (enforced)
    "large-input": N    a 1 MiB word at most N × a short one's (enforced)
    "wall-goal": {"yardstick" or "floor": N}
                        wall time at most N × theirs (shown, not enforced)
A static build must load no shared library, any other none but the C library.

Needs cmake, a C compiler, musl-dev, valgrind and hyperfine, on x86-64.
"""

import datetime
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests"))
from shared import ROOT, run, workflow_presets  # noqa: E402


OUT = os.path.join(ROOT, "build", "bench")
SHORT = b"word\n"
LARGE = b"w" * (1 << 20) + b"\n"
LIBC = re.compile(r"(libc|ld-linux[\w.-]*)\.so[.\d]*")
BASE, FLOOR = "yardstick (plain C)", "floor (system calls only)"


def benched():
    """{"greet (PRESET)": (preset, its bounds, whether it is static)}."""
    with open(os.path.join(ROOT, "CMakePresets.json")) as f:
        vendor = {p["name"]: p.get("vendor", {}).get("greet", {})
                  for p in json.load(f)["configurePresets"]}
    return {f"greet ({name})": (name, vendor[name]["benchmark"],
                                p["cache"].get("GREET_STATIC") == "ON")
            for name, p in workflow_presets().items() if "benchmark" in vendor[name]}


def build(greets):
    """The programs, each copied to a path of the same length:
    argv[0] and the path are on the stack, and their length shows in the count."""
    for preset, _, _ in greets.values():
        run("cmake", "--preset", preset, cwd=ROOT)
        run("cmake", "--build", "--preset", preset, cwd=ROOT)
    os.makedirs(OUT, exist_ok=True)
    cc = os.environ.get("CC", "cc")
    yardstick, floor = os.path.join(OUT, "yardstick"), os.path.join(OUT, "floor")
    run(cc, "-O2", "-w", "-o", yardstick, os.path.join(ROOT, "bench", "yardstick.c"))
    run(cc, "-O2", "-static", "-nostdlib", "-fno-stack-protector", "-fno-pie", "-no-pie",
        "-o", floor, os.path.join(ROOT, "bench", "floor.c"))
    programs = {}
    for n, (name, path) in enumerate([
            *((name, os.path.join(ROOT, "build", preset, "greet"))
              for name, (preset, _, _) in greets.items()),
            (BASE, yardstick),
            (FLOOR, floor)]):
        os.makedirs(os.path.join(OUT, str(n)), exist_ok=True)
        programs[name] = shutil.copy2(path, os.path.join(OUT, str(n), "prog"))
    return programs


def instructions(prog, stdin):
    with open(stdin, "rb") as f:
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", prog],
                           stdin=f, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           env={}, text=True)
    return int(re.search(r"Collected : (\d+)", p.stderr)[1])


def resident(prog):
    """Shared objects mapped, and the peak resident set in KiB, while the
    program waits for its word: by then all it loads and allocates is there.
    (Not ru_maxrss: Linux counts the forking parent's pages there.)"""
    p = subprocess.Popen([prog], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open(f"/proc/{p.pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "S":
                    break
            time.sleep(0.01)
        with open(f"/proc/{p.pid}/maps") as f:
            paths = {line.split()[-1] for line in f if len(line.split()) >= 6}
        with open(f"/proc/{p.pid}/status") as f:
            peak = int(re.search(r"VmHWM:\s+(\d+) kB", f.read())[1])
    finally:
        p.communicate(SHORT)
    libs = sorted(os.path.basename(x) for x in paths
                  if ".so" in os.path.basename(x) and os.path.realpath(x) != os.path.realpath(prog))
    return libs, peak


def wall_means(programs):
    """Mean seconds per run.  Run without a shell, whose start would swamp
    the difference; hyperfine then gives the programs /dev/null to read."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run("hyperfine", "-N", "--ignore-failure", "--warmup", "200", "--runs", "2000",
            "--style", "none", "--export-json", out.name, *programs.values())
        results = json.load(out)["results"]
    return {name: r["mean"] for name, r in zip(programs, results)}


def machine():
    cpu = platform.processor()
    with open("/proc/cpuinfo") as f:
        if m := re.search(r"model name\s*: (.*)", f.read()):
            cpu = m[1].strip()
    return (f"{datetime.date.today()}, {cpu}, {os.cpu_count()} cores, "
            f"Linux {platform.release()}, {os.confstr('CS_GNU_LIBC_VERSION')}")


def main():
    for tool in ("cmake", "valgrind", "hyperfine"):
        if not shutil.which(tool):
            sys.exit(f"bench: needs {tool} (Debian package: {tool})")
    greets = benched()
    programs = build(greets)
    short, large = os.path.join(OUT, "short.txt"), os.path.join(OUT, "large.txt")
    with open(short, "wb") as f:
        f.write(SHORT)
    with open(large, "wb") as f:
        f.write(LARGE)

    counts = {name: instructions(prog, short) for name, prog in programs.items()}
    walls = wall_means(programs)
    libs, peaks = {}, {}
    for name, prog in programs.items():
        libs[name], peaks[name] = resident(prog)

    print(f"Measured {machine()}")
    print()
    print("| build | instructions | × yardstick | wall time × yardstick | wall time × floor "
          "| peak RSS | file size | shared libraries |")
    print("|---|--:|--:|--:|--:|--:|--:|---|")
    for name, prog in programs.items():
        print(f"| {name} | {counts[name]:,} | {counts[name] / counts[BASE]:.3f} "
              f"| {walls[name] / walls[BASE]:.2f} | {walls[name] / walls[FLOOR]:.2f} "
              f"| {peaks[name]:,} KiB | {os.path.getsize(prog):,} B "
              f"| {', '.join(libs[name]) or 'none'} |")
    print()

    checks, goals = [], []
    for name, (_, bounds, static) in greets.items():
        bound = bounds["instructions"]
        checks.append((counts[name] <= bound * counts[BASE],
                       f"{name} at most {bound} × the yardstick's instructions"))
        if static:
            checks.append((not libs[name], f"{name} loads no shared library"))
        else:
            checks.append((all(LIBC.fullmatch(lib) for lib in libs[name]),
                           f"{name} loads no shared library but the C library"))
        if "large-input" in bounds:
            bound = bounds["large-input"]
            large_count = instructions(programs[name], large)
            print(f"{name} on a 1 MiB input: {large_count:,} instructions, "
                  f"{large_count / counts[name]:.3f} × a short one")
            checks.append((large_count <= bound * counts[name],
                           f"{name}: a 1 MiB input at most {bound} × a short one's instructions"))
        for other, goal in bounds.get("wall-goal", {}).items():
            ratio = walls[name] / walls[BASE if other == "yardstick" else FLOOR]
            goals.append((ratio <= goal, f"{name}'s wall time {ratio:.2f} × the {other}'s, "
                                         f"goal {goal} (shown, not enforced)"))
    print()
    for ok, text in checks:
        print(f"{'ok  ' if ok else 'FAIL'} {text}")
    for ok, text in goals:
        print(f"{'ok  ' if ok else 'slow'} {text}")
    sys.exit(0 if checks and all(ok for ok, _ in checks) else 1)


if __name__ == "__main__":
    main()
