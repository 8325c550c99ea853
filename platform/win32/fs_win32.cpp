// Directory search and attribute queries on Windows, through the W calls: names cross as
// UTF-8, paths take the \\?\ form, so no name and no depth is out of reach.
#include "winapi.h"

#include <cstring>
#include <string>

#include "utf8_win32.h"

namespace win32_layer {

namespace {

// Copies `name` into `out` of `size` bytes, NUL included; false when it does not fit.
bool CopyName(const std::string& name, char* out, std::size_t size) {
    if (name.size() >= size) {
        return false;
    }
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    return true;
}

bool Convert(const WIN32_FIND_DATAW& from, FindDataUtf8* to) {
    to->dwFileAttributes = from.dwFileAttributes;
    to->ftCreationTime = from.ftCreationTime;
    to->ftLastAccessTime = from.ftLastAccessTime;
    to->ftLastWriteTime = from.ftLastWriteTime;
    to->nFileSizeHigh = from.nFileSizeHigh;
    to->nFileSizeLow = from.nFileSizeLow;
    to->dwReserved0 = from.dwReserved0;
    to->dwReserved1 = from.dwReserved1;
    to->cAlternateFileName[0] = '\0';
    return CopyName(ToUtf8(from.cFileName), to->cFileName, sizeof to->cFileName) &&
           CopyName(ToUtf8(from.cAlternateFileName), to->cAlternateFileName,
                    sizeof to->cAlternateFileName);
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

HANDLE FindFirstFileUtf8(LPCSTR pattern, FindDataUtf8* data) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The folder takes the long form; the last component is matched, not resolved.
    const std::string full(pattern);
    std::size_t cut = full.size();
    while (cut > 0 && !IsSeparator(full[cut - 1])) {
        --cut;
    }
    const std::string last = full.substr(cut);
    if (last.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring wide = LongPath(cut == 0 ? std::string(".") : full.substr(0, cut));
    if (wide.empty() || wide.back() != L'\\') {
        wide += L'\\';
    }
    wide += ToUtf16(last);

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return search;
    }
    if (!Convert(found, data)) {
        FindClose(search);
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    return search;
}

BOOL FindNextFileUtf8(HANDLE search, FindDataUtf8* data) {
    WIN32_FIND_DATAW found;
    if (!FindNextFileW(search, &found)) {
        return FALSE;
    }
    if (!Convert(found, data)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesUtf8(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesW(LongPath(path).c_str());
}

BOOL GetFileAttributesExUtf8(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return GetFileAttributesExW(LongPath(path).c_str(), level, data);
}

} // namespace win32_layer
