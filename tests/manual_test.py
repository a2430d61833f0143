#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Renders manual pages with the command that renders greet's for Windows,
and fails on any warning from groff, or on a rendering that is not plain
UTF-8 text holding every word of the page that has a letter past ASCII.

    manual_test.py --page build/greet.1 --page tests/letters.1 groff -man ...
"""

import argparse
import re
import subprocess
import unicodedata

from shared import report

# A character as groff's Unicode escapes write it, \[u00FC] or \C'u00FC',
# or a letter and its combining accents, \[u0065_0301].
CODES = r"u([0-9A-F]{4,6}(?:_[0-9A-F]{4,6})*)"
UNICODE = rf"\\(?:\[{CODES}\]|C'{CODES}')"
# What prints nothing between the letters of a word: a change of font or
# size, and the escapes that are only there for the formatter.
JOINS = r"\\(?:f(?:\[[^]]*\]|\(..|.)|s[-+]?\d+|[&%:c])"
# Any other escape, which is no letter of a word beside it.
ESCAPE = r"\\(?:[(*]..|\[[^]]*\]|.)"


def words_past_ascii(page):
    """Each word of the roff source PAGE that holds a letter past ASCII,
    typed as it is or as a Unicode escape, as a reader sees it."""
    text = re.sub(r'\\".*', "", page)
    text = re.sub(UNICODE, lambda m: "".join(chr(int(c, 16))
                                             for c in (m[1] or m[2]).split("_")), text)
    text = re.sub(ESCAPE, " ", re.sub(JOINS, "", text))
    return sorted({w for w in re.findall(r"[^\W_]+", unicodedata.normalize("NFC", text))
                   if not w.isascii()})


def as_text(page, text):
    """What is wrong with TEXT, a rendering of the roff source PAGE read as
    plain text: a control character but a line end or a tab, which is an
    escape sequence or overstriking that a text viewer shows as it is; and
    each word past ASCII of the page that it lacks, a letter of it lost."""
    problems = [f"control character {c!r} in the text"
                for c in sorted(set(re.findall(r"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]", text)))]
    text = unicodedata.normalize("NFC", text)
    problems += [f"{w!r} is not in the text" for w in words_past_ascii(page)
                 if not re.search(rf"(?<![^\W_]){re.escape(w)}(?![^\W_])", text)]
    return problems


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
