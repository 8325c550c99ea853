// The kernel calls of the directory listing and the start-up, on Windows: the A names that
// the portable code calls, taken over by versions of this layer that go through the W
// calls, so names are UTF-8 whatever the code page and paths work at any length, as on
// POSIX. Paths may use '/' or '\'; relative ones start from the working directory.
// Attribute queries describe a link itself, never its target, as the system's do.
// Any thread may call these; a search belongs to one thread at a time.
#pragma once

// The system's declarations first, so that the names below replace them from here on.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win32_layer {

// WIN32_FIND_DATAA with room for any NTFS name in UTF-8: 255 UTF-16 units take at most
// 765 bytes.
struct FindDataUtf8 {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0; // the reparse tag of a reparse point
    DWORD dwReserved1;
    char cFileName[MAX_PATH * 3];
    char cAlternateFileName[14 * 3];
};

// FindFirstFileA: the final component of `pattern` is a wildcard or a plain name, as for
// the system's call; the records carry the attributes, times and size of each entry.
HANDLE FindFirstFileUtf8(LPCSTR pattern, FindDataUtf8* data);
BOOL FindNextFileUtf8(HANDLE search, FindDataUtf8* data);
DWORD GetFileAttributesUtf8(LPCSTR path);
BOOL GetFileAttributesExUtf8(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data);

} // namespace win32_layer

#define WIN32_FIND_DATAA win32_layer::FindDataUtf8
#define FindFirstFileA win32_layer::FindFirstFileUtf8
#define FindNextFileA win32_layer::FindNextFileUtf8
#define GetFileAttributesA win32_layer::GetFileAttributesUtf8
#define GetFileAttributesExA win32_layer::GetFileAttributesExUtf8
