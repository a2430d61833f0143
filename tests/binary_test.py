#!/usr/bin/env python3
"""Checks on the built greet file itself, read with binutils.

    binary_test.py imports   --objdump i686-w64-mingw32-objdump greet.exe
    binary_test.py hardening --readelf readelf --nm nm --fortified=1 greet
    binary_test.py libraries --readelf readelf greet

A check that cannot apply to the file (an ELF check on a PE file) exits 77.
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


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def elf_dynamic(readelf, path):
    """(tag, value) pairs of the dynamic section."""
    pairs = []
    for line in tool(readelf, "-dW", path).splitlines():
        if m := re.match(r"\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)", line):
            pairs.append((m[1], m[2]))
    return pairs


def check_hardening(opts):
    """What the ELF can show of the hardening it was built with."""
    problems = []
    header = tool(opts.readelf, "-hW", opts.file)
    dynamic = elf_dynamic(opts.readelf, opts.file)
    flags = " ".join(v for tag, v in dynamic if tag in ("FLAGS", "FLAGS_1"))
    if not re.search(r"Type:\s+DYN\b", header) or "PIE" not in flags.split():
        problems.append("not a position-independent executable")
    segments = {}
    for line in tool(opts.readelf, "-lW", opts.file).splitlines():
        fields = line.split()
        if fields and fields[0].startswith("GNU_"):
            segments[fields[0]] = " ".join(fields[6:-1])
    if "GNU_RELRO" not in segments:
        problems.append("no GNU_RELRO segment")
    if not {"BIND_NOW", "NOW"} & set(flags.split()):
        problems.append("no BIND_NOW: RELRO is only partial")
    if "GNU_STACK" not in segments or "E" in segments["GNU_STACK"]:
        problems.append(f"stack may be executable: GNU_STACK {segments.get('GNU_STACK')!r}")
    symbols = set()
    for args in (["-D"], []):
        p = subprocess.run([opts.nm, *args, opts.file], capture_output=True, text=True)
        symbols |= {line.split()[-1].split("@")[0] for line in p.stdout.splitlines() if line.strip()}
    wanted = ["__stack_chk_fail"] + (["__printf_chk"] if opts.fortified else [])
    problems += [f"no {name}: not built with its protection" for name in wanted
                 if name not in symbols]
    return problems


def check_libraries(opts):
    """Nothing loaded but the C library: no C++ runtime, libm or libgcc_s."""
    needed = [re.search(r"\[(.*)\]", v)[1] for tag, v in elf_dynamic(opts.readelf, opts.file)
              if tag == "NEEDED"]
    extra = [lib for lib in needed if not re.fullmatch(r"libc\.so\.\d+", lib)]
    return [f"needs {', '.join(extra)}"] if extra else []


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="check", required=True)
    imports = sub.add_parser("imports", help="a PE file's import table")
    imports.add_argument("--objdump", default="objdump")
    imports.set_defaults(run=check_imports)
    hardening = sub.add_parser("hardening", help="an ELF file's hardening")
    hardening.add_argument("--readelf", default="readelf")
    hardening.add_argument("--nm", default="nm")
    hardening.add_argument("--fortified", type=int, choices=(0, 1), default=1,
                           help="whether it was built with _FORTIFY_SOURCE")
    hardening.set_defaults(run=check_hardening, elf=True)
    libraries = sub.add_parser("libraries", help="an ELF file's shared libraries")
    libraries.add_argument("--readelf", default="readelf")
    libraries.set_defaults(run=check_libraries, elf=True)
    for p in sub.choices.values():
        p.add_argument("file")
    opts = ap.parse_args()
    if getattr(opts, "elf", False) and not is_elf(opts.file):
        print(f"{opts.check}: skipped, {opts.file} is not an ELF file")
        sys.exit(77)
    problems = opts.run(opts)
    for problem in problems:
        print(f"{opts.file}: {problem}")
    print(f"{opts.check}: {'FAILED' if problems else 'ok'}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
