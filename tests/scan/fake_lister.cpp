/*
 * Implements the directory scan functions on a tree of nodes in memory, so that tests can move
 * folders and run out of descriptors at chosen moments. The calls that open a folder share one
 * path: the hook runs first, then the limit is checked, then the node is looked up and the handle
 * counted until CloseScanDir. A failed lookup or open leaves its reason for LastScanFault on the
 * same thread. One mutex guards the tree, the settings and the counters. It is not recursive, so
 * the helpers that search the tree expect their caller to hold it.
 */
#include "fake_lister.h"

#include <memory>
#include <mutex>
#include <vector>

#include "dirscan.h"

namespace fake_disk {
struct Node;
}

// A handle points at the node without owning it. Move keeps the node's address, so an open handle
// follows its folder to the new place. Reset frees the nodes, so handles must be closed before it.
struct ScanDir {
    fake_disk::Node* node;
};

namespace fake_disk {

struct Node {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
    // Stays with the node when it moves. Numbering starts at 1 and the top keeps 0, the value that
    // the open calls take as no identity to check.
    std::uint64_t id = 0;
    // Not owning, and null for the top, which ends a climb.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

struct Disk {
    // The members are initialised before this body runs, so top already exists.
    Disk() { top->folder = true; }

    std::mutex mutex;
    std::unique_ptr<Node> top = std::make_unique<Node>();
    // Reset leaves it running, so a new tree does not reuse the ids of an old one.
    std::uint64_t nextId = 1;
    Hook hook;
    unsigned limit = 1024;
    unsigned open = 0;
    unsigned peak = 0;
    // Counts refusals by the limit, not those made by the hook.
    unsigned refused = 0;
    unsigned climbs = 0;
};

Disk& disk() {
    static Disk d;
    return d;
}

// One per thread, so a failure elsewhere cannot overwrite it. Success does not clear it: it has
// meaning only right after a failed call.
thread_local ScanFault lastFault = ScanFault::None;

template <typename T> T failedWith(ScanFault fault, T result) {
    lastFault = fault;
    return result;
}

// Empty parts are dropped: "/a//b/" gives a and b, while "" and "/" give no names.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > at) {
            names.push_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    return names;
}

Node* childOf(Node* folder, const std::string& name) {
    for (auto& c : folder->children) {
        if (c->name == name) {
            return c.get();
        }
    }
    return nullptr;
}

// An empty path finds the top. A file in the middle of a path ends the search with null.
Node* find(const std::string& path) {
    Node* at = disk().top.get();
    for (const std::string& name : split(path)) {
        at = at->folder ? childOf(at, name) : nullptr;
        if (!at) {
            return nullptr;
        }
    }
    return at;
}

// The parent folders must already exist and the path must hold at least one name. Names already
// present are not checked for, so the caller keeps them unique.
Node* make(const std::string& path, bool folder, std::uint64_t size) {
    std::vector<std::string> names = split(path);
    std::lock_guard<std::mutex> lock(disk().mutex);
    Node* at = disk().top.get();
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        at = childOf(at, names[i]);
    }
    auto node = std::make_unique<Node>();
    node->name = names.back();
    node->folder = folder;
    node->size = size;
    node->id = disk().nextId++;
    node->parent = at;
    at->children.push_back(std::move(node));
    return at->children.back().get();
}

void describe(const Node* node, EntryAttributes* out) {
    out->kind = node->folder ? EntryKind::Directory : EntryKind::File;
    out->size = node->folder ? kFolderSize : node->size;
    // Rounds up to whole blocks of 4096: 0 stays 0, 1 gives 4096 and 4097 gives 8192.
    out->allocated = node->folder ? kFolderBlocks : (node->size + 4095) / 4096 * 4096;
    out->volume = 1;
    out->fileId = node->id;
    out->links = 1;
}

