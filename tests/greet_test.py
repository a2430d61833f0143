#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Black-box tests for greet.

Run against any build of the program:

    tests/greet_test.py --exe build/greet
    tests/greet_test.py --exe greet.exe --runner wine --platform win32 Model

GREET_EXE, GREET_RUNNER and GREET_PLATFORM stand in for the options.
Anything after the options goes to unittest (a class or test name, -v, -k).
"""

import argparse
import codecs
import os
import random
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from typing import NamedTuple

GREETING = b"Hello world"
WORD_MAX = 39
# The C locale's white space, which is what ends or precedes a word.
WHITE = b" \t\n\v\f\r"
TIMEOUT = 60
TMUX = shutil.which("tmux")


class Platform(NamedTuple):
    address: bytes  # pattern of the whole "%p" text
    newline: bytes  # a line end as it reaches the pipe
    pointer: int  # bytes in an address
    windows: bool


# What each build's address text and line end look like; the cases below
# are the same for all of them.
PLATFORMS = {
    "linux64": Platform(rb"0x[0-9a-f]{1,16}", b"\n", 8, False),
    "linux32": Platform(rb"0x[0-9a-f]{1,8}", b"\n", 4, False),
    "win32": Platform(rb"[0-9A-F]{8}", b"\r\n", 4, True),
    "win64": Platform(rb"[0-9A-F]{16}", b"\r\n", 8, True),
}


def options():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", default=os.environ.get("GREET_EXE"))
    ap.add_argument("--runner", default=os.environ.get("GREET_RUNNER", ""),
                    help="command line to run the program under, e.g. wine")
    ap.add_argument("--platform", choices=PLATFORMS,
                    default=os.environ.get("GREET_PLATFORM", "linux64"))
    opts, rest = ap.parse_known_args()
    if not opts.exe:
        ap.error("no program to test: give --exe or set GREET_EXE")
    return opts, rest


# Read first: the skips below depend on what is under test.
OPTS, UNITTEST_ARGS = options()
EXE = os.path.abspath(OPTS.exe)
RUNNER = shlex.split(OPTS.runner)
PLATFORM = PLATFORMS[OPTS.platform]


class Run(NamedTuple):
    out: bytes
    err: bytes
    status: int


def command(args=()):
    return [*RUNNER, EXE, *args]


def run(data=b"", args=(), **kw):
    kw.setdefault("stdout", subprocess.PIPE)
    for tries in range(3 if PLATFORM.windows else 1, 0, -1):
        p = subprocess.run(command(args), input=data, stderr=subprocess.PIPE,
                           timeout=TIMEOUT, **kw)
        # greet.exe writes its greeting first, and exits with 9, 17 or 255:
        # with nothing written and another status, wine never started it,
        # as a loaded wine now and then does not.
        if not (tries > 1 and p.stdout == b"" and kw["stdout"] == subprocess.PIPE
                and p.returncode not in (9, 17, 255)):
            break
    return Run(p.stdout, p.stderr, p.returncode)


def cut(stored, following, encoding):
    """How many bytes at the end of a full word begin a character that the
    word does not finish: in UTF-8, only where the byte after the word goes
    on with that character; in a console's other code pages, always."""
    decoder = codecs.getincrementaldecoder(encoding)("replace")
    decoder.decode(stored)
    tail = decoder.getstate()[0]
    if not tail or encoding != "utf-8":
        return len(tail)
    try:
        codecs.getincrementaldecoder(encoding)().decode(tail + following)
    except UnicodeDecodeError:
        return 0
    return len(tail) if following else 0


def model(data, encoding="utf-8"):
    """The word greet should echo for this input, as the README says: the
    first word, at most 39 bytes of it, less a last character that byte 39
    falls inside; read in this encoding, and up to a NUL."""
    if PLATFORM.windows:
        data = data.split(b"\x1a", 1)[0]  # a text stream's end
    word = data.lstrip(WHITE)
    for i, c in enumerate(word):
        if c in WHITE:
            word = word[:i]
            break
    stored = word[:WORD_MAX]
    if len(stored) == WORD_MAX:
        stored = stored[:WORD_MAX - cut(stored, word[WORD_MAX:WORD_MAX + 1], encoding)]
    return stored.split(b"\0", 1)[0]


