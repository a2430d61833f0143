/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * greet: the whole program.  What it does is in its manual, man/greet.1.
 */

/*
 * Only C headers: any libstdc++ header would pull in the toolchain's
 * replacement stdio on MinGW, and the platform's own is wanted there.
 */
#include <stdio.h>
#ifdef _WIN32
#include <windows.h>
#endif

enum { WORD_MAX = 39 };

/* The length of the UTF-8 character that starts with this byte; 0 if none. */
static int
length(unsigned char lead)
{
	if (lead < 0x80)
		return 1;
	if (lead < 0xC2)
		return 0;
	if (lead < 0xE0)
		return 2;
	if (lead < 0xF0)
		return 3;
	return lead < 0xF5 ? 4 : 0;
}

/*
 * Whether lead[at] may stand at place at of the character that lead
 * starts.  The second byte after E0, ED, F0 and F4 has a narrower range,
 * so that no overlong form, surrogate or code point past U+10FFFF passes;
 * go_on() reads the next byte by the same ranges.
 */
static bool
follows(const unsigned char *lead, int at)
{
	const unsigned char c = lead[at];
	if (at == 1 && lead[0] == 0xE0)
		return c >= 0xA0 && c <= 0xBF;
	if (at == 1 && lead[0] == 0xED)
		return c >= 0x80 && c <= 0x9F;
	if (at == 1 && lead[0] == 0xF0)
		return c >= 0x90 && c <= 0xBF;
	if (at == 1 && lead[0] == 0xF4)
		return c >= 0x80 && c <= 0x8F;
	return c >= 0x80 && c <= 0xBF;
}

/*
 * How many bytes of a character the full word ends with, where byte 39
 * falls inside a UTF-8 character that it does not finish; 0 if none.  A
 * continuation byte is never a lead byte, so that character starts at most
 * three bytes back, and what comes before it does not matter.
 */
static int
cut_short(const unsigned char *word)
{
	int lead = WORD_MAX - 1;
	while (lead > WORD_MAX - 4 && word[lead] >= 0x80 && word[lead] <= 0xBF)
		lead--;
	const int held = WORD_MAX - lead;
	if (held >= length(word[lead]))
		return 0;
	for (int at = 1; at < held; at++)
		if (!follows(word + lead, at))
			return 0;
	return held;
}

/*
 * Reads the next byte if it may stand at place at of the character that
 * lead starts, and says whether it did; any other byte stays unread.
 */
static bool
go_on(const unsigned char *lead, int at)
{
#ifdef _WIN32
	/* msvcrt's scanf matches no byte past 0x7F in a scanset: peek. */
	const int next = getc(stdin);
	unsigned char character[4] = {lead[0]};
	character[at] = static_cast<unsigned char>(next);
	if (next != EOF && follows(character, at))
		return true;
	if (next != EOF)
		(void)ungetc(next, stdin); /* one byte back always fits */
	return false;
#else
	/*
	 * Not a peek with getc and ungetc, for which glibc would bind three
	 * more symbols at every start.
	 */
	int taken = 0;
	[[maybe_unused]] int matched =
	    scanf(at > 1	    ? "%*1[\x80-\xBF]%n"
		  : lead[0] == 0xE0 ? "%*1[\xA0-\xBF]%n"
		  : lead[0] == 0xED ? "%*1[\x80-\x9F]%n"
		  : lead[0] == 0xF0 ? "%*1[\x90-\xBF]%n"
		  : lead[0] == 0xF4 ? "%*1[\x80-\x8F]%n"
				    : "%*1[\x80-\xBF]%n",
		  &taken);
	return taken == 1;
#endif
}

/*
 * The word fills the buffer: if its last character goes on past it, cut
 * that character off rather than echo a part of it, as far as the bytes
 * tell.  Anything else is left as it is.
 */
static void
whole(char *word)
{
	const auto *w = reinterpret_cast<const unsigned char *>(word);
#ifdef _WIN32
	/*
	 * A console reads in its own code page; only 65001 is UTF-8.  In a
	 * double-byte one (Shift-JIS, GBK) a trail byte may look like a lead
	 * byte, so the walk starts at the front, and a last lead byte has lost
	 * its trail byte.  A single-byte one has no lead byte, and nothing is
	 * cut.  A pipe's encoding is unknown: UTF-8 is the likeliest.
	 */
	DWORD mode = 0;
	if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0) {
		const UINT page = GetConsoleCP();
		if (page != CP_UTF8) {
			for (int i = 0; i < WORD_MAX; i++)
				if (IsDBCSLeadByteEx(page, w[i]) != 0 &&
				    ++i == WORD_MAX)
					word[WORD_MAX - 1] = '\0';
			return;
		}
	}
#endif
	const int held = cut_short(w);
	if (held > 0 && go_on(w + WORD_MAX - held, held))
		word[WORD_MAX - held] = '\0';
}

int
main(int /* argc */, char *argv[])
{
	char word[WORD_MAX + 1] = {};

	printf("Hello world");
	/*
	 * A prompt: it must be seen before we block, even through a pipe.
	 * fflush(NULL), not fflush(stdout): stdout is the only stream written,
	 * and naming it would cost a symbol lookup at every start.
	 */
	fflush(NULL); // NOLINT(cert-err33-c): the last flush reports it

	/* 39 bytes and the NUL fill word; with no match it stays empty. */
	[[maybe_unused]] int matched = scanf("%39s", word);
	if (word[WORD_MAX - 1] != '\0')
		whole(word);
	puts(word);

	int n = printf("%p\n", static_cast<void *>(argv + 1));
	/* The status says the line was written: flush, so that it was. */
	if (fflush(NULL) == EOF)
		return -1;
	return n;
}
