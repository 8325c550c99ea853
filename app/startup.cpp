#include "startup.h"

#include <fstream>
#include <utility>
#include <vector>

#include "FileHandling.h"
#include "startup_scan.h"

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
    ScanOptions plain;
    plain.threads = 1;
    ScanInto(nullptr, node, path, plain, nullptr);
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

void ScanRoot(const char* rootPath, const ScanOptions& options, ScanProgress* progress) {
    Tree* built = new Tree();
    Tree::SNode* root = built->addRoot(rootPath);
    ScanInto(built, root, rootPath, options, progress);
    if (root->getNbChild() == 0) {
        // Weighed like any childless directory; the empty path stands for ".".
        EntryAttributes own;
        root->weight = !QueryScanPath(rootPath, &own) ? 0.0
                       : options.diskUsage            ? static_cast<double>(own.allocated)
                                                      : static_cast<double>(own.size);
    }
    delete std::exchange(tree, built);
}

void StartUp() {
    std::string rootPath = ReadRootPath("chemin.txt");
    ScanRoot(rootPath.c_str());
}
