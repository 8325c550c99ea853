// The directory trees the end-to-end tests show. The filesystem decides the order in which
// a folder is listed, so each builder arranges the sizes after asking the viewer's scan
// for that order, and reports which name ended up where.
#pragma once

#include <string>

struct TreeNames {
    std::string first;      // the root's first child as stored: 3000 bytes
    std::string second;     // the root's second child: 1000 bytes
    std::string firstLower; // the first child's first child, when it has children
};

// Two files of 3000 and 1000 bytes under `root`, the larger listed first.
TreeNames MakeFilesThreeToOne(const std::string& root);

// Two folders weighing 3000 and 1000, the heavier listed first and holding two files of
// 1500 bytes, the other holding one file of 1000 bytes: depth 2.
TreeNames MakeFoldersThreeToOne(const std::string& root);