def transcript(*lines):
    """Pattern for a whole run's output; the address is group 1."""
    nl = re.escape(PLATFORM.newline)
    body = b"".join(re.escape(line) + nl for line in lines)
    return re.compile(re.escape(GREETING) + body +
                      b"(" + PLATFORM.address + b")" + nl, re.S)


def read_until(fd, want, timeout=TIMEOUT):
    """Read fd until it holds want; fail rather than wait forever."""
    got = b""
    while want not in got:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            raise AssertionError(f"waited for {want!r}, have {got!r}")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise AssertionError(f"end of output before {want!r}: {got!r}")
        got += chunk
    return got


def read_all(fd, until=None):
    """Read fd to its end, or until it holds until."""
    got = b""
    while until is None or until not in got:
        ready, _, _ = select.select([fd], [], [], TIMEOUT)
        if not ready:
            raise AssertionError(f"no end of output after {got!r}")
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        got += chunk
    return got


class Case(unittest.TestCase):
    def assertGreets(self, res, word, msg=None):
        """A good run: the whole output, no errors, status from the address."""
        m = transcript(word).fullmatch(res.out)
        self.assertIsNotNone(m, f"{msg or ''} output {res.out!r}, status {res.status}, "
                                f"errors {res.err[-300:]!r}")
        self.assertEqual(res.err, b"", msg)
        self.assertEqual(res.status, len(m[1]) + 1, msg)
        return m[1]

    def assertAllGreet(self, cases):
        """(input, word, what) each: the runs side by side, each a good run
        echoing its word."""
        with ThreadPoolExecutor(max_workers=8) as pool:
            results = list(pool.map(run, (data for data, _, _ in cases)))
        for (data, word, what), res in zip(cases, results):
            with self.subTest(what):
                self.assertGreets(res, word)


class Echo(Case):
    """What is read from standard input and echoed."""

    def test_words(self):
        cases = [
            (b"hello\n", b"hello"),
            (b"hello", b"hello"),
            (b"two words\n", b"two"),
            (b"first\nsecond\n", b"first"),
            (b"crlf\r\nnext\r\n", b"crlf"),
            (b"\xc3\xa9t\xc3\xa9 \x80\xff", b"\xc3\xa9t\xc3\xa9"),
            (b"\x80\x9f\xa0\xfe\xff", b"\x80\x9f\xa0\xfe\xff"),
            (b"a" * 39, b"a" * 39),
            (b"b" * 39 + b" tail", b"b" * 39),
            (b"c" * 40, b"c" * 39),
            (b"d" * 39 + b"X more", b"d" * 39),
            (b"e" * 5000 + b"\n", b"e" * 39),
            # A NUL is part of the word as read, and ends it as written.
            (b"ab\0cd ef", b"ab"),
            (b"\0abc", b""),
            (b"x" * 38 + b"\0" + b"y" * 10, b"x" * 38),
        ]
        cases += [(ws * 3 + b"word" + ws, b"word") for ws in
                  (bytes([c]) for c in WHITE)]
        cases.append((b" \t\n\v\f\r\r\n\n  mixed", b"mixed"))
        for data, word in cases:
            with self.subTest(data=data[:60]):
                self.assertGreets(run(data), word)

    def test_whole_characters(self):
        """A word is cut at 39 bytes, or before the character that byte 39
        falls inside, where the bytes are UTF-8."""
        russian = "достопримечательность".encode()  # 21 letters, 42 bytes
        emoji = "\N{GRINNING FACE}".encode() * 10  # 40 bytes
        kanji = "漢字".encode() * 7  # 14 kanji, 42 bytes
        cases = [
            (russian, russian[:38]),
            (emoji, emoji[:36]),
            (kanji, kanji[:39]),
            (b"q" * 45, b"q" * 39),
            (b"\xc3" * 40, b"\xc3" * 39),  # not UTF-8
            (b"x" * 38 + "é".encode("latin-1") + b"tude", b"x" * 38 + b"\xe9"),
            (b"x" * 38 + b"\xd1 \x81", b"x" * 38 + b"\xd1"),  # 39 bytes, then a space
            (b"x" * 38 + b"\xd1", b"x" * 38 + b"\xd1"),  # 39 bytes, then the line end
            (b"x" * 38 + b"\xe0\x80\x80", b"x" * 38 + b"\xe0"),  # overlong
            (b"x" * 37 + b"\xed\xa0\x80", b"x" * 37 + b"\xed\xa0"),  # a surrogate
            (b"x" * 38 + b"\xf4\x90\x80\x80", b"x" * 38 + b"\xf4"),  # past U+10FFFF
            (b"\x80" * 45, b"\x80" * 39),
        ]
        # A character of 2, 3 and 4 bytes starting at byte 37, 38 and 39.
        for char in ("é", "€", "\N{GRINNING FACE}"):
            char = char.encode()
            for start in (37, 38, 39):
                data = b"a" * (start - 1) + char + b"b" * 5
                fits = start - 1 + len(char) <= WORD_MAX
                cases.append((data, data[:WORD_MAX] if fits else b"a" * (start - 1)))
        for data, word in cases:
            with self.subTest(data=data):
                self.assertGreets(run(data + b"\n"), word)

    def test_no_word(self):
        for data in (b"", b" ", b"\n", b"\n\n\n", WHITE * 100):
            with self.subTest(data=data[:20]):
                self.assertGreets(run(data), b"")

    @unittest.skipIf(PLATFORM.windows, "wine takes a closed descriptor for files of its own")
    def test_closed_stdin(self):
        self.assertGreets(run(None, stdin=None, preexec_fn=lambda: os.close(0)), b"")

    def test_endless_word(self):
        """A writer that never stops: greet takes what it needs and ends."""
        fed = 0

        def feed():
            nonlocal fed
            chunk = b"z" * 4096
            try:
                while True:
                    p.stdin.write(chunk)
                    fed += len(chunk)
            except OSError:
                pass

        with subprocess.Popen(command(), bufsize=0, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE) as p:
            writer = threading.Thread(target=feed, daemon=True)
            writer.start()
            try:
                out, err = p.stdout.read(), p.stderr.read()
                status = p.wait(TIMEOUT)
            finally:
                p.kill()
            writer.join(TIMEOUT)
        self.assertFalse(writer.is_alive())
        self.assertGreets(Run(out, err, status), b"z" * 39)
        # A pipe's worth and a buffer, not everything on offer.
        self.assertLess(fed, 1 << 20)


