/* SPDX-FileCopyrightText: 2026 The greet developers */
/* SPDX-License-Identifier: MIT */
/*
 * pathedit: puts a folder on the PATH of the system or of the user, takes
 * it off, or says whether it is there, for greet's installer and
 * uninstaller.
 *
 *	pathedit add|remove|holds system|user FOLDER
 *
 * NSIS's own string functions stop at 1,024 characters in Debian's build,
 * and a developer's PATH is often longer.  This reads and writes the whole
 * value, whatever its length, and keeps every other entry, empty ones and
 * unexpanded %VARIABLES% included, exactly as it was: "add" appends
 * ";FOLDER" and "remove" takes out each FOLDER entry with the separator
 * before it, which undoes "add" to the byte.  An entry is FOLDER in any
 * case, quoted, and with a backslash after it, as Windows reads it.  A
 * user PATH left empty is deleted, as it was before greet added to it.
 * Running programs are told by the installer, not here.
 *
 * It is a helper that the installer unpacks, runs and deletes, so it is
 * small: no C runtime, only KERNEL32 and ADVAPI32.  It is a windows
 * program, not a console one, so that no console window opens while it
 * runs: it writes nothing, and its exit status is 0 or the system's
 * error code (ERROR_BAD_ARGUMENTS for a wrong command line), which the
 * installer shows.  "holds" exits with 0 if the folder is on that PATH,
 * ERROR_NOT_FOUND if it is not, or the error that kept it from reading it.
 */
#include <windows.h>

