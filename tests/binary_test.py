#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Checks on the built greet file itself, read with binutils.

    binary_test.py imports   --objdump i686-w64-mingw32-objdump greet.exe
    binary_test.py resource  --version X.Y.Z --copyright "Copyright (c) ..." greet.exe
    binary_test.py hardening --cxx g++ --flags "-O2" --source src/main.cpp greet
    binary_test.py hardening --objdump x86_64-w64-mingw32-objdump greet.exe
    binary_test.py libraries --readelf readelf greet
    binary_test.py no-glibc --readelf readelf greet

A check that cannot apply to the file (an ELF check on a PE file) exits 77.
The hardening of an ELF file is held against a probe, greet's own source
built by the same compiler with every protection it gives: greet must have
all the probe has.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

from shared import report, run


def pe_imports(objdump, exe):
    """{dll: {function, ...}} from the import table."""
    imports, dll = {}, None
    for line in run(objdump, "-p", exe).splitlines():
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


def check_helper(opts):
    """The installer's PATH helper: small, nothing but the system's two
    DLLs that a few registry calls need, and a windows program, for which
    Windows opens no console window."""
    imports = pe_imports(opts.objdump, opts.file)
    problems = []
    subsystem = re.search(r"^Subsystem\s+\S+\s+\((.*)\)", run(opts.objdump, "-p", opts.file), re.M)
    if not subsystem or subsystem[1] != "Windows GUI":
        problems.append(f"subsystem {subsystem and subsystem[1]!r}, want 'Windows GUI'")
    if set(imports) != {"kernel32.dll", "advapi32.dll"}:
        problems.append(f"imports DLLs {sorted(imports)}, want KERNEL32.dll and ADVAPI32.dll")
    size = os.path.getsize(opts.file)
    if size > 32 * 1024:
        problems.append(f"{size} bytes, more than 32 KB")
    return problems


def check_resource(opts):
    """The version resource, as exiftool reads it: what Windows shows in
    the file's Properties."""
    fields = {"FileVersion": opts.version, "ProductVersion": opts.version,
              "ProductName": "greet", "OriginalFileName": "greet.exe",
              "CompanyName": "The greet developers",
              "LegalCopyright": opts.copyright}
    read = json.loads(run(opts.exiftool, "-j", *(f"-{f}" for f in fields),
                           "-FileDescription", opts.file))[0]
    problems = [f"{name} {read.get(name)!r}, want {want!r}" for name, want in fields.items()
                if str(read.get(name)) != want]
    if not read.get("FileDescription"):
        problems.append("no FileDescription")
    return problems


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def elf_dynamic(readelf, path):
    """(tag, value) pairs of the dynamic section."""
    pairs = []
    for line in run(readelf, "-dW", path).splitlines():
        if m := re.match(r"\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)", line):
            pairs.append((m[1], m[2]))
    return pairs


def elf_protections(opts, path):
    """The protections that an ELF file shows it was built with."""
    found = set()
    dynamic = elf_dynamic(opts.readelf, path)
    flags = " ".join(v for tag, v in dynamic if tag in ("FLAGS", "FLAGS_1")).split()
    if re.search(r"Type:\s+DYN\b", run(opts.readelf, "-hW", path)) and "PIE" in flags:
        found.add("position-independent executable")
    if {"BIND_NOW", "NOW"} & set(flags):
        found.add("BIND_NOW")
    segments = {}
    for line in run(opts.readelf, "-lW", path).splitlines():
        fields = line.split()
        if fields and fields[0].startswith("GNU_"):
            segments[fields[0]] = " ".join(fields[6:-1])
    if "GNU_RELRO" in segments:
        found.add("RELRO")
    if "GNU_STACK" in segments and "E" not in segments["GNU_STACK"]:
        found.add("non-executable stack")
    # Control-flow protection, as the linker keeps it only where every
    # object linked in has it: IBT and SHSTK on x86, BTI and PAC on ARM.
    for m in re.finditer(r"(x86|AArch64) feature: (.*)", run(opts.readelf, "-nW", path)):
        found |= {f"{m[1]} {feature.strip()}" for feature in m[2].split(",")}
    # Landing pads that indirect branches must hit: IBT's on x86, BTI's or
    # PAC's on ARM. They show in the code even where the notes do not.
    main = re.search(r"<main>:\n(.*?)(\n\n|$)", run(opts.objdump, "-d", path), re.S)
    if main and re.search(r"\b(endbr(32|64)|paci[ab]sp|bti)\b", main[1]):
        found.add("control-flow landing pads")
    symbols = set()
    for args in (["-D"], []):
        p = subprocess.run([opts.nm, *args, path], capture_output=True, text=True)
        symbols |= {line.split()[-1].split("@")[0] for line in p.stdout.splitlines() if line.strip()}
    if "__stack_chk_fail" in symbols:
        found.add("stack protector")
    if "__printf_chk" in symbols:
        found.add("fortified printf")
    return found


# How distributions ask a compiler for hardening; each one the compiler
# refuses for this target is left out.
HARDENING = ["-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection",
             "-mbranch-protection=standard", "-fPIE", "-Wl,-z,relro", "-Wl,-z,now",
             "-Wl,-z,noexecstack"]


