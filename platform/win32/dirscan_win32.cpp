// The scan's directory lister on Windows: a directory handle per open directory, each
// opened relative to its parent's handle (NtCreateFile with a root directory) so no depth
// is out of reach, its entries read with their attributes in one pass
// (FileIdBothDirectoryInfo), names converted between UTF-16 and UTF-8 here. A root and a
// path given whole take the \\?\ form.
//
// Differences from POSIX, all of the system's making: a directory's own size is 0; the
// attributes of an entry are those the directory's listing held when it was read; hard
// links are not counted (links is 1). Name-surrogate reparse points (symbolic links,
// junctions, mount points) are links, and so is one whose tag is not told; other reparse
// points are the file or folder they are.

#include "dirscan.h"

#include <string>
#include <vector>

#include "utf8_win32.h"
#include "winapi.h"

#include <winternl.h>

struct ScanDir {
    HANDLE handle;
    std::wstring path; // \\?\ form, without a final separator unless it is a drive's root
    std::uint64_t volume;
    std::vector<EntryAttributes> entries; // what the listing said of each name, in order
};

namespace {

thread_local ScanFault lastFault = ScanFault::None;

ScanFault FaultOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ScanFault::Missing;
    case ERROR_DIRECTORY:
        return ScanFault::NotFolder;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return ScanFault::Denied;
    case ERROR_TOO_MANY_OPEN_FILES:
        return ScanFault::NoDescriptors;
    case ERROR_FILENAME_EXCED_RANGE:
        return ScanFault::TooLong;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ScanFault::LinkLoop;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
        return ScanFault::InputOutput;
    default:
        return ScanFault::Other;
    }
}

// Records the reason of the last Win32 error and returns `result`, for the failing returns.
template <typename T> T Failed(T result) {
    lastFault = FaultOf(GetLastError());
    return result;
}

template <typename T> T FailedWith(ScanFault fault, T result) {
    lastFault = fault;
    return result;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A reparse point whose tag is not told (0, as Wine gives it) is taken for a link: the
// scan must never follow one.
EntryKind KindOf(DWORD attributes, DWORD reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag))) {
        return EntryKind::Link;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return EntryKind::Other;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory : EntryKind::File;
}

std::uint64_t Join(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Opens `path` itself (never what a final link leads to) with `access`.
HANDLE OpenNoFollow(const std::wstring& path, DWORD access) {
    return CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The attributes of the open file or folder `h`.
bool Describe(HANDLE h, EntryAttributes* out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag);
    }
    FILE_STANDARD_INFO standard{};
    const bool sized =
        GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
    out->kind = KindOf(info.dwFileAttributes, tag.ReparseTag);
    out->size = out->kind == EntryKind::Directory ? 0 : Join(info.nFileSizeHigh, info.nFileSizeLow);
    out->allocated =
        sized && standard.AllocationSize.QuadPart > 0 && out->kind != EntryKind::Directory
            ? static_cast<std::uint64_t>(standard.AllocationSize.QuadPart)
            : 0;
    out->volume = info.dwVolumeSerialNumber;
    out->fileId = Join(info.nFileIndexHigh, info.nFileIndexLow);
    out->links = info.nNumberOfLinks > 0 ? info.nNumberOfLinks : 1;
    return true;
}

