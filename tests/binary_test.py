#!/usr/bin/env python3
"""Checks on the built greet file itself, read with binutils.

    binary_test.py imports  --objdump i686-w64-mingw32-objdump greet.exe
"""

import argparse
import re
import subprocess
import sys


def tool(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def pe_imports(objdump, exe):
    """{dll: {function, ...}} from the import table."""
    imports, dll = {}, None
    for line in tool(objdump, "-p", exe).splitlines():
        if m := re.match(r"\s*DLL Name: (\S+)", line):
            dll = imports.setdefault(m[1].lower(), set())
        elif not line.strip():
            dll = None
        elif dll is not None and (m := re.match(r"\s*[0-9a-f]+\s+\d+\s+(\S+)$", line)):
            dll.add(m[1])
    return imports


def check_imports(opts):
    """Only the system's DLLs, and stdio straight from msvcrt.dll."""
    imports = pe_imports(opts.objdump, opts.file)
    problems = []
    if set(imports) != {"kernel32.dll", "msvcrt.dll"}:
        problems.append(f"imports DLLs {sorted(imports)}, want KERNEL32.dll and msvcrt.dll")
    missing = {"printf", "scanf", "puts"} - imports.get("msvcrt.dll", set())
    if missing:
        problems.append(f"msvcrt.dll does not supply {sorted(missing)}")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="check", required=True)
    imports = sub.add_parser("imports", help="a PE file's import table")
    imports.add_argument("--objdump", default="objdump")
    imports.set_defaults(run=check_imports)
    for p in sub.choices.values():
        p.add_argument("file")
    opts = ap.parse_args()
    problems = opts.run(opts)
    for problem in problems:
        print(f"{opts.file}: {problem}")
    print(f"{opts.check}: {'FAILED' if problems else 'ok'}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
