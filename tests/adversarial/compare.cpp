/*
 * Judges a scan by running the tool as a separate process and holding its output against a
 * reference. One check parses the records and compares them with a walk of the same tree made in
 * this process, path by path in both directions. The other needs no walk: it takes the raw output
 * of a one-thread run as the reference for the other thread counts. Both describe mismatches with
 * paths escaped for printing, and the small lookups serve a case's own checks on the parsed
 * records.
 */
#include "compare.h"

#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>

#include "oracle.h"
#include "scoped.h"

// A 200-byte path gives its first 80 bytes, then "...(200 bytes)". The backslash is escaped too,
// so an escape in the output can't be mistaken for bytes of the name.
std::string shown(const std::string& path) {
    std::string out;
    for (unsigned char c : path.size() > 160 ? path.substr(0, 80) : path) {
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            // Four characters, such as \x0a for a newline, and the terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (path.size() > 160) {
        out += "...(" + std::to_string(path.size()) + " bytes)";
    }
    return out;
}

uint64_t weightOf(const Records& r, const std::string& path) {
    auto it = r.find(path);
    EXPECT_NE(it, r.end()) << "no record for " << shown(path);
    // EXPECT_NE doesn't return, so a missing record must not be dereferenced here.
    return it == r.end() ? UINT64_MAX : it->second;
}

void expectLeaf(const Records& r, const std::string& path) {
    const std::string prefix = path + "/";
    // Paths sharing a prefix are adjacent in the sorted records, so the first key not below
    // "path/" settles it. The slash keeps out siblings: for "a/b", "a/bc" doesn't match "a/b/".
    auto below = r.lower_bound(prefix);
    EXPECT_TRUE(below == r.end() || below->first.compare(0, prefix.size(), prefix) != 0)
        << shown(path) << " was entered: " << shown(below->first);
}

// A failed ASSERT returns from this function only; `scanned` is untouched if the run timed out.
void scanAndCompare(const std::string& root, const ScanToolOptions& options, Records& scanned) {
    ScanRun run = runScanTool(root, options);
    ASSERT_TRUE(run.finished) << "the scan did not end within " << options.timeoutSeconds << " s";
    std::string error;
    scanned = parseRecords(run.out, error);
    ASSERT_TRUE(error.empty()) << "scan output: " << error;

    Records expected;
    bool incomplete = false;
    // Lives until the function returns, so it covers whichever walk runs below.
    std::optional<ScopedCwd> there;
    if (!options.workingDirectory.empty()) {
        there.emplace(options.workingDirectory);
    }
    if (options.asNobody) {
        expected = walkTreeAsNobody(root, error, &incomplete);
        ASSERT_TRUE(error.empty()) << error;
    } else {
        expected = walkTree(root, &incomplete);
    }
    // Status 1, as du's, exactly when something there could not be read; said on stderr.
    const int status = incomplete ? 1 : 0;
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == status)
        << "scan status " << run.status << " where " << status << " was due, stderr: " << run.err;
    EXPECT_EQ(run.err.empty(), !incomplete) << run.err;
    // Without this, two empty record sets would compare as equal.
    ASSERT_EQ(expected.count(root), 1u) << "the walk gave no root record";

    int shownDifferences = 0;
    std::size_t differences = 0;
    auto report = [&](const std::string& what) {
        // Counts every difference but prints 12: with 30, the closing line says 30 in all, 12
        // shown.
        if (++differences <= 12) {
            ADD_FAILURE() << what;
            ++shownDifferences;
        }
    };
    for (const auto& [path, weight] : expected) {
        auto it = scanned.find(path);
        if (it == scanned.end()) {
            report("lost by the scan: " + shown(path) + " (weighs " + std::to_string(weight) + ")");
        } else if (it->second != weight) {
            report("weight of " + shown(path) + ": scan " + std::to_string(it->second) + ", walk " +
                   std::to_string(weight));
        }
    }
    // Looks only for extra paths; weights were compared above, so no difference counts twice.
    for (const auto& [path, weight] : scanned) {
        if (expected.count(path) == 0) {
            report("not in the tree: " + shown(path) + " (scan weighs " + std::to_string(weight) +
                   ")");
        }
    }
    EXPECT_EQ(differences, 0u) << "differences in all (" << shownDifferences << " shown); scan "
                               << scanned.size() << " records, walk " << expected.size();
}

void expectSameAtEveryThreadCount(const std::string& root, const ScanToolOptions& options,
                                  const std::vector<int>& threadCounts) {
    auto runWith = [&](int threads) {
        ScanToolOptions withThreads = options;
        withThreads.arguments.insert(withThreads.arguments.end(), {"-j", std::to_string(threads)});
        return runScanTool(root, withThreads);
    };
    const ScanRun single = runWith(1);
    // Status 0, or 1 with what could not be read on stderr: the same at every count.
    ASSERT_TRUE(single.finished && WIFEXITED(single.status) &&
                WEXITSTATUS(single.status) == (single.err.empty() ? 0 : 1))
        << "-j 1: status " << single.status << ", stderr: " << single.err;
    for (int threads : threadCounts) {
        const ScanRun run = runWith(threads);
        ASSERT_TRUE(run.finished && WIFEXITED(run.status) && run.status == single.status)
            << "-j " << threads << ": status " << run.status << ", stderr: " << run.err;
        EXPECT_EQ(run.err, single.err) << "-j " << threads;
        if (run.out != single.out) {
            std::size_t at = 0;
            // Also stops at the shorter output's end, when one is a prefix of the other.
            while (at < run.out.size() && at < single.out.size() && run.out[at] == single.out[at]) {
                ++at;
            }
            const std::size_t from = single.out.rfind('\0', at);
            const std::size_t start = from == std::string::npos ? 0 : from + 1;
            ADD_FAILURE() << "-j " << threads << " differs from -j 1 at byte " << at << " of "
                          << single.out.size() << ": -j 1 has "
                          << shown(single.out.substr(start, 200)) << ", -j " << threads << " has "
                          << shown(run.out.substr(start, 200));
        }
    }
}
