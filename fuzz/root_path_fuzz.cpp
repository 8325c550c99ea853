// ReadRootPath on a file holding any bytes: the result is what comes before the first line
// feed, less one carriage return that ends it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "check.h"
#include "startup.h"

namespace {

// One file per fuzzing process, removed when it ends.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        char pattern[] = "/tmp/disktree-fuzz-chemin-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        close(fd);
        path = pattern;
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

void writeAll(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr, "cannot write the scratch file");
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size, "short write");
    FUZZ_CHECK(std::fclose(f) == 0, "cannot close the scratch file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile file;
    writeAll(file.path, data, size);

    std::string content(reinterpret_cast<const char*>(data), size);
    std::string expected = content.substr(0, content.find('\n'));
    if (!expected.empty() && expected.back() == '\r') {
        expected.pop_back();
    }
    FUZZ_CHECK(ReadRootPath(file.path.c_str()) == expected, "not the first line");
    return 0;
}
