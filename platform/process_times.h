// What this process has used so far, all its threads together: processor time, and how
// often its threads gave up the processor to wait (on the disk, a lock, a sleep). The
// scan's pool reads it to tell workers that wait on the disk from workers that compute.
// Portable declaration; one implementation per platform. Any thread may call it.
#pragma once

#include <cstdint>

struct ProcessTimes {
    double cpuSeconds = 0;   // user and system time
    std::uint64_t waits = 0; // voluntary context switches
    bool waitsKnown = false; // false where the platform does not count them
};

// False when nothing could be read.
bool ReadProcessTimes(ProcessTimes* out);
