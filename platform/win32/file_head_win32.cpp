// The start of a regular file, on Windows: the attributes before opening (a folder is not
// opened), then GetFileType on what was opened, so that a device or a pipe is never read.

#include "file_head.h"

#include "platform.h"
#include "utf8_win32.h"
#include "winapi.h"

namespace {

// Empties head as well, so bytes read before a failure never reach the caller alongside a refusal.
FileHeadStatus Refuse(std::string* head, std::string* why, std::string reason) {
    head->clear();
    *why = std::move(reason);
    return FileHeadStatus::Refused;
}

// A missing folder along the path counts the same as a missing file; both leave head and why
// empty.
bool Missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

FileHeadStatus ReadFileHead(const char* path, std::size_t limit, char stop, std::string* head,
                            std::string* why) {
    head->clear();
    why->clear();
    const std::wstring wide = win32_layer::LongPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return Missing(error) ? FileHeadStatus::Missing : Refuse(head, why, PlatformErrorText());
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return Refuse(head, why, "a folder, not a regular file");
    }
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The file can vanish between the attribute query and this open, so absence is tested again.
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return Missing(error) ? FileHeadStatus::Missing : Refuse(head, why, PlatformErrorText());
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return Refuse(head, why, "a device or a pipe, not a regular file");
    }
    constexpr std::size_t kChunk = 64 * 1024;
    // A limit of 0 skips the loop and gives Read with an empty head.
    while (head->size() < limit) {
        const std::size_t at = head->size();
        // With a limit of 100000, full reads ask for 65536 and then 34464 bytes; the cap also
        // keeps want within a DWORD.
        const std::size_t want = limit - at < kChunk ? limit - at : kChunk;
        head->resize(at + want);
        DWORD got = 0;
        if (!ReadFile(file, &(*head)[at], static_cast<DWORD>(want), &got, nullptr)) {
            // The text is taken before CloseHandle, which may change the last error.
            const std::string reason = PlatformErrorText();
            CloseHandle(file);
            return Refuse(head, why, reason);
        }
        // Drops the unfilled tail after a short read; only zero bytes mean the end.
        head->resize(at + got);
        // Earlier chunks held no stop, so the search starts at this one. Bytes after stop stay in
        // head.
        if (got == 0 || head->find(stop, at) != std::string::npos) {
            break;
        }
    }
    CloseHandle(file);
    return FileHeadStatus::Read;
}
