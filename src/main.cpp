/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * greet: say hello, echo one word, print where argv[1] lives.
 */

/*
 * Only the C header: any libstdc++ header would pull in the toolchain's
 * replacement stdio on MinGW, and the platform's own is wanted there.
 */
#include <stdio.h>

int
main(int /* argc */, char *argv[])
{
	char word[40] = {};

	printf("Hello world");
	/*
	 * A prompt: it must be seen before we block, even through a pipe.
	 * fflush(NULL), not fflush(stdout): stdout is the only stream written,
	 * and naming it would cost a symbol lookup at every start.
	 */
	fflush(NULL); // NOLINT(cert-err33-c): the last flush reports it

	/* 39 bytes and the NUL fill word; with no match it stays empty. */
	[[maybe_unused]] int matched = scanf("%39s", word);
	puts(word);

	int n = printf("%p\n", static_cast<void *>(argv + 1));
	/* The status says the line was written: flush, so that it was. */
	if (fflush(NULL) == EOF)
		return -1;
	return n;
}
