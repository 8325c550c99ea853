// What this process has used so far, all its threads together: processor time, and how
// often its threads gave up the processor to wait (on the disk, a lock, a sleep); and how
// many threads its address space leaves room for. The scan's pool reads them to tell
// workers that wait on the disk from workers that compute, and to keep room for the tree.
// Portable declaration; one implementation per platform. Any thread may call them.
#pragma once

#include <cstdint>

struct ProcessTimes {
    double cpuSeconds = 0;   // user and system time
    std::uint64_t waits = 0; // voluntary context switches
    bool waitsKnown = false; // false where the platform does not count them
};

// False when nothing could be read.
bool ReadProcessTimes(ProcessTimes* out);

// How many threads may start and still leave half of a limited address space (ulimit -v)
// for everything else: each reserves its stack and, with the C library's allocator, an
// arena of its own. Very large when the address space has no limit.
unsigned ThreadsTheAddressSpaceAllows();
