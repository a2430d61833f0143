/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * The yardstick: greet's five steps as plain C would have them, with
 * nothing mended, built as a C programmer would build it.
 */
#include <stdio.h>

int
main(int argc, char *argv[])
{
	char word[40];

	(void)argc;
	printf("Hello world");
	/* Unbounded and unchecked, as it stands in plain C. */
	// cppcheck-suppress invalidscanf
	// NOLINTNEXTLINE(cert-err33-c,clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling)
	scanf("%s", word);
	puts(word);
	return printf("%p\n", (void *)(argv + 1));
}
