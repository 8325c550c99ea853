// The scan tool beside du on the same fixture: under --disk-usage every record equals
// du -a -B1's (a folder its own blocks and its entries'); folders that cannot be read
// give as many lines on stderr as du's, and status 1 as du's.
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "compare.h"
#include "temp_tree.h"

namespace {

// du's output ("size<TAB>path" lines) as records.
Records duRecords(const std::string& out) {
    Records records;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            records[line.substr(tab + 1)] = std::stoull(line.substr(0, tab));
        }
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return records;
}

Captured runDu(const std::vector<std::string>& args, bool asNobody) {
    ProcessOptions options;
    if (asNobody) {
        options.argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    options.argv.push_back("du");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return runCaptured(options, 60 * 1000);
}

void writeBytes(const std::string& path, std::size_t n) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string bytes(n, 'x');
    ASSERT_EQ(write(fd, bytes.data(), n), static_cast<ssize_t>(n));
    close(fd);
}

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(BesideDu, DiskUsageEqualsDuForEveryEntry) {
    TempTree t;
    t.dir("a");
    t.dir("a/b");
    t.dir("a/b/c");
    t.dir("empty");
    ASSERT_NO_FATAL_FAILURE(writeBytes(t.at("a/f"), 10000));
    ASSERT_NO_FATAL_FAILURE(writeBytes(t.at("a/b/c/g"), 5000));
    t.file("sparse", 1LL << 30);
    t.link("a/f", "link");
    for (int i = 0; i < 300; ++i) { // a folder big enough to take more than one block
        t.file("a/b/many" + std::to_string(i), i);
    }
    ScanToolOptions options;
    options.arguments = {"--disk-usage"};
    const ScanRun run = runScanTool(t.path(), options);
    ASSERT_TRUE(run.finished && exitCode(run.status) == 0) << run.err;
    std::string error;
    const Records scanned = parseRecords(run.out, error);
    ASSERT_TRUE(error.empty()) << error;
    const Captured du = runDu({"-a", "-B1", t.path()}, false);
    ASSERT_TRUE(du.finished && exitCode(du.status) == 0) << du.err;
    const Records expected = duRecords(du.out);
    EXPECT_EQ(weightOf(scanned, t.path()), weightOf(expected, t.path()));
    EXPECT_EQ(scanned, expected);
}

// With --links-once a file of several links weighs at its first place only, as du counts
// it: du leaves its later names out, the scan gives them 0; folders keep their own part.
TEST(BesideDu, LinksOnceToo) {
    TempTree t;
    t.dir("a");
    t.dir("b");
    t.dir("b/c");
    ASSERT_NO_FATAL_FAILURE(writeBytes(t.at("a/f"), 20000));
    ASSERT_EQ(link(t.at("a/f").c_str(), t.at("b/c/again").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(writeBytes(t.at("b/own"), 3000));
    ScanToolOptions options;
    options.arguments = {"--disk-usage", "--links-once"};
    const ScanRun run = runScanTool(t.path(), options);
    ASSERT_TRUE(run.finished && exitCode(run.status) == 0) << run.err;
    std::string error;
    const Records scanned = parseRecords(run.out, error);
    ASSERT_TRUE(error.empty()) << error;
    const Captured du = runDu({"-a", "-B1", t.path()}, false);
    ASSERT_TRUE(du.finished && exitCode(du.status) == 0) << du.err;
    const Records expected = duRecords(du.out);
    for (const auto& [path, weight] : scanned) {
        const auto it = expected.find(path);
        EXPECT_EQ(it == expected.end() ? 0 : it->second, weight) << path;
    }
    EXPECT_EQ(scanned.size(), expected.size() + 1); // the later name of a/f
}

TEST(BesideDu, UnreadableFoldersAreSaidAsDuSaysThem) {
    if (std::string why = whyNoNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempTree t;
    chmod(t.path().c_str(), 0755);
    for (const char* folder : {"closed", "noSearch", "writeSearch", "searchOnly", "open",
                               "open/deepClosed", "open/fine"}) {
        t.dir(folder);
    }
    t.file("closed/h", 1);
    t.file("noSearch/one", 2);
    t.file("noSearch/two", 3);
    t.dir("noSearch/inner");
    t.file("writeSearch/w", 4);
    t.file("searchOnly/s", 5);
    t.file("open/fine/ok", 6);
    chmod(t.at("closed").c_str(), 0);
    chmod(t.at("open/deepClosed").c_str(), 0);
    chmod(t.at("noSearch").c_str(), 0644);
    chmod(t.at("writeSearch").c_str(), 0333);
    chmod(t.at("searchOnly").c_str(), 0111);

    ScanToolOptions asNobody;
    asNobody.asNobody = true;
    const ScanRun run = runScanTool(t.path(), asNobody);
    const Captured du = runDu({"-B1", t.path()}, true);
    ASSERT_TRUE(run.finished && du.finished);
    EXPECT_EQ(exitCode(du.status), 1) << du.err;
    EXPECT_EQ(exitCode(run.status), 1) << run.err;
    EXPECT_EQ(lines(run.err), lines(du.err)) << "scan:\n" << run.err << "du:\n" << du.err;
    EXPECT_EQ(lines(run.err), 7u) << run.err;
    // Every record all the same, the readable ones with their weights.
    std::string error;
    const Records scanned = parseRecords(run.out, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(weightOf(scanned, t.at("open/fine/ok")), 6u);
}

} // namespace
