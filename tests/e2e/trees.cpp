#include "trees.h"

#include <stdexcept>
#include <vector>

#include "fixture.h"
#include "session.h"

namespace {

std::vector<std::string> listed(const std::string& dir, std::size_t expected) {
    std::vector<std::string> names = ListedOrder(Programs::ScanTool(), dir);
    if (names.size() != expected) {
        throw std::runtime_error("the scan of " + dir + " listed " + std::to_string(names.size()) +
                                 " entries");
    }
    return names;
}

} // namespace

TreeNames MakeFilesThreeToOne(const std::string& root) {
    WriteSized(root + "/a", 3000);
    WriteSized(root + "/b", 1000);
    std::vector<std::string> order = listed(root, 2);
    // Resizing leaves the listing order alone.
    WriteSized(root + "/" + order[0], 3000);
    WriteSized(root + "/" + order[1], 1000);
    return {order[0], order[1], ""};
}

TreeNames MakeFoldersThreeToOne(const std::string& root) {
    MakeDir(root + "/p");
    MakeDir(root + "/q");
    std::vector<std::string> order = listed(root, 2);
    const std::string heavy = root + "/" + order[0];
    WriteSized(heavy + "/x1", 1500);
    WriteSized(heavy + "/x2", 1500);
    WriteSized(root + "/" + order[1] + "/y", 1000);
    return {order[0], order[1], listed(heavy, 2)[0]};
}
