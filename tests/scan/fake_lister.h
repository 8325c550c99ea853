// A disk in memory for the scan, linked in place of the platform's lister: it defines
// every function of dirscan.h over folders and files made here, so that a test can put
// the walk in a given state. Folders can be moved while the scan runs, and any opening
// refused as if the process had no descriptor left, from a hook called before each one.
// It counts the descriptors the scan holds, and refuses past its limit as a kernel would.
//
// Paths are '/'-separated names from the disk's top ("r/a/b"); there is no working
// directory. Folders weigh kFolderSize bytes (kFolderBlocks allocated), files their size
// (allocated: rounded up to 4 KiB). Listings hand out names in the order they were made,
// each folder with its directory hint. Any thread may call anything: one lock serves all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fake_disk {

constexpr std::uint64_t kFolderSize = 100;
constexpr std::uint64_t kFolderBlocks = 4096;

// What the scan is about to open.
enum class Opening {
    Root,  // `name`: the whole path
    Child, // `name`: the entry's name in its parent
    Parent // `name`: the name of the folder climbed from
};

// Called before each opening, without the disk's lock: may Move, and returns false to
// refuse that opening as if no descriptor were left.
using Hook = std::function<bool(Opening, const std::string& name)>;

// An empty disk, no hook, a limit of 1,024 descriptors, the counts at 0. Handles still
// open from a scan before are the test's fault.
void Reset();

void MakeFolder(const std::string& path);
void MakeFile(const std::string& path, std::uint64_t size);

// Moves the entry `from` to the path `to` (whose parent folder exists); false when
// either is wrong. Handles open on it or below follow it, as descriptors do.
bool Move(const std::string& from, const std::string& to);

void SetHook(Hook hook);

// What ScanOpenLimit answers; ScanOpenNow answers 0.
void SetDescriptorLimit(unsigned limit);

// Openings refused so far because the limit was reached.
unsigned RefusedAtLimit();

// The most handles open at once since Reset, and how many are open now.
unsigned PeakOpen();
unsigned OpenNow();

// Climbs (OpenScanParent calls) since Reset.
unsigned Climbs();

} // namespace fake_disk
