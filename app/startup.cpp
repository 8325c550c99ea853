#include "startup.h"

#include <fstream>
#include <utility>

#include "winapi.h"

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
    return SumSubtree(node);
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

void ScanRoot(const char* rootPath, const ScanOptions& options, ScanProgress* progress,
              std::vector<ScanProblem>* problems) {
    delete std::exchange(tree, ScanTree(rootPath, options, progress, problems).release());
}

void StartUp() {
    std::string rootPath = ReadRootPath("chemin.txt");
    ScanRoot(rootPath.c_str());
}