namespace
{

const wchar_t system_environment[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t user_environment[] = L"Environment";

size_t
characters_in(const wchar_t *s)
{
	size_t n = 0;
	while (s[n] != L'\0')
		n++;
	return n;
}

/*
 * A folder's name as Windows reads it in a PATH: without the double quotes
 * that may enclose it, nor the backslashes that may end it, but a root's.
 */
const wchar_t *
trimmed(const wchar_t *s, size_t &length)
{
	if (length >= 2 && s[0] == L'"' && s[length - 1] == L'"') {
		s++;
		length -= 2;
	}
	while (length > 0 && s[length - 1] == L'\\' &&
	       !(length >= 2 && s[length - 2] == L':'))
		length--;
	return s;
}

bool
same(const wchar_t *a, size_t a_length, const wchar_t *b, size_t b_length)
{
	/* Windows compares paths without regard to case, and "C:\x" and C:\x\
	 * are the folder C:\x: a PATH edited by hand has all three. */
	a = trimmed(a, a_length);
	b = trimmed(b, b_length);
	return CompareStringOrdinal(a, static_cast<int>(a_length), b,
				    static_cast<int>(b_length),
				    TRUE) == CSTR_EQUAL;
}

wchar_t *
allocate(size_t characters)
{
	return static_cast<wchar_t *>(
	    HeapAlloc(GetProcessHeap(), 0, characters * sizeof(wchar_t)));
}

/* A PATH value: its text, without terminators, and its registry type. */
struct Path {
	wchar_t *text = nullptr;
	size_t length = 0;
	DWORD type = REG_EXPAND_SZ;
};

/* Reads the PATH; a missing one is empty.  0 if all went well, else the
 * error. */
int
read_path(HKEY key, Path &path)
{
	/* Read until the value fits: it may grow between two calls. */
	for (DWORD size = 0;;) {
		const DWORD capacity = size / sizeof(wchar_t) + 1;
		path.text = allocate(capacity);
		if (path.text == nullptr)
			return ERROR_OUTOFMEMORY;
		DWORD got = capacity * sizeof(wchar_t);
		const LSTATUS status =
		    RegQueryValueExW(key, L"Path", nullptr, &path.type,
				     reinterpret_cast<BYTE *>(path.text), &got);
		if (status == ERROR_FILE_NOT_FOUND) {
			path.type = REG_EXPAND_SZ;
			path.length = 0;
			return 0;
		}
		if (status == ERROR_MORE_DATA) {
			HeapFree(GetProcessHeap(), 0, path.text);
			size = got;
			continue;
		}
		if (status != ERROR_SUCCESS)
			return static_cast<int>(status);
		if (path.type != REG_SZ && path.type != REG_EXPAND_SZ)
			return ERROR_INVALID_DATA;
		path.length = got / sizeof(wchar_t);
		while (path.length > 0 && path.text[path.length - 1] == L'\0')
			path.length--;
		return 0;
	}
}

/* Whether the PATH has the folder as one of its entries. */
bool
holds(const wchar_t *path, size_t characters, const wchar_t *folder,
      size_t folder_length)
{
	for (size_t start = 0, end = 0; end <= characters; end++) {
		if (end == characters || path[end] == L';') {
			if (same(path + start, end - start, folder,
				 folder_length))
				return true;
			start = end + 1;
		}
	}
	return false;
}

/*
 * Into result (room for characters + folder_length + 2), the PATH with the
 * folder added or taken out; its length.
 */
size_t
edited(const wchar_t *path, size_t characters, bool add, const wchar_t *folder,
       size_t folder_length, wchar_t *result)
{
	size_t n = 0;
	if (add) {
		for (size_t i = 0; i < characters; i++)
			result[n++] = path[i];
		if (characters > 0)
			result[n++] = L';';
		for (size_t i = 0; i < folder_length; i++)
			result[n++] = folder[i];
	} else {
		bool first = true;
		for (size_t start = 0, end = 0; end <= characters; end++) {
			if (end != characters && path[end] != L';')
				continue;
			if (!same(path + start, end - start, folder,
				  folder_length)) {
				if (!first)
					result[n++] = L';';
				for (size_t i = start; i < end; i++)
					result[n++] = path[i];
				first = false;
			}
			start = end + 1;
		}
	}
	result[n] = L'\0';
	return n;
}

int
edit(HKEY key, bool add, bool user, const wchar_t *folder)
{
	Path path;
	if (const int status = read_path(key, path); status != 0)
		return status;
	const size_t folder_length = characters_in(folder);
	if (holds(path.text, path.length, folder, folder_length) == add)
		return 0;
	wchar_t *result = allocate(path.length + folder_length + 2);
	if (result == nullptr)
		return ERROR_OUTOFMEMORY;
	const size_t n =
	    edited(path.text, path.length, add, folder, folder_length, result);
	const size_t bytes = (n + 1) * sizeof(wchar_t);
	const LSTATUS status =
	    user && n == 0
		? RegDeleteValueW(key, L"Path")
		: RegSetValueExW(key, L"Path", 0, path.type,
				 reinterpret_cast<const BYTE *>(result),
				 static_cast<DWORD>(bytes));
	if (status != ERROR_SUCCESS)
		return static_cast<int>(status);
	return 0;
}

int
look(HKEY key, const wchar_t *folder)
{
	Path path;
	if (const int status = read_path(key, path); status != 0)
		return status;
	return holds(path.text, path.length, folder, characters_in(folder))
		   ? 0
		   : ERROR_NOT_FOUND;
}

/*
 * The next argument of a command line, which ends at white space outside
 * double quotes; nullptr at the end.  The line is cut in place.  No file
 * name holds a double quote, so none is escaped.
 */
wchar_t *
next(wchar_t *&line)
{
	while (*line == L' ' || *line == L'\t')
		line++;
	if (*line == L'\0')
		return nullptr;
	wchar_t *argument = line;
	wchar_t *out = line;
	bool quoted = false;
	for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'));
	     line++) {
		if (*line == L'"')
			quoted = !quoted;
		else
			*out++ = *line;
	}
	if (*line != L'\0')
		line++;
	*out = L'\0';
	return argument;
}

bool
is(const wchar_t *a, const wchar_t *b)
{
	return same(a, characters_in(a), b, characters_in(b));
}

int
run()
{
	wchar_t *line = GetCommandLineW();
	next(line); /* the program */
	const wchar_t *action = next(line);
	const wchar_t *scope = next(line);
	const wchar_t *folder = next(line);
	if (folder == nullptr || next(line) != nullptr ||
	    !(is(action, L"add") || is(action, L"remove") ||
	      is(action, L"holds")) ||
	    !(is(scope, L"system") || is(scope, L"user"))) {
		return ERROR_BAD_ARGUMENTS;
	}
	const bool user = is(scope, L"user");
	const HKEY root = user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
	const wchar_t *name = user ? user_environment : system_environment;
	HKEY key = nullptr;
	if (is(action, L"holds")) {
		/* Only read: a user with no Environment key has no PATH. */
		const LSTATUS status =
		    RegOpenKeyExW(root, name, 0, KEY_QUERY_VALUE, &key);
		if (status == ERROR_FILE_NOT_FOUND)
			return ERROR_NOT_FOUND;
		if (status != ERROR_SUCCESS)
			return static_cast<int>(status);
		const int result = look(key, folder);
		RegCloseKey(key);
		return result;
	}
	const LSTATUS status = RegCreateKeyExW(root, name, 0, nullptr, 0,
					       KEY_QUERY_VALUE | KEY_SET_VALUE,
					       nullptr, &key, nullptr);
	if (status != ERROR_SUCCESS)
		return static_cast<int>(status);
	const int result = edit(key, is(action, L"add"), user, folder);
	RegCloseKey(key);
	return result;
}

} // namespace

/* The entry point of a windows program, in place of the C runtime's. */
extern "C" void
WinMainCRTStartup()
{
	ExitProcess(static_cast<UINT>(run()));
}
