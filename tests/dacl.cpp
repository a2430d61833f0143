/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * dacl: who may do what to a file or folder, as Windows reads it back,
 * for the installer's test to check the rights setup gives a folder.
 *
 *	dacl PATH
 *
 * Writes PATH's owner and access list in SDDL, as one line.  Exits with 1
 * if they cannot be read.
 */
#include <windows.h>
/* After windows.h, whose types it uses. */
#include <sddl.h>

#include <cstdio>

int
wmain(int argc, wchar_t **argv)
{
	if (argc != 2)
		return 1;
	const SECURITY_INFORMATION wanted =
	    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
	DWORD size = 0;
	GetFileSecurityW(argv[1], wanted, nullptr, 0, &size);
	auto *sd =
	    static_cast<PSECURITY_DESCRIPTOR>(LocalAlloc(LMEM_FIXED, size));
	wchar_t *text = nullptr;
	if (sd == nullptr ||
	    GetFileSecurityW(argv[1], wanted, sd, size, &size) == FALSE ||
	    ConvertSecurityDescriptorToStringSecurityDescriptorW(
		sd, SDDL_REVISION_1, wanted, &text, nullptr) == FALSE) {
		(void)std::fprintf(stderr, "dacl: error %lu\n", GetLastError());
		return 1;
	}
	std::printf("%ls\n", text);
	return 0;
}
