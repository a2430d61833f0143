# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What a manual page's roff source says, as its reader sees it: the words
that a rendering of it must keep, for the manual test and the package
tests alike."""

import re
import unicodedata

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
