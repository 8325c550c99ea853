// scan_bench [--rounds N] [--entries N] [--pin A,B] [TREE...]: the scan tool beside du and gdu,
// side by side in one run, on each TREE (default: /usr and a generated tree of --entries
// entries, 1,000,000 unless told, written to a temporary folder and removed at the end).
//
// Each comparison is paired: the two commands run one after the other, in alternating
// order, N times (default 7), warm cache; the figure is the median of the N ratios, so a
// machine whose load changes between rounds still gives a fair ratio. Times are of whole
// commands, output thrown away. Printed per tree:
//   - all CPUs (default -j), against `du -sb --apparent-size` and `gdu -nps -a`;
//   - pinned to CPUs 0 and 1 (as taskset -c 0,1; --pin picks two others), against the
//     same, pinned too;
//   - -j 1, against du;
//   - peak memory per entry: the peak RSS of a scan of the tree less that of a scan of an
//     empty folder, divided by the entries;
// and once: a 5,000-level comb scanned under limits of 64 and 1,024 descriptors, which
// must give the records of a scan without limit.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "process.h"
#include "temp_tree.h"
#include "treegen.h"

namespace {

struct Run {
    bool ok = false;
    double seconds = 0;
    long maxRssKiB = 0;
};

// The two CPUs of the pinned runs.
int pinned[2] = {0, 1};

struct Launch {
    std::vector<std::string> argv;
    bool pinTwo = false;
    int descriptorLimit = 0;
    std::string output = "/dev/null";
};

Run runCommand(const Launch& launch) {
    ProcessOptions options;
    options.argv = launch.argv;
    options.stdoutPath = launch.output;
    options.descriptorLimit = launch.descriptorLimit;
    if (launch.pinTwo) {
        options.cpus = {pinned[0], pinned[1]};
    }
    Run run;
    Process child;
    const auto start = std::chrono::steady_clock::now();
    if (!child.start(options)) {
        return run;
    }
    const std::optional<int> status = child.wait(-1);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = status && exitCode(*status) == 0;
    run.maxRssKiB = child.peakMemoryKiB();
    return run;
}

bool onPath(const char* program) {
    Launch probe;
    probe.argv = {"sh", "-c", std::string("command -v ") + program};
    return runCommand(probe).ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Pair {
    double ours = 0;   // median time of our command
    double theirs = 0; // median time of the other
    double ratio = 0;  // median of the paired ratios
    bool ok = true;
};

// Runs `ours` and `theirs` alternately, `rounds` times each, after one warm-up of both.
Pair paired(const Launch& ours, const Launch& theirs, int rounds) {
    runCommand(ours);
    runCommand(theirs);
    std::vector<double> a, b, ratios;
    Pair p;
    for (int r = 0; r < rounds; ++r) {
        Run x, y;
        if (r % 2 == 0) {
            x = runCommand(ours);
            y = runCommand(theirs);
        } else {
            y = runCommand(theirs);
            x = runCommand(ours);
        }
        p.ok = p.ok && x.ok && y.ok;
        a.push_back(x.seconds);
        b.push_back(y.seconds);
        ratios.push_back(x.seconds / y.seconds);
    }
    p.ours = median(a);
    p.theirs = median(b);
    p.ratio = median(ratios);
    return p;
}

void printPair(const char* label, const char* other, const Pair& p, double goal) {
    std::printf("  %-28s disktree-scan %7.3f s   %-4s %7.3f s   ratio %.2f (goal <= %.2f) %s%s\n",
                label, p.ours, other, p.theirs, p.ratio, goal, p.ratio <= goal ? "met" : "MISSED",
                p.ok ? "" : "  (a command failed)");
}

double loadAverage() {
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) {
            load = -1;
        }
        std::fclose(f);
    }
    return load;
}

std::size_t countRecords(const std::string& file) {
    std::size_t n = 0;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            n += c == '\0';
        }
        std::fclose(f);
    }
    return n;
}

std::string slurp(const std::string& file) {
    std::string s;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            s.append(buffer, n);
        }
        std::fclose(f);
    }
    return s;
}

