/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * windowtext: what a window shows in words, for the installer's test to
 * read its pages as a user reads them.
 *
 *	windowtext TITLE
 *
 * Writes the text of each visible control of the top-level window whose
 * title is TITLE, a line each, and for a progress bar "progress: N" with
 * its position in percent.  Exits with 1 if there is no such window.
 */
#include <windows.h>
/* After windows.h, whose types it uses. */
#include <commctrl.h>

#include <cstdio>

namespace
{

BOOL CALLBACK
show(HWND control, LPARAM /*unused*/)
{
	if (IsWindowVisible(control) == FALSE)
		return TRUE;
	char name[64];
	GetClassNameA(control, name, sizeof name);
	if (lstrcmpiA(name, PROGRESS_CLASSA) == 0) {
		const auto at = SendMessageA(control, PBM_GETPOS, 0, 0);
		const auto low = SendMessageA(control, PBM_GETRANGE, TRUE, 0);
		const auto high = SendMessageA(control, PBM_GETRANGE, FALSE, 0);
		std::printf("progress: %ld\n",
			    high > low ? static_cast<long>((at - low) * 100 /
							   (high - low))
				       : 0L);
		return TRUE;
	}
	/* WM_GETTEXT, which Windows carries to another process's control. */
	char text[4096];
	DWORD_PTR length = 0;
	if (SendMessageTimeoutA(control, WM_GETTEXT, sizeof text,
				reinterpret_cast<LPARAM>(text),
				SMTO_ABORTIFHUNG, 5000, &length) != 0 &&
	    length > 0)
		std::printf("%s\n", text);
	return TRUE;
}

} // namespace

int
main(int argc, char **argv)
{
	if (argc != 2)
		return 2;
	HWND window = FindWindowA(nullptr, argv[1]);
	if (window == nullptr)
		return 1;
	EnumChildWindows(window, show, 0);
	return 0;
}
