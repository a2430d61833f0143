/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * The floor: greet's job on x86-64 Linux with no C library at all, making
 * only the system calls a buffered greet makes through a pipe.  It writes
 * the greeting, reads once, writes the word and the address line together
 * and exits with that line's length.  Nothing is cheaper on this kernel.
 *
 *	cc -O2 -static -nostdlib -fno-stack-protector -fno-pie -no-pie \
 *	    -o floor floor.c
 */

typedef unsigned long word_t;

/* In the kernel's order. */
static long
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
syscall3(long nr, long a, long b, long c)
{
	long ret;

	__asm__ volatile("syscall"
			 : "=a"(ret)
			 : "a"(nr), "D"(a), "S"(b), "d"(c)
			 : "rcx", "r11", "memory");
	return ret;
}

enum { SYS_read = 0, SYS_write = 1, SYS_exit_group = 231 };

static int
white(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

/* Called from _start with the kernel's stack: argc, then argv. */
__attribute__((used, noreturn)) static void
start(const word_t *sp)
{
	/* As much as greet's stdio asks for in its one read. */
	char in[1024];
	char out[40 + 2 + 2 * sizeof(word_t) + 1];
	long n;
	long i = 0;
	long len = 0;
	long line;
	word_t address = (word_t)(sp + 2);
	word_t rest;
	long digits;

	syscall3(SYS_write, 1, (long)"Hello world", 11);
	n = syscall3(SYS_read, 0, (long)in, sizeof in);
	/* The kernel has filled in[0..n), which the analyser cannot see. */
	// NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage)
	while (i < n && white(in[i]))
		i++;
	while (i < n && len < 39 && !white(in[i]) && in[i] != '\0')
		out[len++] = in[i++];
	out[len++] = '\n';

	line = len;
	out[len++] = '0';
	out[len++] = 'x';
	for (digits = 1, rest = address; rest >>= 4;)
		digits++;
	for (i = digits; i-- > 0; address >>= 4)
		out[len + i] = "0123456789abcdef"[address & 15];
	len += digits;
	out[len++] = '\n';

	syscall3(SYS_write, 1, (long)out, len);
	for (;;)
		syscall3(SYS_exit_group, len - line, 0, 0);
}

__asm__(".globl _start\n"
	"_start:\n"
	"	mov %rsp, %rdi\n"
	"	and $-16, %rsp\n"
	"	call start\n");
