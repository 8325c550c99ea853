// export_bench [--rounds N] [--entries N] [TREE]: the export format against the scan of
// the same tree, side by side in one run (default: a generated tree of --entries entries,
// 1,000,000 unless told, written to a temporary folder and removed at the end).
//
// Paired as scan_bench pairs: the two commands alternate, N times (default 7), warm cache,
// after one warm-up each; the figure is the median of the paired ratios. Printed:
//   - disktree-scan --export FILE against the plain scan, both on all CPUs (goal <= 1.20);
//   - disktree-scan --import FILE against the scan (goal <= 2.00), and the same for a
//     gzip-compressed FILE;
//   - peak memory per entry of the import and of the scan, each over its empty case (an
//     empty folder, the export of one), and their ratio (goal <= 1.10), with the size of the
//     file beside it: the import streams, it never holds the file.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench_util.h"
#include "process.h"
#include "temp_tree.h"
#include "treegen.h"

namespace {

// Runs `args` with its output to `output` and its errors thrown away.
Run runCommand(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
    ProcessOptions options;
    options.argv = args;
    options.stdoutPath = output;
    return RunTimed(options);
}

void paired(const char* label, const std::vector<std::string>& ours,
            const std::vector<std::string>& anchor, int rounds, double goal) {
    const Pair p =
        PairedRuns([&] { return runCommand(ours); }, [&] { return runCommand(anchor); }, rounds);
    std::printf("  %-26s %7.3f s   scan %7.3f s   ratio %.3f (goal <= %.2f) %s%s\n", label, p.ours,
                p.theirs, p.ratio, goal, p.ratio <= goal ? "met" : "MISSED",
                p.ok ? "" : "  (a command failed)");
}

long leastRss(const std::vector<std::string>& args) {
    long least = 1L << 40;
    for (int r = 0; r < 3; ++r) {
        least = std::min(least, runCommand(args).maxRssKiB);
    }
    return least;
}

long long fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    unsigned long long entries = 1000000;
    std::string tree;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--entries" && i + 1 < argc) {
            entries = std::strtoull(argv[++i], nullptr, 10);
        } else {
            tree = arg;
        }
    }
    const std::string tool = DISKTREE_SCAN_TOOL;
    TempTree scratch;
    if (tree.empty()) {
        tree = scratch.path() + "/generated";
        mkdir(tree.c_str(), 0755);
        treegen::Options options;
        options.entries = entries;
        std::string error;
        std::printf("writing a generated tree of %llu entries...\n", entries);
        std::fflush(stdout);
        if (!treegen::WriteTree(options, tree, &error)) {
            std::printf("cannot write the generated tree: %s\n", error.c_str());
            return 1;
        }
    }
    const std::string json = scratch.path() + "/export.json";
    const std::string gz = json + ".gz";
    const std::string records = scratch.path() + "/records";
    if (!runCommand({tool, "-0", "--export", json, "--", tree}, records).ok ||
        !runCommand({"sh", "-c", "gzip -c '" + json + "' > '" + gz + "'"}).ok) {
        std::printf("cannot write the export\n");
        return 1;
    }
    std::size_t count = 0;
    if (FILE* f = std::fopen(records.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) {
            count += c == '\0';
        }
        std::fclose(f);
    }
    std::printf("export_bench: %ld CPUs online, %d rounds per pair; tree %s, %zu entries; "
                "export %.1f MB, gzipped %.1f MB\n",
                sysconf(_SC_NPROCESSORS_ONLN), rounds, tree.c_str(), count,
                static_cast<double>(fileSize(json)) / 1e6, static_cast<double>(fileSize(gz)) / 1e6);

    const std::vector<std::string> scan{tool, "--", tree};
    const std::string exported = scratch.path() + "/again.json";
    paired("--export FILE", {tool, "--export", exported, "--", tree}, scan, rounds, 1.20);
    paired("--import FILE", {tool, "--import", json}, scan, rounds, 2.00);
    paired("--import FILE.gz", {tool, "--import", gz}, scan, rounds, 2.00);

    const std::string empty = scratch.path() + "/empty";
    const std::string emptyJson = scratch.path() + "/empty.json";
    mkdir(empty.c_str(), 0755);
    runCommand({tool, "--export", emptyJson, "--", empty});
    const double n = count ? static_cast<double>(count) : 1.0;
    const double scanBytes =
        static_cast<double>(leastRss(scan) - leastRss({tool, "--", empty})) * 1024.0 / n;
    const double importBytes = static_cast<double>(leastRss({tool, "--import", json}) -
                                                   leastRss({tool, "--import", emptyJson})) *
                               1024.0 / n;
    const double ratio = importBytes / scanBytes;
    std::printf("  peak memory per entry: import %.1f bytes, scan %.1f bytes, ratio %.2f "
                "(goal <= 1.10) %s; the file is %.1f bytes per entry\n",
                importBytes, scanBytes, ratio, ratio <= 1.10 ? "met" : "MISSED",
                static_cast<double>(fileSize(json)) / n);
    return 0;
}
