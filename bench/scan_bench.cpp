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
//
// scan_bench --cold [--rounds N] [--entries N] [--image DIR] [--before OLD] [--drop-caches]:
// the first scan of the day instead, every run on a cold cache. A generated tree of
// --entries entries is written once onto an ext4 image in DIR (default
// /var/tmp/disktree-cold; kept for later runs, rebuilt when --entries changes). Before
// every run the image is attached to a loop device with direct I/O (so the page cache of
// the file holding it serves nothing) and mounted read-only; after it, unmounted and
// detached, which leaves nothing of it in any cache: the device's counts show every run
// reading the same bytes. --drop-caches also drops the whole machine's caches before
// each run (echo 3 > /proc/sys/vm/drop_caches; slow on a busy machine, up to minutes). Each
// round runs the default scan, -j 1, du and gdu (and OLD, the default scan of another
// build, when given) in an order that turns every round; printed are each command's median
// time and the median of its per-round ratios to du and to gdu, with the reads and bytes
// the device served. Needs root, losetup and mkfs.ext4; says so and skips without them.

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

#include "bench_util.h"
#include "process.h"
#include "temp_tree.h"
#include "treegen.h"

namespace {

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
    return RunTimed(options);
}

bool onPath(const char* program) {
    Launch probe;
    probe.argv = {"sh", "-c", std::string("command -v ") + program};
    return runCommand(probe).ok;
}

