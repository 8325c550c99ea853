/*
 * Creates the entries first, asks for their listing order, then writes the sizes to suit, so the
 * heavier entry comes first on any filesystem.
 */
#include "trees.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "files.h"
#include "scan_process.h"
#include "session.h"

namespace {

// Throws on a count other than `expected`, so callers can index the result up to that count.
std::vector<std::string> listed(const std::string& dir, std::size_t expected) {
    std::vector<std::string> names = listedOrder(dir);
    if (names.size() != expected) {
        throw std::runtime_error("the scan of " + dir + " listed " + std::to_string(names.size()) +
                                 " entries");
    }
    return names;
}

} // namespace

TreeNames MakeFilesThreeToOne(const std::string& root) {
    writeSized(root + "/a", 3000);
    writeSized(root + "/b", 1000);
    std::vector<std::string> order = listed(root, 2);
    // Resizing leaves the listing order alone.
    writeSized(root + "/" + order[0], 3000);
    writeSized(root + "/" + order[1], 1000);
    return {order[0], order[1], ""};
}

TreeNames MakeFoldersThreeToOne(const std::string& root) {
    std::filesystem::create_directories(root + "/p");
    std::filesystem::create_directories(root + "/q");
    // Asked while both folders are empty, so the 3000 bytes can go into whichever comes first.
    std::vector<std::string> order = listed(root, 2);
    const std::string heavy = root + "/" + order[0];
    writeSized(heavy + "/x1", 1500);
    writeSized(heavy + "/x2", 1500);
    writeSized(root + "/" + order[1] + "/y", 1000);
    return {order[0], order[1], listed(heavy, 2)[0]};
}