class LeadBytes(Case):
    """Byte 39 at each kind of byte a UTF-8 character may begin with."""

    # What may begin a UTF-8 character: a range of lead bytes, a range of
    # second bytes after them, and the length of the character that the two
    # begin (0: none).
    LEADS = [
        (range(0x80, 0xC0), range(0x80, 0xC0), 0),
        (range(0xC0, 0xC2), range(0x80, 0xC0), 0),
        (range(0xC2, 0xE0), range(0x80, 0xC0), 2),
        (range(0xE0, 0xE1), range(0xA0, 0xC0), 3),
        (range(0xE0, 0xE1), range(0x80, 0xA0), 0),
        (range(0xE1, 0xED), range(0x80, 0xC0), 3),
        (range(0xED, 0xEE), range(0x80, 0xA0), 3),
        (range(0xED, 0xEE), range(0xA0, 0xC0), 0),
        (range(0xEE, 0xF0), range(0x80, 0xC0), 3),
        (range(0xF0, 0xF1), range(0x90, 0xC0), 4),
        (range(0xF0, 0xF1), range(0x80, 0x90), 0),
        (range(0xF1, 0xF4), range(0x80, 0xC0), 4),
        (range(0xF4, 0xF5), range(0x80, 0x90), 4),
        (range(0xF4, 0xF5), range(0x90, 0xC0), 0),
        (range(0xF5, 0x100), range(0x80, 0xC0), 0),
    ]
    PREFIXES = {"ASCII": b"a" * WORD_MAX,
                "Latin-1": "été-".encode("latin-1") * WORD_MAX}

    def test_lead_bytes(self):
        """Byte 39 inside the first bytes of a character: the word ends
        before it where the next byte goes on with it, whatever came before;
        else it is cut at 39 bytes."""
        cases = []
        for leads, seconds, length in self.LEADS:
            for lead in {leads[0], leads[-1]}:
                for second in {seconds[0], seconds[-1]}:
                    for held in range(1, max(length, 3)):
                        begun = bytes([lead, second, 0x80, 0x80][:held])
                        goes_on = second if held == 1 else 0x80
                        for name, prefix in self.PREFIXES.items():
                            # Its last byte ASCII, which no character goes on from.
                            before = prefix[-(WORD_MAX - held):]
                            # Where no character begins, only a byte that
                            # would go on with one could mislead.
                            for after in (goes_on, 0xC3)[:2 if held < length else 1]:
                                cut = held < length and after == goes_on
                                data = before + begun + bytes([after]) + b"zz\n"
                                ending = data[WORD_MAX - 4:].hex(" ")
                                cases.append((data, before if cut else data[:WORD_MAX],
                                              f"{name} prefix, ending {ending}"))
        self.assertAllGreet(cases)

    def test_stray_byte_anywhere(self):
        """A byte that is not UTF-8, at any of bytes 1 to 38, leaves the cut
        before a character that straddles byte 39 as it is."""
        cases = []
        for stray in (0xFF, 0xE9, 0x80):
            for at in range(WORD_MAX - 1):
                before = bytearray(b"a" * (WORD_MAX - 1))
                before[at] = stray
                data = bytes(before) + "é".encode() + b"\n"
                cases.append((data, bytes(before), f"{data!r}"))
        self.assertAllGreet(cases)


