#include "process_resources.h"

#include <climits>
#include <windows.h>

bool ReadProcessTimes(ProcessTimes* out) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return false;
    }
    auto seconds = [](const FILETIME& t) {
        const unsigned long long ticks =
            (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        return static_cast<double>(ticks) * 1e-7; // 100 ns units
    };
    out->cpuSeconds = seconds(kernel) + seconds(user);
    out->waits = 0; // not counted per process here
    out->waitsKnown = false;
    return true;
}

unsigned ThreadsTheAddressSpaceAllows() {
    return UINT_MAX; // no limit of the address space as a whole that threads run into
}
