// Entry kinds on Windows: the attributes of the path itself, asked through a handle opened
// on the entry, never on what a link leads to, with the \\?\ form, so any name and any
// length work. Links are the reparse points that stand for another name (symbolic links,
// junctions, mount points, and one whose tag is not told), as in the scan.
#include "entry_kind.h"

#include "utf8_win32.h"
#include "winapi.h"

EntryKind KindOfEntry(const char* path) {
    if (!path || *path == '\0') {
        return EntryKind::Other;
    }
    HANDLE h =
        CreateFileW(win32_layer::LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return EntryKind::Other;
    }
    FILE_ATTRIBUTE_TAG_INFO info{};
    const bool known = GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info);
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!known) {
        return EntryKind::Other;
    }
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (info.ReparseTag == 0 || IsReparseTagNameSurrogate(info.ReparseTag))) {
        return EntryKind::Link;
    }
    if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::Directory;
    }
    return (info.FileAttributes & FILE_ATTRIBUTE_DEVICE) != 0 || type != FILE_TYPE_DISK
               ? EntryKind::Other
               : EntryKind::File;
}
