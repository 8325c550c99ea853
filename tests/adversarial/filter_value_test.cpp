// A listing filter other than 0 and 2, whatever the integer, filters as directories only.
// That needs ETypeResult to hold every int: with no fixed underlying type its values stop
// at 3, a cast of 7 is undefined, and the sanitizer build stops on it.
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FileHandling.h"
#include "temp_tree.h"

namespace {

TEST(ListingFilterValue, AnyOtherIntegerFiltersAsDirectoriesOnly) {
    TempTree t;
    t.file("f", 1);
    t.dir("d");
    t.link("d", "l");
    const std::vector<std::string> directories{".", "..", "d"};
    for (int value : {1, 3, 4, 7, 255, 256, -1, INT_MAX, INT_MIN}) {
        const auto type = static_cast<Tamarack::ETypeResult>(value);
        Tamarack::DirListStruct* list = Tamarack::InitDirList(t.path().c_str(), type);
        ASSERT_NE(list, nullptr) << value;
        std::vector<std::string> names;
        std::string name;
        while (Tamarack::GetNextDirFile(list, name)) {
            names.push_back(name);
        }
        Tamarack::ReleaseDirList(list);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, directories) << "filter value " << value;
    }
}

} // namespace
