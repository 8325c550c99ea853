// Entry kinds on Windows: the attributes of the path itself (a reparse point is not
// followed by GetFileAttributesW), asked with the wide call and the \\?\ form, so any
// name and any length work.
#include "entry_kind.h"

#include <windows.h>

#include <string>

namespace {

std::wstring ToWide(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), length);
    out.pop_back();
    return out;
}

} // namespace

EntryKind KindOfEntry(const char* path) {
    if (!path || *path == '\0') {
        return EntryKind::Other;
    }
    std::wstring wide = ToWide(path);
    if (wide.empty()) {
        return EntryKind::Other;
    }
    // Long paths only through the \\?\ form, which takes absolute paths with backslashes.
    if (wide.size() >= MAX_PATH) {
        wchar_t full[32768];
        const DWORD n = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
        if (n > 0 && n < 32768 && wide.compare(0, 4, L"\\\\?\\") != 0) {
            wide = std::wstring(L"\\\\?\\") + full;
        }
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return EntryKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return EntryKind::Link;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return EntryKind::Directory;
    }
    return attributes & FILE_ATTRIBUTE_DEVICE ? EntryKind::Other : EntryKind::File;
}
