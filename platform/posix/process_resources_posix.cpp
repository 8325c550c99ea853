#include "process_resources.h"

#include <climits>
#include <sys/resource.h>

bool ReadProcessTimes(ProcessTimes* out) {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return false;
    }
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    out->cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    out->waits = static_cast<std::uint64_t>(usage.ru_nvcsw);
    out->waitsKnown = true;
    return true;
}

unsigned ThreadsTheAddressSpaceAllows() {
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) {
        return UINT_MAX;
    }
    // A thread's stack is the stack limit (8 MiB unless set), and glibc reserves 64 MiB
    // of address space for each arena it gives a new thread.
    rlimit stack{};
    std::uint64_t stackBytes = 8ULL << 20;
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        stackBytes = static_cast<std::uint64_t>(stack.rlim_cur);
    }
    const std::uint64_t perThread = stackBytes + (64ULL << 20);
    const std::uint64_t room = static_cast<std::uint64_t>(space.rlim_cur) / 2 / perThread;
    return room > UINT_MAX ? UINT_MAX : static_cast<unsigned>(room);
}