def probe(opts, tmp):
    """greet's own source, built with all the hardening this compiler
    gives for this target and this kind of build."""
    source = opts.source
    base = [*shlex.split(opts.cxx), *shlex.split(opts.flags)]
    link = ["-static-pie"] if opts.static else ["-pie"]

    def builds(flags):
        p = subprocess.run([*base, *flags, "-o", os.path.join(tmp, "probe"), source],
                           capture_output=True, text=True)
        return p.returncode == 0

    accepted = [flag for flag in HARDENING if builds([flag, *link, "-Werror"])]
    # Fortification is asked for with a macro, which no compiler refuses;
    # it shows only where compiler and C library support it.
    if not builds([*accepted, "-U_FORTIFY_SOURCE", "-D_FORTIFY_SOURCE=2", *link]):
        raise SystemExit(f"cannot build the probe with {base}")
    return os.path.join(tmp, "probe")


def check_elf_hardening(opts):
    """Every protection the compiler gives greet's source, greet has."""
    with tempfile.TemporaryDirectory() as tmp:
        possible = elf_protections(opts, probe(opts, tmp))
    has = elf_protections(opts, opts.file)
    print(f"hardening: this toolchain gives {', '.join(sorted(possible)) or 'nothing'}")
    return [f"no {name}, which this toolchain gives" for name in sorted(possible - has)]


def check_pe_hardening(opts):
    """ASLR with a relocation table, DEP, and on 64 bits high-entropy ASLR,
    as objdump reads them from the PE header."""
    header = run(opts.objdump, "-p", opts.file)
    flags = set(re.findall(r"^\t{2,}(\w+)$", header, re.M))
    wanted = {"DYNAMIC_BASE", "NX_COMPAT"}
    if re.search(r"^Magic\s+020b\b", header, re.M):  # PE32+
        wanted.add("HIGH_ENTROPY_VA")
    problems = [f"no {name}" for name in sorted(wanted - flags)]
    relocations = re.search(r"^Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation", header, re.M)
    if "relocations stripped" in header or not relocations or not int(relocations[1], 16):
        problems.append("no relocation table: the loader cannot move it")
    return problems


def check_hardening(opts):
    return (check_elf_hardening if is_elf(opts.file) else check_pe_hardening)(opts)


def interpreter(readelf, path):
    """The dynamic loader that the file names, or None."""
    m = re.search(r"Requesting program interpreter: (.+)\]", run(readelf, "-lW", path))
    return m and m[1]


def check_libraries(opts):
    """Nothing loaded but the C library: no C++ runtime, libm or libgcc_s.
    Some processors take the stack guard from the dynamic loader, which is
    loaded anyway; each names it its own way, as the file's interpreter."""
    needed = [re.search(r"\[(.*)\]", v)[1] for tag, v in elf_dynamic(opts.readelf, opts.file)
              if tag == "NEEDED"]
    loader = interpreter(opts.readelf, opts.file)
    extra = [lib for lib in needed if not re.fullmatch(r"libc\.so\.\d+", lib)
             and not (loader and lib == os.path.basename(loader))]
    return [f"needs {', '.join(extra)}"] if extra else []


# What glibc leaves in a program it is part of or loads it: its version
# tags, its name, its loaders and its shared library.
GLIBC_TRACES = re.compile(rb"GLIBC_[0-9A-Z_.]+|glibc|GNU C Library|ld-linux[\w.-]*|ld64\.so"
                          rb"|\bld\.so\.1|libc\.so\.6")


def check_no_glibc(opts):
    """A program on another C library: no glibc in it, no loader for it."""
    problems = []
    if interpreter(opts.readelf, opts.file):
        problems.append("has a program interpreter")
    with open(opts.file, "rb") as f:
        traces = sorted({m.decode(errors="replace") for m in GLIBC_TRACES.findall(f.read())})
    if traces:
        problems.append(f"holds {', '.join(traces)}")
    return problems + check_libraries(opts)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="check", required=True)
    imports = sub.add_parser("imports", help="a PE file's import table")
    imports.add_argument("--objdump", default="objdump")
    imports.set_defaults(check_file=check_imports)
    helper = sub.add_parser("helper", help="the installer's PATH helper")
    helper.add_argument("--objdump", default="objdump")
    helper.set_defaults(check_file=check_helper)
    resource = sub.add_parser("resource", help="a PE file's version resource")
    resource.add_argument("--exiftool", default="exiftool")
    resource.add_argument("--version", required=True)
    resource.add_argument("--copyright", required=True)
    resource.set_defaults(check_file=check_resource)
    hardening = sub.add_parser("hardening", help="an ELF or PE file's hardening")
    hardening.add_argument("--readelf", default="readelf")
    hardening.add_argument("--nm", default="nm")
    hardening.add_argument("--objdump", default="objdump")
    hardening.add_argument("--cxx", default="c++", help="the compiler greet was built with")
    hardening.add_argument("--flags", default="",
                           help="its flags for this build, less the hardening")
    hardening.add_argument("--source", help="greet's source, for the probe")
    hardening.add_argument("--static", action="store_true", help="greet is statically linked")
    hardening.set_defaults(check_file=check_hardening)
    libraries = sub.add_parser("libraries", help="an ELF file's shared libraries")
    libraries.add_argument("--readelf", default="readelf")
    libraries.set_defaults(check_file=check_libraries, elf=True)
    no_glibc = sub.add_parser("no-glibc", help="an ELF file built on another C library")
    no_glibc.add_argument("--readelf", default="readelf")
    no_glibc.set_defaults(check_file=check_no_glibc, elf=True)
    for p in sub.choices.values():
        p.add_argument("file")
    opts = ap.parse_args()
    if getattr(opts, "elf", False) and not is_elf(opts.file):
        print(f"{opts.check}: skipped, {opts.file} is not an ELF file")
        sys.exit(77)
    report(opts.check, opts.check_file(opts), opts.file)


if __name__ == "__main__":
    main()
