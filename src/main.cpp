/*
 * greet: say hello, echo one word, print where argv[1] lives.
 */

/*
 * Only the C header: any libstdc++ header would pull in the toolchain's
 * replacement stdio on MinGW, and the platform's own is wanted there.
 */
#include <stdio.h>

int
main(int, char *argv[])
{
	char word[40] = {};

	printf("Hello world");
	/* A prompt: it must be seen before we block, even through a pipe. */
	fflush(stdout);

	/* No match leaves word empty, which is what is echoed then. */
	[[maybe_unused]] int matched = scanf("%39s", word);
	puts(word);

	int n = printf("%p\n", static_cast<void *>(argv + 1));
	/* The status claims the line was written; make that true. */
	if (fflush(stdout) == EOF)
		return -1;
	return n;
}
