// disktree-scan [OPTIONS] [DIR]: the viewer's scan and weighing of DIR (the viewer's
// options, and its chemin.txt without DIR), printed as one record per node in pre-order:
// the weight in bytes, a tab, the path as the scan formed it, then a line feed (a NUL
// with -0). For comparing with du or find, and for the tests.

#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "command_line.h"
#include "startup.h"

namespace {

void printRecord(double weight, const std::string& path, char end) {
    std::printf("%.0f\t", weight);
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::fputc(end, stdout);
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(Program::ScanTool, ProgramArguments(argc, argv));
    const int answered = AnswerCommandLine(Program::ScanTool, line, stdout, stderr);
    if (answered >= 0) {
        return answered;
    }
    const char end = line.nulRecords ? '\0' : '\n';
    const std::string rootPath = line.hasRoot ? line.root : ReadRootPath("chemin.txt");
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    ScanRoot(rootPath.c_str(), line.scan);

    // Pre-order walk rebuilding each path the way the scan did.
    struct Frame {
        Tree::SNode* node;
        unsigned int next;
        std::size_t pathLength;
    };
    std::string path = rootPath;
    Tree::SNode* root = tree->getRoot();
    printRecord(root->weight, path, end);
    std::vector<Frame> stack{{root, 0, path.size()}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        path.resize(top.pathLength);
        if (top.pathLength != 0) {
            path += '/';
        }
        path += child->getName();
        printRecord(child->weight, path, end);
        stack.push_back({child, 0, path.size()});
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
