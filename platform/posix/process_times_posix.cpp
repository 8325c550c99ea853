/*
 * Reads the process's CPU time, user and system added, and its voluntary context switches from
 * getrusage; on failure `*out` is left as it was.
 */
#include "process_times.h"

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
