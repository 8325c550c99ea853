/*
 * Builds real files and folders for tests and reads back how the scan tool lists them. ListedOrder
 * filters what Scan returns; Scan sends the tool's output to a file in its own TempDir and parses
 * it after the process ends. A failed start, a timeout or a nonzero status gives an empty list,
 * not an exception.
 */
#include "fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "process.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "disktree-e2e-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Append mode creates a missing file, which resize_file needs, without truncating an existing one.
void WriteSized(const std::string& path, std::uint64_t size) {
    { std::ofstream create(path, std::ios::binary | std::ios::app); }
    fs::resize_file(path, size);
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void MakeDir(const std::string& path) {
    fs::create_directories(path);
}

void CopyProgram(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

std::vector<ScanRecord> Scan(const std::string& scanTool, const std::string& dir) {
    TempDir scratch;
    const std::string out = scratch.Path() + "/scan";
    Process scan;
    SpawnOptions options;
    options.argv = {scanTool, "-0", dir};
    options.env = InheritedEnvironment({});
    options.stdoutPath = out;
    std::vector<ScanRecord> records;
    if (!scan.Start(options)) {
        return records;
    }
    auto status = scan.Wait(20000);
    if (!status || *status != 0) {
        return records;
    }
    // weight TAB path NUL, repeated.
    const std::string text = ReadText(out);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t tab = text.find('\t', at);
        std::size_t end = text.find('\0', at);
        // For "12 TAB /a NUL", tab is 2 and end is 5: the path is the 2 bytes from 3, and the next
        // record starts at 6. A cut-off record ends the loop; earlier ones are kept.
        if (tab == std::string::npos || end == std::string::npos || tab > end) {
            break;
        }
        records.push_back({std::strtod(text.substr(at, tab - at).c_str(), nullptr),
                           text.substr(tab + 1, end - tab - 1)});
        at = end + 1;
    }
    return records;
}

std::vector<std::string> ListedOrder(const std::string& scanTool, const std::string& dir) {
    std::vector<std::string> names;
    const std::string prefix = dir + "/";
    for (const ScanRecord& record : Scan(scanTool, dir)) {
        // With dir "/r", "/r/a" gives "a", while "/r" and "/r/a/b" are dropped.
        if (record.path.compare(0, prefix.size(), prefix) == 0 &&
            record.path.find('/', prefix.size()) == std::string::npos) {
            names.push_back(record.path.substr(prefix.size()));
        }
    }
    return names;
}
