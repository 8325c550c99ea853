// disktree-scan [OPTIONS] [DIR]: the viewer's scan and weighing of DIR (the viewer's
// options, and its chemin.txt without DIR), printed as one record per node in pre-order:
// the weight in bytes, a tab, the path as the scan formed it, then a line feed (a NUL
// with -0). For comparing with du or find, and for the tests. What could not be read is
// said on stderr, one line each, and makes the exit status 1, as du's.

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "command_line.h"
#include "progress_line.h"
#include "progress_reporter.h"
#include "root_check.h"
#include "scan_problems.h"
#include "startup.h"
#include "terminal.h"

namespace {

// Records go out through one big buffer, the integers formatted here: a printf per
// record costs as much as the scan itself on a big tree.
class RecordWriter {
  public:
    explicit RecordWriter(char end) : end_(end) { buffer_.reserve(kFlushAt + 64); }

    void write(double weight, const std::string& path) {
        appendWeight(weight);
        buffer_ += '\t';
        buffer_ += path;
        buffer_ += end_;
        if (buffer_.size() >= kFlushAt) {
            flush();
        }
    }

    bool flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
            ok_ = false;
        }
        buffer_.clear();
        return ok_;
    }

  private:
    static constexpr std::size_t kFlushAt = 1 << 16;

    void appendWeight(double weight) {
        // Weights are whole numbers of bytes; past 2^64 (never on a real disk) printf
        // still gives the exact decimal.
        if (!(weight >= 0 && weight < 18446744073709551616.0)) {
            char text[400];
            int n = std::snprintf(text, sizeof text, "%.0f", weight);
            buffer_.append(text, n > 0 ? static_cast<std::size_t>(n) : 0);
            return;
        }
        auto value = static_cast<unsigned long long>(weight);
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) {
            buffer_ += digits[--n];
        }
    }

    std::string buffer_;
    char end_;
    bool ok_ = true;
};

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(Program::ScanTool, ProgramArguments(argc, argv));
    const int answered = AnswerCommandLine(Program::ScanTool, line, stdout, stderr);
    if (answered >= 0) {
        return answered;
    }
    const char end = line.nulRecords ? '\0' : '\n';
    const std::string rootPath = line.hasRoot ? line.root : ReadChemin("disktree-scan");
    // Said, then scanned all the same: the records show what could be read.
    const std::string problem = RootProblem(rootPath);
    if (!problem.empty()) {
        const std::string message =
            RootProblemLine("disktree-scan", rootPath, !line.hasRoot, problem);
        std::fputs(message.c_str(), stderr);
    }
    std::vector<ScanProblem> problems;
    ScanProgress progress;
    try {
        ProgressReporter reporter(progress, StderrIsTerminal());
        ScanRoot(rootPath.c_str(), line.scan, &progress, &problems);
    } catch (const std::bad_alloc&) {
        std::fputs("disktree-scan: out of memory: the tree is too big to scan\n", stderr);
        return 1;
    } // the progress line is erased before the first record
    std::fputs(ScanAfterwordLine("disktree-scan", progress.snapshot()).c_str(), stderr);
    problems = NotToldYet(std::move(problems), problem.empty() ? nullptr : tree->getRoot());
    for (const ScanProblem& p : problems) {
        std::fputs(ScanProblemLine("disktree-scan", p).c_str(), stderr);
    }

    // Pre-order walk rebuilding each path the way the scan did.
    struct Frame {
        Tree::SNode* node;
        unsigned int next;
        std::size_t pathLength;
    };
    RecordWriter out(end);
    std::string path = rootPath;
    Tree::SNode* root = tree->getRoot();
    out.write(root->weight, path);
    std::vector<Frame> stack{{root, 0, path.size()}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->getNbChild()) {
            stack.pop_back();
            continue;
        }
        Tree::SNode* child = top.node->getChild(static_cast<int>(top.next++));
        path.resize(top.pathLength);
        AppendPathName(path, child->getName());
        out.write(child->weight, path);
        stack.push_back({child, 0, path.size()});
    }
    bool written = out.flush();
    const bool complete = problem.empty() && problems.empty();
    return std::fflush(stdout) == 0 && written && complete ? 0 : 1;
}