// Runs the hook, then hands out a handle on `node` under the limit; the lock is taken here.
ScanDir* open(Opening what, const std::string& name, const std::function<Node*()>& resolve) {
    // The hook is copied and called without the lock, because it may itself call Move or another
    // function that takes it.
    Hook hook;
    {
        std::lock_guard<std::mutex> lock(disk().mutex);
        hook = disk().hook;
    }
    if (hook && !hook(what, name)) {
        return failedWith<ScanDir*>(ScanFault::NoDescriptors, nullptr);
    }
    // Held from the limit check to the count, so two threads cannot both take the last handle. The
    // lookup sees the tree as the hook left it.
    std::lock_guard<std::mutex> lock(disk().mutex);
    // Checked before the lookup, so at the limit even a missing name reports NoDescriptors.
    if (disk().open >= disk().limit) {
        ++disk().refused;
        return failedWith<ScanDir*>(ScanFault::NoDescriptors, nullptr);
    }
    Node* node = resolve(); // sets the fault when null
    if (!node) {
        return nullptr;
    }
    ++disk().open;
    disk().peak = std::max(disk().peak, disk().open);
    return new ScanDir{node};
}

} // namespace

void Reset() {
    Disk& d = disk();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.top = std::make_unique<Node>();
    d.top->folder = true;
    d.hook = nullptr;
    d.limit = 1024;
    d.open = d.peak = d.refused = d.climbs = 0;
}

void MakeFolder(const std::string& path) {
    make(path, true, 0);
}

void MakeFile(const std::string& path, std::uint64_t size) {
    make(path, false, size);
}

// Renames and moves in one step under the lock, keeping the node's id. When it returns false the
// tree is unchanged.
bool Move(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(disk().mutex);
    Node* node = find(from);
    std::vector<std::string> names = split(to);
    if (!node || names.empty()) {
        return false;
    }
    std::string parentPath;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        // For "a/b/c" this builds "a/b/". For "c" it stays empty, which finds the top.
        parentPath += names[i] + "/";
    }
    Node* target = find(parentPath);
    if (!target || !target->folder || childOf(target, names.back())) {
        return false;
    }
    // Moving "a" to "a/b/x" climbs from b to a and is refused. The climb also meets the top when
    // that is the node to move, so node->parent is not null below.
    for (Node* up = target; up; up = up->parent) {
        if (up == node) {
            return false; // into itself
        }
    }
    auto& siblings = node->parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == node) {
            // Ownership is taken out before the erase, which would otherwise destroy the node and
            // all below it.
            std::unique_ptr<Node> held = std::move(*it);
            siblings.erase(it);
            held->name = names.back();
            held->parent = target;
            target->children.push_back(std::move(held));
            return true;
        }
    }
    return false;
}

void SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(disk().mutex);
    disk().hook = std::move(hook);
}

// Lowering the limit closes nothing: opens are refused until enough handles are closed.
void SetDescriptorLimit(unsigned limit) {
    std::lock_guard<std::mutex> lock(disk().mutex);
    disk().limit = limit;
}

unsigned RefusedAtLimit() {
    std::lock_guard<std::mutex> lock(disk().mutex);
    return disk().refused;
}

unsigned PeakOpen() {
    std::lock_guard<std::mutex> lock(disk().mutex);
    return disk().peak;
}

unsigned OpenNow() {
    std::lock_guard<std::mutex> lock(disk().mutex);
    return disk().open;
}

unsigned Climbs() {
    std::lock_guard<std::mutex> lock(disk().mutex);
    return disk().climbs;
}

} // namespace fake_disk

using fake_disk::Opening;

ScanFault LastScanFault() {
    return fake_disk::lastFault;
}

ScanDir* OpenScanRoot(const char* path, EntryAttributes* self) {
    const std::string whole = path;
    // The lambda runs inside open with the lock held, as find needs.
    return fake_disk::open(Opening::Root, whole, [&]() -> fake_disk::Node* {
        fake_disk::Node* node = fake_disk::find(whole);
        if (!node || !node->folder) {
            return fake_disk::failedWith<fake_disk::Node*>(
                node ? ScanFault::NotFolder : ScanFault::Missing, nullptr);
        }
        fake_disk::describe(node, self);
        return node;
    });
}

