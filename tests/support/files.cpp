/*
 * Reads, creates and copies whole files, replacing what a target path already held. Except for
 * files made by size alone, permissions are set explicitly after the content, so the umask does
 * not affect the final mode.
 */
#include "files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Mode 0644.
constexpr fs::perms kPlain =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
// Mode 0755.
constexpr fs::perms kProgram = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;

void write(const std::string& path, const std::string& bytes, fs::perms perms) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    fs::permissions(path, perms);
}

} // namespace

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    write(path, bytes, kPlain);
}

void writeProgram(const std::string& path, const std::string& bytes) {
    write(path, bytes, kProgram);
}

void writeSized(const std::string& path, uint64_t size) {
    {
        std::ofstream create(path, std::ios::binary | std::ios::trunc);
        if (!create) {
            throw std::runtime_error("cannot create " + path);
        }
    }
    // Growing from zero length makes the content read as zero bytes without writing them out, so
    // large sizes stay cheap where sparse files are supported.
    fs::resize_file(path, size);
}

void copyProgram(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Makes the copy executable even if the source was not.
    fs::permissions(to, kProgram);
}