class Streams(Case):
    """Standard output that cannot be written."""

    def assertFails(self, res):
        # -1 from main, as a Unix shell sees it, and nothing said about it.
        self.assertEqual(res.status, 255)
        self.assertEqual(res.err, b"")

    @unittest.skipIf(PLATFORM.windows, "wine reports writes to /dev/full as done")
    def test_full_device(self):
        with open("/dev/full", "wb") as full:
            self.assertFails(run(b"word\n", stdout=full))

    @unittest.skipIf(PLATFORM.windows, "wine takes a closed descriptor for files of its own")
    def test_closed_stdout(self):
        self.assertFails(run(b"word\n", stdout=None, preexec_fn=lambda: os.close(1)))

    def test_stdout_to_file(self):
        """Fully buffered output still arrives whole, in order."""
        with tempfile.TemporaryFile() as f:
            res = run(b"  filed away\n", stdout=f)
            f.seek(0)
            self.assertGreets(res._replace(out=f.read()), b"filed")


class Arguments(Case):
    """Arguments are never read; only where argv[1] lives is shown."""

    ARGS = [
        [],
        ["ONE"],
        ["ONE", "TWO", "THREE"],
        ["%s%n%x"],
        ["%p%p%p%p", "%99999999d", "\\n"],
        ["QQ" * 10000],
        ["ARG%d" % i for i in range(3000)],
    ]

    def test_arguments_unread(self):
        for args in self.ARGS:
            with self.subTest(args=[a[:20] for a in args[:3]], count=len(args)):
                res = run(b"word\n", args)
                self.assertGreets(res, b"word")
                for arg in set(args):
                    self.assertNotIn(arg.encode(), res.out)

    @unittest.skipIf(RUNNER or PLATFORM.windows, "needs greet as a Linux process of its own")
    def test_address_is_argv_1(self):
        """The kernel starts the stack with argc, then argv: argv + 1 is two slots up."""
        for args in self.ARGS[:3]:
            with self.subTest(count=len(args)):
                with subprocess.Popen(command(args), stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE) as p:
                    out = read_until(p.stdout.fileno(), GREETING)
                    with open(f"/proc/{p.pid}/stat", "rb") as f:
                        stat = f.read()
                    start_stack = int(stat.rsplit(b")", 1)[1].split()[25])
                    rest, err = p.communicate(b"word\n", TIMEOUT)
                if start_stack == 0:
                    self.skipTest("/proc hides the stack start here")
                address = self.assertGreets(Run(out + rest, err, p.returncode), b"word")
                self.assertEqual(int(address, 16), start_stack + 2 * PLATFORM.pointer)


