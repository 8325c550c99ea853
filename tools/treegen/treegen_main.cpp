// disktree-treegen DIR ENTRIES [SEED]: writes a generated tree of ENTRIES entries below
// DIR (created if missing, must be empty), for benchmarks of the scan on disk.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "treegen.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s DIR ENTRIES [SEED]\n", argv[0]);
        return 2;
    }
    treegen::Options options;
    char* end = nullptr;
    options.entries = std::strtoull(argv[2], &end, 10);
    if (*end != '\0' || argv[2][0] == '-') {
        std::fprintf(stderr, "%s: ENTRIES must be a number\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
        options.seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (!std::filesystem::is_empty(argv[1], ec) || ec) {
        std::fprintf(stderr, "%s: %s must be an empty folder\n", argv[0], argv[1]);
        return 1;
    }
    std::string error;
    if (!treegen::WriteTree(options, argv[1], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