ScanDir* OpenScanChild(ScanDir* parent, const char* name, const EntryAttributes& seen) {
    const std::string entry = name;
    return fake_disk::open(Opening::Child, entry, [&]() -> fake_disk::Node* {
        fake_disk::Node* node = fake_disk::childOf(parent->node, entry);
        if (!node || !node->folder) {
            return fake_disk::failedWith<fake_disk::Node*>(
                node ? ScanFault::NotFolder : ScanFault::Missing, nullptr);
        }
        // Another folder now bears the name: seen with id 5 and found with id 9 gives Changed. An
        // id of 0 skips the check.
        if (seen.fileId != 0 && seen.fileId != node->id) {
            return fake_disk::failedWith<fake_disk::Node*>(ScanFault::Changed, nullptr);
        }
        return node;
    });
}

ScanDir* OpenScanChildDescribed(ScanDir* parent, const char* name, EntryAttributes* found) {
    ScanDir* dir = OpenScanChild(parent, name, EntryAttributes{});
    if (dir) {
        // OpenScanChild has released the lock, so it is taken again. Describing the handle's own
        // node stays right even if the folder was moved in between.
        std::lock_guard<std::mutex> lock(fake_disk::disk().mutex);
        fake_disk::describe(dir->node, found);
    }
    return dir;
}

bool QueryScanChild(ScanDir* parent, const char* name, EntryAttributes* out) {
    std::lock_guard<std::mutex> lock(fake_disk::disk().mutex);
    fake_disk::Node* node = fake_disk::childOf(parent->node, name);
    if (!node) {
        return fake_disk::failedWith(ScanFault::Missing, false);
    }
    fake_disk::describe(node, out);
    return true;
}

ScanDir* OpenScanParent(ScanDir* dir, const EntryAttributes& expected) {
    std::string name;
    {
        std::lock_guard<std::mutex> lock(fake_disk::disk().mutex);
        // Counts attempts, including those that then fail.
        ++fake_disk::disk().climbs;
        name = dir->node->name;
    }
    return fake_disk::open(Opening::Parent, name, [&]() -> fake_disk::Node* {
        // Read after the hook has run, so a Move made there yields the new parent, and the id
        // check below can report Changed.
        fake_disk::Node* up = dir->node->parent;
        // The top cannot be reached by climbing: from a folder directly below it the answer is
        // Missing.
        if (!up || up == fake_disk::disk().top.get()) {
            return fake_disk::failedWith<fake_disk::Node*>(ScanFault::Missing, nullptr);
        }
        if (expected.fileId != 0 && expected.fileId != up->id) {
            return fake_disk::failedWith<fake_disk::Node*>(ScanFault::Changed, nullptr);
        }
        return up;
    });
}

void CloseScanDir(ScanDir* dir) {
    {
        std::lock_guard<std::mutex> lock(fake_disk::disk().mutex);
        --fake_disk::disk().open;
    }
    delete dir;
}

bool ReadScanNames(ScanDir* dir, EntryNames& names) {
    names.clear();
    std::lock_guard<std::mutex> lock(fake_disk::disk().mutex);
    for (const auto& c : dir->node->children) {
        names.add(c->name.data(), c->name.size(), c->folder);
    }
    return true;
}

bool QueryScanEntry(ScanDir* dir, const EntryNames& names, std::size_t index,
                    EntryAttributes* out) {
    // Looks the name up afresh, so an entry moved away since the listing gives Missing.
    return QueryScanChild(dir, names.name(index), out);
}

bool QueryScanPath(const char* path, EntryAttributes* out) {
    std::lock_guard<std::mutex> lock(fake_disk::disk().mutex);
    fake_disk::Node* node = fake_disk::find(path);
    if (!node) {
        return fake_disk::failedWith(ScanFault::Missing, false);
    }
    fake_disk::describe(node, out);
    return true;
}

unsigned ScanOpenLimit() {
    std::lock_guard<std::mutex> lock(fake_disk::disk().mutex);
    return fake_disk::disk().limit;
}

// A fixed 0, independent of the handles that OpenNow counts.
unsigned ScanOpenNow() {
    return 0;
}

// Fixed, so that it does not vary with the machine running the tests.
unsigned ScanCpuCount() {
    return 4;
}

void ScanCpuRelax() {}
