/*
 * Takes a start-up from the path file to a published tree. StartUp chains the steps: ReadChemin
 * gets the path or reports why it was refused, ScanRoot builds a whole tree, and PublishTree swaps
 * it in. The old tree stays published during the scan, so pointers into it last until the swap.
 */
#include "startup.h"

#include <cstdio>
#include <utility>

#include "file_head.h"
#include "winapi.h"

int FileSize(const char* path, unsigned long long* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return 1;
    }
    // The exact size, even past 4 GiB: a disk-usage view must not rank a 5 GB file below
    // a 3 GB one. The status still tells that the high half was used.
    *size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // For 5 GiB the high half is 1 and the low 1,073,741,824: size 5,368,709,120, status 2.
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

std::string ReadRootPath(const char* file, std::string* problem) {
    std::string ignored;
    std::string& why = problem ? *problem : ignored;
    why.clear();
    std::string head, refused;
    // Room for the longest line, its CR and its LF: one byte more means a longer line.
    const std::size_t cap = kRootPathLimit + 2;
    if (ReadFileHead(file, cap, '\n', &head, &refused) == FileHeadStatus::Refused) {
        why = std::string(file) + " is not read: " + refused;
        return {};
    }
    const std::size_t end = head.find('\n');
    // A full head without a line feed is too long even if its last byte is a CR.
    if (end == std::string::npos && head.size() == cap) {
        why = std::string(file) + " is not read: its first line is longer than 1 MiB";
        return {};
    }
    // Without a line feed `end` is npos, and substr takes the whole head.
    std::string line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // 1,048,577 bytes before a line feed pass the test above, but fit only if the last was a CR.
    if (line.size() > kRootPathLimit) {
        why = std::string(file) + " is not read: its first line is longer than 1 MiB";
        return {};
    }
    return line;
}

std::string ReadChemin(const char* program) {
    std::string problem;
    std::string root = ReadRootPath("chemin.txt", &problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s; the working directory is scanned instead\n", program,
                     problem.c_str());
    }
    return root;
}

void ScanRoot(const char* rootPath) {
    ScanRoot(rootPath, ScanOptions{});
}

void ScanRoot(const char* rootPath, const ScanOptions& options, ScanProgress* progress,
              std::vector<ScanProblem>* problems) {
    PublishTree(ScanTree(rootPath, options, progress, problems));
}

void PublishTree(std::unique_ptr<Tree> scanned) {
    // The new pointer is stored before the delete, so `tree` never names a freed tree.
    delete std::exchange(tree, scanned.release());
}

void StartUp() {
    std::string rootPath = ReadChemin("disktree");
    ScanRoot(rootPath.c_str());
}
