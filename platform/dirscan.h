// Listing directories for the scan: a directory is opened relative to its open parent, all
// its names are read in one pass, and each entry's attributes come from one query relative
// to the directory, never following a link. The scan builds its tree from what this hands
// out; nothing here knows of trees. Portable declaration; one implementation per platform.
//
// Ownership: a ScanDir belongs to whoever opened it, until CloseScanDir (ScanDirHandle
// closes it when its owner goes). Names and attributes are the caller's own copies.
// Threads: any thread may call any function. One ScanDir may serve several threads at once
// for OpenScanChild and QueryScanEntry (distinct or not); ReadScanNames, OpenScanParent and
// CloseScanDir need it to themselves.
// Names are bytes, handed over unchanged (on Windows: UTF-8 from the system's UTF-16).
// Failures: every call that returns null or false says why in LastScanFault, for the
// calling thread, until its next failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "entry_kind.h"

// What one query tells of an entry, at once.
struct EntryAttributes {
    EntryKind kind = EntryKind::Other;
    std::uint64_t size = 0;      // bytes; a link's own size, never its target's
    std::uint64_t allocated = 0; // bytes of disk space allocated to it
    std::uint64_t volume = 0;    // the file system it lives on
    std::uint64_t fileId = 0;    // its number on that file system; 0 when the platform cannot tell
    std::uint32_t links = 1;     // hard links to it
};

// The names of one directory, in the order the system hands them out, "." and ".." left
// out. Each name is stored with a NUL after it, and a hint: the listing said it was a
// directory. Only a hint, from the time of the listing, and false where the platform's
// listing does not tell.
class EntryNames {
  public:
    std::size_t count() const { return offsets_.size(); }
    bool directoryHint(std::size_t i) const { return hints_[i] != 0; }
    const char* name(std::size_t i) const { return bytes_.data() + offsets_[i]; }
    std::size_t length(std::size_t i) const {
        std::size_t end = i + 1 < offsets_.size() ? offsets_[i + 1] : bytes_.size();
        return end - offsets_[i] - 1;
    }
    void clear() {
        bytes_.clear();
        offsets_.clear();
        hints_.clear();
    }
    void add(const char* name, std::size_t length, bool directoryHint = false) {
        offsets_.push_back(static_cast<std::uint32_t>(bytes_.size()));
        bytes_.insert(bytes_.end(), name, name + length);
        bytes_.push_back('\0');
        hints_.push_back(directoryHint ? 1 : 0);
    }

  private:
    std::vector<char> bytes_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint8_t> hints_;
};

// Why a call failed, in the terms a user is told.
enum class ScanFault : std::uint8_t {
    None,
    Missing,       // nothing of that name (any more)
    NotFolder,     // a file or another non-directory (any more)
    Changed,       // another directory than the one seen: moved or swapped meanwhile
    Denied,        // permission denied
    NoDescriptors, // the process holds as many files as its limit allows
    TooLong,       // a path or name too long for the system
    InputOutput,   // the device failed to read
    Other,         // anything else
    // Only from OpenScanRoot, which follows a final link and so tells what it met:
    DanglingLink, // a link to nothing
    LinkLoop,     // links that lead back to themselves
    Fifo,         // a named pipe
    Device,       // a character or block device
    Socket,       // a socket
};

// Why the calling thread's last failed call of this file failed; None before any.
ScanFault LastScanFault();

// A few words for `fault`: "permission denied", "a link to nothing"...
inline const char* ScanFaultText(ScanFault fault) {
    switch (fault) {
    case ScanFault::None:
        return "no error";
    case ScanFault::Missing:
        return "no such file or folder";
    case ScanFault::NotFolder:
        return "not a folder";
    case ScanFault::Changed:
        return "moved or replaced during the scan";
    case ScanFault::Denied:
        return "permission denied";
    case ScanFault::NoDescriptors:
        return "too many open files";
    case ScanFault::TooLong:
        return "the path is too long";
    case ScanFault::InputOutput:
        return "input/output error";
    case ScanFault::DanglingLink:
        return "a link to nothing";
    case ScanFault::LinkLoop:
        return "a loop of links";
    case ScanFault::Fifo:
        return "a named pipe, not a folder";
    case ScanFault::Device:
        return "a device, not a folder";
    case ScanFault::Socket:
        return "a socket, not a folder";
    case ScanFault::Other:
        break;
    }
    return "unexpected error";
}

// An open directory; each platform defines it.
struct ScanDir;

// Opens the directory named by `path`, of any length; an empty path is the working
// directory. A final link is followed, as for any path given by the user. Fills `self`
// with the directory's attributes. Null when it is not a directory or cannot be opened;
// never blocks, not even on a FIFO.
ScanDir* OpenScanRoot(const char* path, EntryAttributes* self);

// Opens the entry `name` of `parent` as a directory, only if it is the very directory a
// query saw: not a link (never followed, even one swapped in since the query), and the
// same volume and file id as `seen` (checked when fileId is not 0). Null otherwise.
ScanDir* OpenScanChild(ScanDir* parent, const char* name, const EntryAttributes& seen);

// Opens the entry `name` of `parent` as a directory, never through a link, without a
// query before: `found` receives the attributes of the very directory opened. Null when
// it is not a directory (any more) or cannot be opened; `found` is then unspecified.
ScanDir* OpenScanChildDescribed(ScanDir* parent, const char* name, EntryAttributes* found);

// The attributes of the entry `name` of `parent`, without following a link. False when
// they cannot be read.
bool QueryScanChild(ScanDir* parent, const char* name, EntryAttributes* out);

// Opens the parent of `dir`, only if it is still the directory `expected` describes
// (volume and file id); null when `dir` has moved away from it, or at the top.
ScanDir* OpenScanParent(ScanDir* dir, const EntryAttributes& expected);

void CloseScanDir(ScanDir* dir);

// An open directory closed by its owner: what the scan holds, so that no path out of a
// function forgets one.
struct ScanDirCloser {
    void operator()(ScanDir* dir) const { CloseScanDir(dir); }
};
using ScanDirHandle = std::unique_ptr<ScanDir, ScanDirCloser>;

// Replaces `names` by every name of `dir`; once per ScanDir. False when nothing could be
// read at all; a listing that fails part way keeps the names read until then, and is true.
bool ReadScanNames(ScanDir* dir, EntryNames& names);

// The attributes of entry `index` of `names` (as ReadScanNames filled it for `dir`),
// without following a link. False when they cannot be read (the entry has gone, or
// searching the directory is refused); `out` is then unspecified.
bool QueryScanEntry(ScanDir* dir, const EntryNames& names, std::size_t index, EntryAttributes* out);

// The attributes of the entry named by `path` (any length; empty: the working directory),
// without following a final link. False when they cannot be read.
bool QueryScanPath(const char* path, EntryAttributes* out);

// How many files this process may hold open at once (its descriptor limit, or the
// platform's practical bound); the scan keeps well below it.
unsigned ScanOpenLimit();

// How many of those it holds now, before the scan opens any (0 where that does not
// count against a limit).
unsigned ScanOpenNow();

// How many processors this process may run on (its affinity mask, not the machine's
// count); at least 1.
unsigned ScanCpuCount();

// A hint to the processor inside a busy-wait loop; costs a few cycles, never a system call.
void ScanCpuRelax();
