// ParseFileName on any NUL-free bytes: the three parts put back together give the path,
// the directory is empty or ends on a separator, and the other two hold no separator.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileHandling.h"
#include "check.h"

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool hasSeparator(const std::string& s) {
    return s.find_first_of("/\\") != std::string::npos;
}

// Whether a dot of the name part counts: any dot after the last separator, or, without
// a separator, any dot but the first character.
bool dotCounts(const std::string& path) {
    std::size_t sep = path.find_last_of("/\\");
    std::size_t from = sep == std::string::npos ? 1 : sep + 1;
    return from < path.size() && path.find('.', from) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            path += static_cast<char>(data[i]);
        }
    }
    std::string buffer = path; // ParseFileName takes a writable string it must not change
    std::string directory, baseName, extension;
    Tamarack::ParseFileName(buffer.data(), directory, baseName, extension);

    FUZZ_CHECK(buffer == path, "the path was changed");
    FUZZ_CHECK(directory.empty() || isSeparator(directory.back()),
               "directory neither empty nor ending on a separator");
    FUZZ_CHECK(!hasSeparator(baseName), "separator in the base name");
    FUZZ_CHECK(!hasSeparator(extension), "separator in the extension");
    FUZZ_CHECK(extension.find('.') == std::string::npos, "the extension follows the last dot");
    FUZZ_CHECK(directory.empty() == (path.find_first_of("/\\") == std::string::npos),
               "directory empty exactly when the path has no separator");
    const bool dot = dotCounts(path);
    FUZZ_CHECK(dot || extension.empty(), "an extension without a dot that counts");
    const std::string rebuilt = directory + baseName + (dot ? "." + extension : "");
    FUZZ_CHECK(rebuilt == path, "directory + base name + extension differ from the path");
    return 0;
}
