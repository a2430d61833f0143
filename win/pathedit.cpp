/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * pathedit: puts a folder on the system PATH or takes it off, for greet's
 * installer and uninstaller.
 *
 *	pathedit add|remove FOLDER
 *
 * NSIS's own string functions stop at 1,024 characters in Debian's build,
 * and a developer's PATH is often longer.  This reads and writes the whole
 * value, whatever its length, and keeps every other entry, empty ones and
 * unexpanded %VARIABLES% included, exactly as it was: "add" appends
 * ";FOLDER" and "remove" takes out each FOLDER entry with the separator
 * before it, which undoes "add" to the byte.  Running programs are told by
 * the installer, not here.
 */
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include <string>
#include <vector>

namespace
{

const wchar_t environment[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

/* Windows compares paths without regard to case. */
bool
same(const std::wstring &a, const std::wstring &b)
{
	return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()),
				    b.c_str(), static_cast<int>(b.size()),
				    TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring>
split(const std::wstring &path)
{
	std::vector<std::wstring> entries;
	size_t start = 0;
	for (size_t end; (end = path.find(L';', start)) != std::wstring::npos;
	     start = end + 1)
		entries.push_back(path.substr(start, end - start));
	entries.push_back(path.substr(start));
	return entries;
}

int
fail(const wchar_t *what, LSTATUS status)
{
	wchar_t text[256] = L"";
	FormatMessageW(
	    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
	    static_cast<DWORD>(status), 0, text, 256, nullptr);
	(void)fwprintf(stderr, L"pathedit: %ls: %ls\n", what, text);
	return 1;
}

/* Reads the PATH and its type, which may be missing; 0 if all went well. */
int
read_path(HKEY key, std::wstring &path, DWORD &type)
{
	/* Read until the value fits: it may grow between two calls. */
	for (DWORD size = 0;;) {
		std::vector<wchar_t> data(size / sizeof(wchar_t) + 1);
		const size_t bytes = data.size() * sizeof(wchar_t);
		DWORD got = static_cast<DWORD>(bytes);
		const LSTATUS status = RegQueryValueExW(
		    key, L"Path", nullptr, &type,
		    reinterpret_cast<BYTE *>(data.data()), &got);
		if (status == ERROR_FILE_NOT_FOUND) {
			type = REG_EXPAND_SZ;
			return 0;
		}
		if (status == ERROR_MORE_DATA) {
			size = got;
			continue;
		}
		if (status != ERROR_SUCCESS)
			return fail(L"cannot read PATH", status);
		if (type != REG_SZ && type != REG_EXPAND_SZ)
			return fail(L"PATH is not text", ERROR_INVALID_DATA);
		path.assign(data.data(), got / sizeof(wchar_t));
		while (!path.empty() && path.back() == L'\0')
			path.pop_back();
		return 0;
	}
}

/* The PATH with the folder added or taken out; false if it needs no change. */
bool
edited(const std::wstring &path, bool add, const std::wstring &folder,
       std::wstring &result)
{
	const std::vector<std::wstring> entries = split(path);
	const auto is_folder = [&](const std::wstring &entry) {
		return same(entry, folder);
	};
	if (add) {
		if (std::any_of(entries.begin(), entries.end(), is_folder))
			return false;
		result = path.empty() ? folder : path + L";" + folder;
		return true;
	}
	if (std::none_of(entries.begin(), entries.end(), is_folder))
		return false;
	bool first = true;
	for (const auto &entry : entries) {
		if (is_folder(entry))
			continue;
		if (!first)
			result += L';';
		result += entry;
		first = false;
	}
	return true;
}

/* Edits the PATH in the system environment's key; 0 if all went well. */
int
edit(HKEY key, bool add, const std::wstring &folder)
{
	DWORD type = REG_EXPAND_SZ;
	std::wstring path;
	if (const int status = read_path(key, path, type); status != 0)
		return status;
	std::wstring result;
	if (!edited(path, add, folder, result))
		return 0;
	const size_t bytes = (result.size() + 1) * sizeof(wchar_t);
	const LSTATUS status =
	    RegSetValueExW(key, L"Path", 0, type,
			   reinterpret_cast<const BYTE *>(result.c_str()),
			   static_cast<DWORD>(bytes));
	if (status != ERROR_SUCCESS)
		return fail(L"cannot write PATH", status);
	return 0;
}

} // namespace

int
wmain(int argc, wchar_t *argv[])
{
	if (argc != 3 ||
	    (wcscmp(argv[1], L"add") != 0 && wcscmp(argv[1], L"remove") != 0)) {
		(void)fwprintf(stderr, L"usage: pathedit add|remove FOLDER\n");
		return 2;
	}

	HKEY key = nullptr;
	const LSTATUS status =
	    RegOpenKeyExW(HKEY_LOCAL_MACHINE, environment, 0,
			  KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
	if (status != ERROR_SUCCESS)
		return fail(L"cannot open the system environment", status);
	const int result = edit(key, wcscmp(argv[1], L"add") == 0, argv[2]);
	RegCloseKey(key);
	return result;
}
