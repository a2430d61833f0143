/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * marker: a program, and a DLL, that say they ran, for the installer's
 * test.  The program is put in the place of another greet's Uninstall.exe,
 * or beside planted DLLs, to show that a program that loads them by name
 * gets them; the DLL is planted beside setup under the names of DLLs that
 * setup loads.
 *
 *	marker [DLL...]
 *
 * The program makes the file C:\NAME.ran, NAME being its own file's, then
 * loads each DLL by its name alone, as Windows looks for it, and exits
 * with 0.  The DLL, built with MARKER_DLL defined, makes C:\NAME.loaded
 * once loaded.
 */
#include <windows.h>

namespace
{

void
mark(HMODULE self, const wchar_t *suffix)
{
	wchar_t path[MAX_PATH];
	const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
	const wchar_t *name = path;
	for (DWORD i = 0; i < n; i++)
		if (path[i] == L'\\')
			name = path + i + 1;
	wchar_t marker[MAX_PATH + 16] = L"C:\\";
	lstrcatW(marker, name);
	lstrcatW(marker, suffix);
	const HANDLE f =
	    CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
			FILE_ATTRIBUTE_NORMAL, nullptr);
	if (f != INVALID_HANDLE_VALUE)
		CloseHandle(f);
}

} // namespace

#ifdef MARKER_DLL
extern "C" BOOL WINAPI
DllMain(HINSTANCE self, DWORD why, LPVOID /*unused*/)
{
	if (why == DLL_PROCESS_ATTACH)
		mark(self, L".loaded");
	return TRUE;
}
#else
int
wmain(int argc, wchar_t **argv)
{
	mark(nullptr, L".ran");
	for (int i = 1; i < argc; i++)
		LoadLibraryW(argv[i]);
	return 0;
}
#endif
