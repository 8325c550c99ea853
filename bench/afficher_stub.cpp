// Stands for afficher in the benchmark: writes the monotonic clock at its start, in
// nanoseconds, to the file named by DISKTREE_BENCH_STARTS, and ends.
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("DISKTREE_BENCH_STARTS");
    if (path) {
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fclose(f);
        }
    }
    return 0;
}