class Console:
    """greet alone on a terminal, in a tmux pane, read as a person sees it."""

    def __init__(self, tmp, redirect="", cmd=None):
        conf = os.path.join(tmp, "tmux.conf")
        with open(conf, "w") as f:
            # Keep the pane once greet ends, for its last screen, and say
            # nothing over what greet left there.
            f.write("set -g remain-on-exit on\nset -g remain-on-exit-format ''\n")
        self.tmux = [TMUX, "-S", os.path.join(tmp, "tmux"), "-f", conf]
        self.errors = os.path.join(tmp, "errors")
        self.status = os.path.join(tmp, "status")
        # The shell keeps greet's status: tmux 3.3 can miss the end of the
        # process it started, though it sees the terminal close.
        run = (f"{shlex.join(cmd or command())} 2>{shlex.quote(self.errors)}{redirect};"
               f" echo $? >{shlex.quote(self.status)}")
        subprocess.run([*self.tmux, "new-session", "-d", "-x", "100", "-y", "30", run],
                       check=True, timeout=TIMEOUT)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        subprocess.run([*self.tmux, "kill-server"], capture_output=True, timeout=TIMEOUT)

    def query(self, fmt):
        return subprocess.run([*self.tmux, "display-message", "-p", fmt], check=True,
                              capture_output=True, timeout=TIMEOUT).stdout.decode().strip()

    def screen(self):
        """The lines on the screen, less trailing blanks."""
        text = subprocess.run([*self.tmux, "capture-pane", "-p", "-J"], check=True,
                              capture_output=True, timeout=TIMEOUT).stdout
        lines = [line.rstrip() for line in text.split(b"\n")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait_for(self, done, what):
        deadline = time.monotonic() + TIMEOUT
        while not done():
            if time.monotonic() > deadline:
                raise AssertionError(f"waited for {what}; screen {self.screen()!r}")
            time.sleep(0.05)

    def raw(self):
        fd = os.open(self.query("#{pane_tty}"), os.O_RDONLY | os.O_NOCTTY)
        try:
            return not termios.tcgetattr(fd)[3] & termios.ICANON
        finally:
            os.close(fd)

    def type(self, text):
        # Wine's console takes the terminal over, in raw mode, a moment after
        # the program has started, and drops what was typed before.  Nowhere
        # else does the terminal's mode change.
        if PLATFORM.windows:
            self.wait_for(self.raw, "the console to take the terminal")
        subprocess.run([*self.tmux, "send-keys", "-l", text], check=True, timeout=TIMEOUT)
        subprocess.run([*self.tmux, "send-keys", "Enter"], check=True, timeout=TIMEOUT)

    def ended(self):
        """greet's exit status and standard error, once it has ended."""
        self.wait_for(lambda: self.query("#{pane_dead}") == "1", "greet to end")
        with open(self.status) as status, open(self.errors, "rb") as errors:
            return int(status.read()), errors.read()


@unittest.skipUnless(TMUX, "needs tmux")
class Terminal(Case):
    """A person at a terminal sees the greeting before typing."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_terminal_in_and_out(self):
        with Console(self.tmp) as console:
            console.wait_for(lambda: console.screen(), "the greeting")
            self.assertEqual(console.screen(), [GREETING])
            console.type("typed")
            status, err = console.ended()
            screen = console.screen()
        # The terminal echoes the typing, then greet's own lines follow.
        self.assertEqual(screen[:2], [GREETING + b"typed", b"typed"], screen)
        self.assertEqual(len(screen), 3, screen)
        self.assertRegex(screen[2], b"^" + PLATFORM.address + b"$")
        self.assertEqual(status, len(screen[2]) + 1)
        self.assertEqual(err, b"")

    def typed_piped_out(self, typed, cmd=None, tries=3):
        """What greet writes to a pipe, its status and its errors, when a
        person types this at the terminal."""
        tmp = tempfile.mkdtemp(dir=self.tmp)
        fifo = os.path.join(tmp, "out")
        os.mkfifo(fifo)
        with Console(tmp, " >" + shlex.quote(fifo), cmd) as console:
            out = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            try:
                got = read_all(out, until=GREETING)
                if got == GREETING:
                    console.type(typed)
                    got += read_all(out)
            finally:
                os.close(out)
            status, err = console.ended()
        # Not a byte, not even the greeting, and not a status of greet's:
        # greet never ran. Under load, wine has failed now and then to
        # start a console's programs.
        if not got and status not in (9, 17, 255) and tries > 1 and PLATFORM.windows:
            return self.typed_piped_out(typed, cmd, tries - 1)
        self.assertEqual(got[:len(GREETING)], GREETING,
                         f"status {status}, errors {err[-300:]!r}")
        return Run(got, err, status)

    def test_terminal_in_pipe_out(self):
        self.assertGreets(self.typed_piped_out("  piped out"), b"piped")

    # Words typed at a console in each code page.  Those after a ring of a's
    # put byte 39 inside a character, or where a character's bytes would be
    # the start of one in UTF-8.
    CONSOLE_WORDS = {
        437: ["a" * 38 + "├│", "a" * 37 + "Ññü"],
        850: ["a" * 38 + "Ã©", "a" * 38 + "õé"],
        1252: ["a" * 38 + "Ã©", "a" * 38 + "ñ€"],
        932: ["a" * 35 + "眩ませる", "a" * 38 + "ﾂア", "漢" * 20],
        936: ["a" * 35 + "岚白菜", "汉字" * 10],
        949: ["a" * 35 + "聖거가", "한국어" * 7],
        950: ["a" * 35 + "遄天人", "漢字" * 10],
        65001: ["a" * 37 + "€x", "достопримечательность", "\N{GRINNING FACE}" * 10],
    }

    @unittest.skipUnless(PLATFORM.windows, "needs a Windows console")
    def test_console_code_pages(self):
        """A console reads in its code page, and that decides what a
        character is: UTF-8 in 65001, two bytes at most in a double-byte
        page, one byte in any other."""
        exe = "Z:" + EXE.replace("/", "\\")
        for page, words in self.CONSOLE_WORDS.items():
            encoding = "utf-8" if page == 65001 else f"cp{page}"
            for typed in words:
                with self.subTest(page=page, typed=typed):
                    # wine's console reads the terminal in its locale's
                    # encoding. chcp by its path: cmd's search for it has
                    # failed once, on a loaded machine.
                    cmd = ["env", "LANG=C.UTF-8", *RUNNER, "cmd", "/c",
                           rf"C:\windows\system32\chcp.com {page} >nul & {exe}"]
                    read = typed.encode(encoding)
                    self.assertGreets(self.typed_piped_out(typed, cmd), model(read, encoding))


class Model(Case):
    """Random inputs against a model of the behaviour."""

    SEED = int(os.environ.get("GREET_SEED", "20261218"))
    COUNT = 400
    # Any byte but white space (0x1a too, which ends a Windows text stream).
    BYTES = bytes(c for c in range(0x100) if c not in WHITE)
    # Characters of 2, 3 and 4 bytes in UTF-8, surrogates aside.
    CODE_POINTS = [(0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF), (0x10000, 0x10FFFF)]

    def piece(self, rng):
        """A byte, a Latin-1 letter or a UTF-8 character: words of all three
        put characters across byte 39 after bytes that are not UTF-8."""
        kind = rng.randrange(3)
        if kind == 0:
            return bytes([rng.choice(self.BYTES)])
        if kind == 1:
            return bytes([rng.randint(0xA0, 0xFF)])
        return chr(rng.randint(*rng.choice(self.CODE_POINTS))).encode()

    def sample(self, rng):
        parts = []
        for _ in range(rng.randint(0, 4)):
            parts.append(bytes(rng.choice(WHITE) for _ in range(rng.randint(0, 6))))
            length = rng.choice([0, 1, 5, 38, 39, 40, 41, 80, rng.randint(1, 300)])
            word = b""
            while len(word) < length:
                word += self.piece(rng)
            parts.append(word)
        return b"".join(parts)

    def test_random_inputs(self):
        rng = random.Random(self.SEED)
        inputs = [self.sample(rng) for _ in range(self.COUNT)]
        self.assertAllGreet([(data, model(data), f"seed {self.SEED}, input {n}: {data!r}")
                             for n, data in enumerate(inputs)])


if __name__ == "__main__":
    result = unittest.main(argv=[sys.argv[0], *UNITTEST_ARGS], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # Tell CTest when nothing here could apply to this build.
    sys.exit(77 if result.testsRun == len(result.skipped) else 0)