// Opens the entry `name` of the open directory `parent` itself, never what a link there
// leads to; INVALID_HANDLE_VALUE when it cannot be opened so.
HANDLE OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG options) {
    UNICODE_STRING unicode;
    unicode.Buffer = const_cast<wchar_t*>(name.data());
    unicode.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    if (name.empty() || name.size() * sizeof(wchar_t) > 0xFFFF) {
        return FailedWith(ScanFault::TooLong, INVALID_HANDLE_VALUE);
    }
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE h = nullptr;
    const NTSTATUS result = NtCreateFile(
        &h, access | SYNCHRONIZE, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
            FILE_OPEN_FOR_BACKUP_INTENT,
        nullptr, 0);
    if (result < 0) {
        lastFault = FaultOf(RtlNtStatusToDosError(result));
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// Keeps the open folder `h` as a ScanDir named `path` if it is the very directory
// `expected` describes; closes it otherwise.
ScanDir* AdoptIfSame(HANDLE h, std::wstring path, const EntryAttributes& expected) {
    if (h == INVALID_HANDLE_VALUE) {
        return nullptr; // the reason is recorded
    }
    EntryAttributes found;
    if (!Describe(h, &found) || found.kind != EntryKind::Directory ||
        (expected.fileId != 0 &&
         (found.volume != expected.volume || found.fileId != expected.fileId))) {
        CloseHandle(h);
        return FailedWith<ScanDir*>(ScanFault::Changed, nullptr);
    }
    return new ScanDir{h, std::move(path), found.volume, {}};
}

// Keeps the folder `path`, opened without following a link, if it is the very directory
// `expected` describes.
ScanDir* OpenIfSame(const std::wstring& path, const EntryAttributes& expected) {
    HANDLE h = OpenNoFollow(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    if (h == INVALID_HANDLE_VALUE) {
        return Failed<ScanDir*>(nullptr);
    }
    EntryAttributes found;
    if (!Describe(h, &found) || found.kind != EntryKind::Directory ||
        (expected.fileId != 0 &&
         (found.volume != expected.volume || found.fileId != expected.fileId))) {
        CloseHandle(h);
        return FailedWith<ScanDir*>(ScanFault::Changed, nullptr);
    }
    return new ScanDir{h, path, found.volume, {}};
}

bool IsDotOrDotDot(const wchar_t* name, std::size_t length) {
    return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

} // namespace

ScanFault LastScanFault() {
    return lastFault;
}

ScanDir* OpenScanRoot(const char* path, EntryAttributes* self) {
    std::wstring full = win32_layer::LongPath(*path ? path : ".");
    // The root given by the user is followed if it is a link, as any path of the user's.
    HANDLE h = CreateFileW(full.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return Failed<ScanDir*>(nullptr);
    }
    if (!Describe(h, self) || self->kind != EntryKind::Directory) {
        CloseHandle(h);
        return FailedWith<ScanDir*>(ScanFault::NotFolder, nullptr);
    }
    if (full.size() > 1 && full.back() == L'\\' && full[full.size() - 2] != L':') {
        full.pop_back();
    }
    return new ScanDir{h, full, self->volume, {}};
}

ScanDir* OpenScanChild(ScanDir* parent, const char* name, const EntryAttributes& seen) {
    const std::wstring wide = win32_layer::ToUtf16(name);
    std::wstring path = parent->path;
    if (path.back() != L'\\') {
        path += L'\\';
    }
    return AdoptIfSame(OpenRelative(parent->handle, wide,
                                    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_DIRECTORY_FILE),
                       path + wide, seen);
}

ScanDir* OpenScanChildDescribed(ScanDir* parent, const char* name, EntryAttributes* found) {
    ScanDir* dir = OpenScanChild(parent, name, EntryAttributes{}); // no file id: no check
    if (dir && !Describe(dir->handle, found)) {
        CloseScanDir(dir);
        return Failed<ScanDir*>(nullptr);
    }
    return dir;
}

bool QueryScanChild(ScanDir* parent, const char* name, EntryAttributes* out) {
    HANDLE h = OpenRelative(parent->handle, win32_layer::ToUtf16(name), FILE_READ_ATTRIBUTES, 0);
    if (h == INVALID_HANDLE_VALUE) {
        return false; // the reason is recorded
    }
    const bool ok = Describe(h, out);
    CloseHandle(h);
    return ok;
}

ScanDir* OpenScanParent(ScanDir* dir, const EntryAttributes& expected) {
    const std::size_t cut = dir->path.find_last_of(L'\\');
    // "\\?\C:\" and "\\?\UNC\server\share" have no parent to climb to.
    if (cut == std::wstring::npos || cut + 1 >= dir->path.size() || cut <= 4 ||
        dir->path[cut - 1] == L':') {
        if (cut != std::wstring::npos && cut > 0 && dir->path[cut - 1] == L':' &&
            cut + 1 < dir->path.size()) {
            return OpenIfSame(dir->path.substr(0, cut + 1), expected);
        }
        return FailedWith<ScanDir*>(ScanFault::Missing, nullptr);
    }
    return OpenIfSame(dir->path.substr(0, cut), expected);
}

void CloseScanDir(ScanDir* dir) {
    CloseHandle(dir->handle);
    delete dir;
}

bool ReadScanNames(ScanDir* dir, EntryNames& names) {
    names.clear();
    dir->entries.clear();
    alignas(8) static thread_local char buffer[64 * 1024];
    bool any = false;
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(dir->handle, kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        any = true;
        for (std::size_t at = 0;;) {
            const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            const std::size_t length = e->FileNameLength / sizeof(wchar_t);
            if (!IsDotOrDotDot(e->FileName, length)) {
                const std::string name =
                    win32_layer::ToUtf8(std::wstring_view(e->FileName, length));
                names.add(name.data(), name.size());
                EntryAttributes a;
                // For a reparse point the listing holds the tag where the EA size would be.
                a.kind = KindOf(e->FileAttributes, e->EaSize);
                a.size = a.kind == EntryKind::Directory
                             ? 0
                             : static_cast<std::uint64_t>(e->EndOfFile.QuadPart);
                a.allocated = a.kind == EntryKind::Directory
                                  ? 0
                                  : static_cast<std::uint64_t>(e->AllocationSize.QuadPart);
                a.volume = dir->volume;
                a.fileId = static_cast<std::uint64_t>(e->FileId.QuadPart);
                a.links = 1;
                dir->entries.push_back(a);
            }
            if (e->NextEntryOffset == 0) {
                break;
            }
            at += e->NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES || any || Failed(false);
}

bool QueryScanEntry(ScanDir* dir, const EntryNames& names, std::size_t index,
                    EntryAttributes* out) {
    if (dir->entries.size() == names.count() && index < dir->entries.size()) {
        *out = dir->entries[index];
        return true;
    }
    HANDLE h =
        OpenRelative(dir->handle, win32_layer::ToUtf16(names.name(index)), FILE_READ_ATTRIBUTES, 0);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = Describe(h, out);
    CloseHandle(h);
    return ok;
}

bool QueryScanPath(const char* path, EntryAttributes* out) {
    HANDLE h = OpenNoFollow(win32_layer::LongPath(*path ? path : "."), FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) {
        return Failed(false);
    }
    const bool ok = Describe(h, out);
    CloseHandle(h);
    return ok;
}

unsigned ScanOpenLimit() {
    // Handles are bounded only by memory; this is far above what the scan keeps.
    return 1u << 16;
}

unsigned ScanOpenNow() {
    return 0; // handles count against no limit of the scan's
}

unsigned ScanCpuCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) {
        return 1;
    }
    return static_cast<unsigned>(__builtin_popcountll(static_cast<unsigned long long>(process)));
}

void ScanCpuRelax() {
    __builtin_ia32_pause();
}
