// What kind of entry a path names at this moment: for telling the display program what
// was clicked. Portable, over the scan's lister (QueryScanPath, dirscan.h), so the kind
// is the one the scan saw. Any thread.
#pragma once

#include <cstdint>

// One kind for the scan's lister (dirscan.h) and for this query.
enum class EntryKind : std::uint8_t {
    File,      // a regular file
    Directory, // a real directory, never a link to one
    Link,      // a symbolic link or other reparse point, whatever it leads to
    Other      // a FIFO, socket, device...
};

// The kind of the entry `path` names (bytes; UTF-8 on Windows), never following a final
// link: a symbolic link (a reparse point on Windows) is Link whatever it points to.
// Devices, pipes and sockets are Other, and so is a path that names nothing now or cannot
// be read. Paths of any length work.
EntryKind KindOfEntry(const char* path);

// "file", "directory", "link" or "other".
inline const char* EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::File:
        return "file";
    case EntryKind::Directory:
        return "directory";
    case EntryKind::Link:
        return "link";
    case EntryKind::Other:
        break;
    }
    return "other";
}
