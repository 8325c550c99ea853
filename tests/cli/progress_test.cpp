// The progress line of a long scan: its text fitted to the terminal, and the scan tool
// writing it through a real pseudo-terminal, rewritten in place, not too often, and
// erased at the end.

#include "progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "labels.h"
#include "process.h"
#include "temp_tree.h"
#include "treegen.h"

namespace {

struct LineCase {
    const char* label;
    std::uint64_t entries, bytes;
    std::string folder;
    std::size_t columns;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.label;
}

class Line : public ::testing::TestWithParam<LineCase> {};

TEST_P(Line, FitsTheTerminal) {
    const LineCase& c = GetParam();
    const std::string line = ProgressLine({c.entries, c.bytes, c.folder}, c.columns);
    EXPECT_EQ(line, c.line);
    EXPECT_LT(Columns(line), std::max<std::size_t>(c.columns, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Line,
    ::testing::Values(
        LineCase{"Roomy", 12345, 3000, "/usr/share", 80, "12,345 entries  2.9 KiB  /usr/share"},
        LineCase{"OneEntry", 1, 5, "/a", 80, "1 entry  5 B  /a"},
        LineCase{"NoFolderYet", 0, 0, "", 80, "0 entries  0 B"},
        LineCase{"LongFolderKeepsItsEnd", 7, 7, "/very/long/path/to/the/folder", 30,
                 "7 entries  7 B  ...the/folder"},
        LineCase{"ExactFit", 7, 7, "/abcdefghijkl", 30, "7 entries  7 B  /abcdefghijkl"},
        LineCase{"OneTooMany", 7, 7, "/abcdefghijklm", 30, "7 entries  7 B  ...defghijklm"},
        LineCase{"Utf8CountsByCharacter", 7, 7, "/\xC3\xA9t\xC3\xA9", 22,
                 "7 entries  7 B  /\xC3\xA9t\xC3\xA9"},
        // A wide character takes two columns: only one of the two fits after "...".
        LineCase{"WideCountsTwo", 7, 7, "/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC", 22,
                 "7 entries  7 B  ...\xE6\x9C\xAC"},
        LineCase{"WideFits", 7, 7, "/\xE6\x97\xA5\xE6\x9C\xAC", 22,
                 "7 entries  7 B  /\xE6\x97\xA5\xE6\x9C\xAC"},
        // e + U+0301 is one letter of one column: kept whole when the cut comes before it.
        LineCase{"CombiningMarkStaysWithItsLetter", 7, 7, "/abce\xCC\x81", 21,
                 "7 entries  7 B  ...e\xCC\x81"},
        LineCase{"BidiOverrideDefused", 1, 1,
                 "/a\xE2\x80\xAE"
                 "b",
                 80, "1 entry  1 B  /a?b"},
        LineCase{"ZeroWidthDefused", 1, 1,
                 "/a\xE2\x80\x8B"
                 "b",
                 80, "1 entry  1 B  /a?b"},
        LineCase{"EscapeSequenceDefused", 1, 1, "/a\x1B[2Jb\r\n\x7F", 80,
                 "1 entry  1 B  /a?[2Jb???"},
        LineCase{"C1ControlDefused", 1, 1,
                 "/a\xC2\x9B"
                 "b",
                 80, "1 entry  1 B  /a?b"},
        LineCase{"InvalidUtf8", 1, 1, "/\xFF\xC3", 80, "1 entry  1 B  /??"},
        LineCase{"NoRoomForFolder", 12345, 3000, "/usr", 27, "12,345 entries  2.9 KiB"},
        LineCase{"NarrowCutsCounts", 12345, 3000, "/usr", 10, "12,345 en"},
        LineCase{"NoColumns", 1, 1, "/a", 0, ""}),
    ByLabel());

// All that arrives on the terminal's side until the program ends.
struct TerminalRun {
    int status = -1;
    std::string seen;
    double seconds = 0;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& argv, unsigned short columns) {
    TerminalRun run;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    ProcessOptions options;
    options.argv = argv;
    options.stderrPath = ttyname(slave);
    const auto start = std::chrono::steady_clock::now();
    Process process;
    if (!process.start(options)) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    close(slave);
    std::optional<int> status;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                run.seen.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        if ((status = process.wait(0))) {
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
            ADD_FAILURE() << "no end in 60 s";
            break;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // What was written before the end is still to be read.
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        run.seen.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    run.status = status ? exitCode(*status) : -1;
    return run;
}

// Faults: nothing shown, lines that pile up or wrap, more than ten a second, a line left
// on the screen once the scan is done.
TEST(ProgressOnTerminal, RewrittenInPlaceThenErased) {
    TempTree t;
    treegen::Options tree;
    tree.entries = 40000;
    std::string error;
    ASSERT_TRUE(treegen::WriteTree(tree, t.path(), &error)) << error;
    const unsigned short columns = 50;
    const TerminalRun run = RunOnTerminal({DISKTREE_SCAN, "-j", "1", t.path()}, columns);
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.seen.empty()) << "no progress shown";
    EXPECT_EQ(run.seen.find('\n'), std::string::npos) << "a line feed: lines pile up";
    ASSERT_EQ(run.seen[0], '\r');

    // Each update is "\r" and the line, sometimes blanks and "\r" and the line again.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < run.seen.size()) {
        std::size_t next = run.seen.find('\r', at + 1);
        lines.push_back(
            run.seen.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next == std::string::npos ? run.seen.size() : next;
    }
    ASSERT_GE(lines.size(), 2u);
    std::size_t updates = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LT(Columns(lines[i]), columns) << "wraps: " << lines[i];
        if (lines[i].find(" entr") != std::string::npos) {
            ++updates;
        }
    }
    // The last thing written: blanks over the last line, and back to the line's start.
    EXPECT_EQ(lines.back(), "");
    const std::string& erase = lines[lines.size() - 2];
    EXPECT_EQ(erase.find_first_not_of(' '), std::string::npos) << "not erased: " << erase;
    EXPECT_GE(erase.size(), Columns(lines[lines.size() - 3]));
    EXPECT_GE(updates, 1u);
    EXPECT_LE(updates, static_cast<std::size_t>(run.seconds * 10) + 2)
        << updates << " updates in " << run.seconds << " s";
}

TEST(ProgressOnTerminal, NothingWhenStderrIsNoTerminal) {
    TempTree t;
    t.file("a", 1);
    ProcessOptions options;
    options.argv = {DISKTREE_SCAN, t.path()};
    const Captured run = runCaptured(options, 60000);
    EXPECT_EQ(run.err, "");
}

} // namespace