void benchTree(const std::string& scanTool, const std::string& dir, int rounds, bool haveGdu,
               const std::string& scratch) {
    Launch count;
    count.argv = {scanTool, "-0", "--", dir};
    count.output = scratch + "/records";
    runCommand(count);
    const std::size_t entries = countRecords(count.output);
    std::printf("tree %s: %zu entries; load average %.1f at start\n", dir.c_str(), entries,
                loadAverage());

    Launch ours{{scanTool, "--", dir}};
    Launch du{{"du", "-sb", "--apparent-size", dir}};
    Launch gdu{{"gdu", "-nps", "-a", dir}};
    printPair("all CPUs", "du", paired(ours, du, rounds), 0.15);
    if (haveGdu) {
        printPair("all CPUs", "gdu", paired(ours, gdu, rounds), 0.5);
    }
    Launch oursPinned = ours, duPinned = du, gduPinned = gdu;
    oursPinned.pinTwo = duPinned.pinTwo = gduPinned.pinTwo = true;
    const std::string pinLabel =
        "pinned to CPUs " + std::to_string(pinned[0]) + "," + std::to_string(pinned[1]);
    printPair(pinLabel.c_str(), "du", paired(oursPinned, duPinned, rounds), 0.6);
    if (haveGdu) {
        printPair(pinLabel.c_str(), "gdu", paired(oursPinned, gduPinned, rounds), 0.6);
    }
    Launch single{{scanTool, "-j", "1", "--", dir}};
    printPair("-j 1", "du", paired(single, du, rounds), 0.95);

    // Peak memory over a scan of an empty folder, the best of a few runs of each.
    const std::string empty = scratch + "/empty";
    mkdir(empty.c_str(), 0755);
    long base = 1L << 40, full = 1L << 40;
    for (int r = 0; r < 3; ++r) {
        base = std::min(base, runCommand({{scanTool, "--", empty}}).maxRssKiB);
        full = std::min(full, runCommand(ours).maxRssKiB);
    }
    std::printf(
        "  peak memory over an empty scan: %.1f bytes per entry (goal <= 64) %s\n",
        entries ? static_cast<double>(full - base) * 1024.0 / static_cast<double>(entries) : 0.0,
        entries && (full - base) * 1024.0 / static_cast<double>(entries) <= 64 ? "met" : "MISSED");
}

// 5,000 levels, each with a file, an empty folder and the next level.
bool buildComb(const std::string& root, int depth) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        mkdirat(fd, "tooth", 0755);
        int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file >= 0) {
            close(file);
        }
        mkdirat(fd, "next", 0755);
        int sub = openat(fd, "next", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = sub;
    }
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

void benchComb(const std::string& scanTool, const std::string& scratch) {
    const std::string comb = scratch + "/comb";
    mkdir(comb.c_str(), 0755);
    if (!buildComb(comb, 5000)) {
        std::printf("comb: cannot build it\n");
        return;
    }
    Launch free{{scanTool, "-0", "--", comb}};
    free.output = scratch + "/comb-free";
    runCommand(free);
    const std::string expected = slurp(free.output);
    std::printf("comb of 5,000 levels (%zu entries):\n", countRecords(free.output));
    for (int limit : {64, 1024}) {
        for (const char* threads : {"1", "0"}) {
            Launch capped{{scanTool, "-0", "-j", threads, "--", comb}};
            capped.descriptorLimit = limit;
            capped.output = scratch + "/comb-capped";
            Run run = runCommand(capped);
            const bool same = run.ok && slurp(capped.output) == expected;
            std::printf("  limit %4d descriptors, -j %s: %s\n", limit, threads,
                        same ? "the same records: met" : "DIFFERENT or failed: MISSED");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    unsigned long long entries = 1000000;
    std::vector<std::string> trees;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--pin" && i + 1 < argc &&
                   std::sscanf(argv[i + 1], "%d,%d", &pinned[0], &pinned[1]) == 2) {
            ++i;
        } else if (arg == "--entries" && i + 1 < argc) {
            entries = std::strtoull(argv[++i], nullptr, 10);
        } else {
            trees.push_back(arg);
        }
    }
    const std::string scanTool = DISKTREE_SCAN_TOOL;
    const bool haveGdu = onPath("gdu");
    std::printf("scan_bench: %ld CPUs online, %d rounds per pair%s\n",
                sysconf(_SC_NPROCESSORS_ONLN), rounds,
                haveGdu ? "" : "; gdu not installed: compared with du only");
    TempTree scratch;
    if (trees.empty()) {
        trees.push_back("/usr");
        const std::string generated = scratch.path() + "/generated";
        mkdir(generated.c_str(), 0755);
        treegen::Options options;
        options.entries = entries;
        std::string error;
        std::printf("writing a generated tree of %llu entries...\n", entries);
        std::fflush(stdout);
        if (treegen::WriteTree(options, generated, &error)) {
            trees.push_back(generated);
        } else {
            std::printf("cannot write the generated tree: %s\n", error.c_str());
        }
    }
    for (const auto& t : trees) {
        benchTree(scanTool, t, rounds, haveGdu, scratch.path());
        std::fflush(stdout);
    }
    benchComb(scanTool, scratch.path());
    return 0;
}
