/*
 * Claims a new root by trying random names, up to 100 of them, and then creates entries below it
 * by relative path; parents are not created, so they must exist first.
 */
#include "temp_tree.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "files.h"

namespace fs = std::filesystem;

TempTree::TempTree() {
    const fs::path base = fs::temp_directory_path();
    std::random_device seed;
    std::mt19937 pick(seed());
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Both bounds are included: the array holds 36 characters and a NUL, 37 bytes, so the last
    // index is 35.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "disktree-test-";
        for (int i = 0; i < 6; ++i) {
            name += letters[letter(pick)];
        }
        const fs::path candidate = base / name;
        // False means the directory exists already, perhaps from another test process, so another
        // name is tried.
        if (fs::create_directory(candidate)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
            root_ = fs::canonical(candidate).string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

std::string TempTree::file(const std::string& relative, long long size) const {
    std::string p = at(relative);
    writeSized(p, static_cast<uint64_t>(size));
    return p;
}

std::string TempTree::dir(const std::string& relative) const {
    std::string p = at(relative);
    // A directory that is already there counts as a failure, unlike in file(), which replaces.
    if (!fs::create_directory(p)) {
        throw std::runtime_error("cannot create " + p);
    }
    return p;
}

std::string TempTree::link(const std::string& target, const std::string& relative) const {
    std::string p = at(relative);
    // The target is stored as given: it need not exist, and a relative one is resolved from the
    // link's own directory.
    fs::create_symlink(target, p);
    return p;
}
