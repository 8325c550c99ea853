#include "startup.h"

#include <fstream>
#include <utility>
#include <vector>

#include "FileHandling.h"

int FileSize(const char* path, unsigned long long* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return 1;
    }
    // The exact size, even past 4 GiB: a disk-usage view must not rank a 5 GB file below
    // a 3 GB one. The status still tells that the high half was used.
    *size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return data.nFileSizeHigh != 0 ? 2 : 0;
}

void PopulateNode(Tree::SNode* node, const char* path) {
    // Depth-first with an explicit stack of open listings, so no depth of directory tree
    // can overflow the call stack. One path buffer grows and shrinks with the descent.
    struct Level {
        Tamarack::DirListStruct* list;
        Tree::SNode* node;
        std::size_t pathLength;
    };
    std::vector<Level> levels;
    std::string childPath = path;
    if (Tamarack::DirListStruct* list = Tamarack::InitDirList(path, Tamarack::eAll)) {
        levels.push_back({list, node, childPath.size()});
    }
    std::string name;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!Tamarack::GetNextDirFile(level.list, name)) {
            Tamarack::ReleaseDirList(level.list);
            levels.pop_back();
            continue;
        }
        if (name == "." || name == "..") {
            continue;
        }
        Tree::SNode* child = level.node->addChild(name.c_str());
        childPath.resize(level.pathLength);
        // An empty path is the working directory: its entries go by their bare names.
        if (level.pathLength != 0) {
            childPath += '/';
        }
        childPath += name;
        // Unreadable attributes weigh 0, never the previous entry's size.
        unsigned long long size = 0;
        FileSize(childPath.c_str(), &size);
        child->weight = static_cast<double>(size);
        if (Tamarack::isScanDir(childPath.c_str())) {
            if (Tamarack::DirListStruct* sub =
                    Tamarack::InitDirList(childPath.c_str(), Tamarack::eAll)) {
                levels.push_back({sub, child, childPath.size()});
            }
        }
    }
}

double treepoids(Tree::SNode* node) {
    // Post-order with an explicit stack; each sum is formed in child index order.
    struct Frame {
        Tree::SNode* node;
        unsigned int next;
        double sum;
    };
    std::vector<Frame> stack;
    stack.push_back({node, 0, 0.0});
    while (true) {
        Frame& top = stack.back();
        unsigned int n = top.node->getNbChild();
        if (top.next < n) {
            Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
            if (child->getNbChild() == 0) {
                top.sum += child->weight;
            } else {
                stack.push_back({child, 0, 0.0});
            }
            continue;
        }
        if (n != 0) {
            top.node->weight = top.sum;
        }
        double weight = top.node->weight;
        stack.pop_back();
        if (stack.empty()) {
            return weight;
        }
        stack.back().sum += weight;
    }
}

std::string ReadRootPath(const char* file) {
    std::string line;
    std::ifstream in(file);
    if (in.good()) {
        std::getline(in, line);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void ScanRoot(const char* rootPath) {
    ScanRoot(rootPath, ScanOptions{});
}

void ScanRoot(const char* rootPath, const ScanOptions&, ScanProgress*) {
    Tree* built = new Tree();
    Tree::SNode* root = built->addRoot(rootPath);
    PopulateNode(root, rootPath);
    treepoids(root);
    if (root->getNbChild() == 0) {
        // Weighed like any childless directory; the empty path stands for ".".
        unsigned long long size = 0;
        FileSize(*rootPath ? rootPath : ".", &size);
        root->weight = static_cast<double>(size);
    }
    delete std::exchange(tree, built);
}

void StartUp() {
    std::string rootPath = ReadRootPath("chemin.txt");
    ScanRoot(rootPath.c_str());
}
