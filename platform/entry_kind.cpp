// The kind of an entry, as the scan's lister tells it: a click names the very kind the
// scan saw, by one rule on each platform.
#include "entry_kind.h"

#include "dirscan.h"

EntryKind KindOfEntry(const char* path) {
    EntryAttributes found;
    if (!path || *path == '\0' || !QueryScanPath(path, &found)) {
        return EntryKind::Other;
    }
    return found.kind;
}