// Runs `ours` and `theirs` alternately, `rounds` times each, after one warm-up of both.
Pair paired(const Launch& ours, const Launch& theirs, int rounds) {
    return PairedRuns([&] { return runCommand(ours); }, [&] { return runCommand(theirs); }, rounds);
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

// --- The cold mode ---

struct ColdSetup {
    std::string image;  // the ext4 image file
    std::string mount;  // where it is mounted for a run
    std::string device; // the loop device while attached
};

// Runs a tool to its end, its standard output in `output` when given; true on exit 0.
bool tool(std::vector<std::string> argv, const std::string& scratch,
          std::string* output = nullptr) {
    Launch launch{std::move(argv)};
    launch.output = scratch + "/tool-output";
    const bool ok = runCommand(launch).ok;
    if (output) {
        *output = slurp(launch.output);
        while (!output->empty() && (output->back() == '\n' || output->back() == ' ')) {
            output->pop_back();
        }
    }
    return ok;
}

// Reads completed and bytes read by the block device `device` (/dev/loopN) so far.
bool deviceReads(const std::string& device, unsigned long long* reads, unsigned long long* bytes) {
    const std::string name = device.substr(device.rfind('/') + 1);
    FILE* f = std::fopen(("/sys/block/" + name + "/stat").c_str(), "r");
    if (!f) {
        return false;
    }
    unsigned long long merged = 0, sectors = 0;
    const bool ok = std::fscanf(f, "%llu %llu %llu", reads, &merged, &sectors) == 3;
    std::fclose(f);
    *bytes = sectors * 512;
    return ok;
}

bool attach(ColdSetup& setup, const std::string& scratch, bool readOnly) {
    if (!tool({"losetup", "--direct-io=on", "-f", "--show", setup.image}, scratch, &setup.device) ||
        setup.device.empty()) {
        return false;
    }
    if (!tool({"mount", "-t", "ext4", "-o", readOnly ? "ro" : "rw", setup.device, setup.mount},
              scratch)) {
        tool({"losetup", "-d", setup.device}, scratch);
        return false;
    }
    return true;
}

void detach(ColdSetup& setup, const std::string& scratch) {
    tool({"umount", setup.mount}, scratch);
    tool({"losetup", "-d", setup.device}, scratch);
    setup.device.clear();
}

bool dropCaches() {
    sync();
    FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!f) {
        return false;
    }
    const bool ok = std::fputs("3\n", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The image with the tree on it, written unless a stamp says it holds `entries` already.
bool prepareImage(ColdSetup& setup, const std::string& dir, unsigned long long entries,
                  const std::string& scratch) {
    mkdir(dir.c_str(), 0755);
    setup.image = dir + "/tree.ext4";
    setup.mount = dir + "/mnt";
    mkdir(setup.mount.c_str(), 0755);
    const std::string stamp = dir + "/tree.entries";
    if (slurp(stamp) == std::to_string(entries)) {
        return true;
    }
    std::printf("writing a generated tree of %llu entries onto %s (once)...\n", entries,
                setup.image.c_str());
    std::fflush(stdout);
    unlink(stamp.c_str());
    // Room for the tree's folders and its sparse files, one inode each and a fifth more.
    const unsigned long long bytes = std::max(2ULL << 30, entries * 8192ULL);
    int fd = open(setup.image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    close(fd);
    if (!tool({"mkfs.ext4", "-q", "-F", "-N", std::to_string(entries + entries / 5 + 1000),
               setup.image},
              scratch) ||
        !attach(setup, scratch, false)) {
        return false;
    }
    treegen::Options options;
    options.entries = entries;
    std::string error;
    const std::string tree = setup.mount + "/tree";
    const bool written =
        mkdir(tree.c_str(), 0755) == 0 && treegen::WriteTree(options, tree, &error);
    detach(setup, scratch);
    if (!written) {
        std::printf("cannot write the tree: %s\n", error.c_str());
        return false;
    }
    if (FILE* f = std::fopen(stamp.c_str(), "w")) {
        std::fputs(std::to_string(entries).c_str(), f);
        std::fclose(f);
    }
    return true;
}

struct ColdCommand {
    std::string label;
    std::vector<std::string> argv; // "{}" stands for the tree
    std::vector<double> seconds;
    std::vector<double> mib;
    std::vector<double> reads;
    bool ok = true;
};

void benchCold(const std::string& scanTool, const std::string& before, const std::string& dir,
               unsigned long long entries, int rounds, bool haveGdu, bool drop,
               const std::string& scratch) {
    if (geteuid() != 0) {
        std::printf("cold mode: skipped: not root (it mounts an image and drops the caches)\n");
        return;
    }
    if (!onPath("losetup") || !onPath("mkfs.ext4") || !onPath("mount")) {
        std::printf("cold mode: skipped: losetup, mkfs.ext4 or mount is missing\n");
        return;
    }
    ColdSetup setup;
    if (!prepareImage(setup, dir, entries, scratch)) {
        std::printf("cold mode: skipped: cannot make or mount the image in %s\n", dir.c_str());
        return;
    }
    std::vector<ColdCommand> commands;
    commands.push_back({"disktree-scan (default)", {scanTool, "--", "{}"}, {}, {}, {}});
    if (!before.empty()) {
        commands.push_back({"before: disktree-scan (default)", {before, "--", "{}"}, {}, {}, {}});
    }
    commands.push_back({"disktree-scan -j 1", {scanTool, "-j", "1", "--", "{}"}, {}, {}, {}});
    commands.push_back(
        {"du -sb --apparent-size", {"du", "-sb", "--apparent-size", "{}"}, {}, {}, {}});
    if (haveGdu) {
        commands.push_back({"gdu -nps -a", {"gdu", "-nps", "-a", "{}"}, {}, {}, {}});
    }
    std::printf("cold: %llu entries on %s, %d rounds%s; load average %.1f at start\n", entries,
                setup.image.c_str(), rounds, drop ? ", caches dropped before each run" : "",
                loadAverage());
    std::fflush(stdout);
    const std::size_t n = commands.size();
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < n; ++k) {
            ColdCommand& c = commands[(k + static_cast<std::size_t>(r)) % n];
            if (!attach(setup, scratch, true)) {
                std::printf("cold mode: cannot mount the image any more; stopped\n");
                return;
            }
            unsigned long long reads0 = 0, bytes0 = 0, reads1 = 0, bytes1 = 0;
            const bool dropped = !drop || dropCaches();
            deviceReads(setup.device, &reads0, &bytes0);
            Launch launch;
            for (const auto& a : c.argv) {
                launch.argv.push_back(a == "{}" ? setup.mount + "/tree" : a);
            }
            const Run run = runCommand(launch);
            deviceReads(setup.device, &reads1, &bytes1);
            detach(setup, scratch);
            c.ok = c.ok && run.ok && dropped;
            c.seconds.push_back(run.seconds);
            c.reads.push_back(static_cast<double>(reads1 - reads0));
            c.mib.push_back(static_cast<double>(bytes1 - bytes0) / (1024.0 * 1024.0));
        }
    }
    const ColdCommand* du = nullptr;
    const ColdCommand* gdu = nullptr;
    for (const auto& c : commands) {
        du = c.argv[0] == "du" ? &c : du;
        gdu = c.argv[0] == "gdu" ? &c : gdu;
    }
    auto ratio = [](const ColdCommand& a, const ColdCommand* b) {
        std::vector<double> r;
        for (std::size_t i = 0; b && i < a.seconds.size(); ++i) {
            r.push_back(a.seconds[i] / b->seconds[i]);
        }
        return Median(r);
    };
    for (const auto& c : commands) {
        std::printf("  %-32s %7.2f s   / du %6.3f   / gdu %6.3f   %8.0f reads %6.0f MiB%s\n",
                    c.label.c_str(), Median(c.seconds), ratio(c, du), ratio(c, gdu),
                    Median(c.reads), Median(c.mib), c.ok ? "" : "  (a run failed)");
    }
    const double toGdu = ratio(commands[0], gdu);
    const double toDu = ratio(commands[0], du);
    std::printf("  default against du: %.3f (goal <= 0.1) %s", toDu,
                toDu <= 0.1 ? "met" : "MISSED");
    if (gdu) {
        std::printf("; against gdu: %.3f (goal <= 0.5) %s", toGdu, toGdu <= 0.5 ? "met" : "MISSED");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    unsigned long long entries = 1000000;
    std::vector<std::string> trees;
    bool cold = false;
    std::string image = "/var/tmp/disktree-cold";
    std::string before;
    bool drop = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cold") {
            cold = true;
        } else if (arg == "--image" && i + 1 < argc) {
            image = argv[++i];
        } else if (arg == "--drop-caches") {
            drop = true;
        } else if (arg == "--before" && i + 1 < argc) {
            before = argv[++i];
        } else if (arg == "--rounds" && i + 1 < argc) {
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
    if (cold) {
        benchCold(scanTool, before, image, entries, rounds, haveGdu, drop, scratch.path());
        return 0;
    }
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
