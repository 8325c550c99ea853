// disktree-scan [OPTIONS] [DIR]: the viewer's scan and weighing of DIR (the viewer's
// options, and its chemin.txt without DIR), printed as one record per node in pre-order:
// the weight in bytes, a tab, the path as the scan formed it, then a line feed (a NUL
// with -0). For comparing with du or find, and for the tests. What could not be read is
// said on stderr, one line each, and makes the exit status 1, as du's. With --import FILE
// the tree of an export instead, weighed the same way; a bad file prints one line on
// stderr and nothing on stdout, and exits 1. With --export FILE the scan is also written to
// FILE in ncdu's format (to standard output, in place of the records, for "-").

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "arguments.h"
#include "command_line.h"
#include "export_writer.h"
#include "import_start.h"
#include "progress_line.h"
#include "progress_reporter.h"
#include "quoted.h"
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
        buffer_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }

    std::string buffer_;
    char end_;
    bool ok_ = true;
};

// Prints the record of every node of the global tree in pre-order, rebuilding each path
// the way the scan did. False when a write failed.
bool PrintRecords(const std::string& rootPath, char end) {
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
    return out.flush();
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(Program::ScanTool, ProgramArguments(argc, argv));
    const int answered = AnswerCommandLine(Program::ScanTool, line, stdout, stderr);
    if (answered >= 0) {
        return answered;
    }
    const char end = line.nulRecords ? '\0' : '\n';
    std::string rootPath;
    ExportRecorder recorder;
    std::vector<ScanProblem> problems;
    bool complete = true; // everything below the root could be read
    std::function<void()> writeExport;
    std::string exportError;
    if (line.hasImport) {
        ImportedKinds kinds;
        const std::string failure = ImportRoot(line.importFile, line.scan, &kinds);
        if (!failure.empty()) {
            std::fputs(("disktree-scan: " + failure).c_str(), stderr);
            return 1;
        }
        rootPath = tree->getRoot()->getName();
    } else {
        // Opened before the scan, so that a file that cannot be written costs no scan.
        std::FILE* exportFile = nullptr;
        if (line.hasExport) {
            exportFile =
                line.exportFile == "-" ? stdout : std::fopen(line.exportFile.c_str(), "wb");
            if (!exportFile) {
                std::fprintf(stderr, "disktree-scan: cannot write %s: %s\n",
                             Quoted(line.exportFile).c_str(), std::strerror(errno));
                return 1;
            }
        }
        rootPath = line.hasRoot ? line.root : ReadChemin("disktree-scan");
        // Said, then scanned all the same: the records show what could be read.
        const std::string problem = RootProblem(rootPath);
        if (!problem.empty()) {
            const std::string message =
                RootProblemLine("disktree-scan", rootPath, !line.hasRoot, problem);
            std::fputs(message.c_str(), stderr);
        }
        ScanOptions options = line.scan;
        if (exportFile) {
            options.recorder = &recorder;
        }
        ScanProgress progress;
        try {
            ProgressReporter reporter(progress, StderrIsTerminal());
            ScanRoot(rootPath.c_str(), options, &progress, &problems);
        } catch (const std::bad_alloc&) {
            std::fputs("disktree-scan: out of memory: the tree is too big to scan\n", stderr);
            return 1;
        } // the progress line is erased before the first record
        std::fputs(ScanAfterwordLine("disktree-scan", progress.snapshot()).c_str(), stderr);
        // The export marks every problem, the root's too; the lines skip what was told.
        const std::vector<ScanProblem> untold =
            NotToldYet(problems, problem.empty() ? nullptr : tree->getRoot());
        for (const ScanProblem& p : untold) {
            std::fputs(ScanProblemLine("disktree-scan", p).c_str(), stderr);
        }
        complete = problem.empty() && untold.empty();
        if (exportFile) {
            writeExport = [&line, &recorder, &problems, exportFile, &exportError] {
                recorder.finish(problems);
                bool written = WriteExport(exportFile, *tree, recorder, DISKTREE_VERSION);
                written = std::fflush(exportFile) == 0 && written;
                if (exportFile != stdout) {
                    written = std::fclose(exportFile) == 0 && written;
                }
                if (!written) {
                    exportError = "disktree-scan: cannot write " +
                                  (line.exportFile == "-" ? std::string("the export")
                                                          : Quoted(line.exportFile)) +
                                  ": " + std::strerror(errno) + "\n";
                }
            };
            if (line.exportFile == "-") {
                writeExport();
                std::fputs(exportError.c_str(), stderr);
                return exportError.empty() && complete ? 0 : 1; // the export is the output
            }
        }
    }
    // The export is written while the records are printed: both only read the tree.
    std::thread exporter;
    if (writeExport) {
        try {
            exporter = std::thread(writeExport);
        } catch (const std::system_error&) {
            writeExport(); // no thread to spare: written first, then the records
        }
    }
    bool written = PrintRecords(rootPath, end);
    written = std::fflush(stdout) == 0 && written;
    if (exporter.joinable()) {
        exporter.join();
    }
    std::fputs(exportError.c_str(), stderr);
    return written && exportError.empty() && complete ? 0 : 1;
}
