// Both programs as a user starts them: help, version and errors on the right stream with
// the right status, and DIR taking the place of chemin.txt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "process.h"
#include "temp_tree.h"

namespace {

struct Outcome {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out, err;
};

// Runs `program` with `args` in `cwd`, without a display, output captured.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& cwd) {
    ProcessOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = inheritedEnvironment({"DISPLAY", "WAYLAND_DISPLAY"});
    options.cwd = cwd;
    const Captured run = runCaptured(options, 60000);
    return {run.finished ? exitCode(run.status) : -1, run.out, run.err};
}

std::size_t Lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) {
        n += c == '\n';
    }
    return n;
}

struct Answer {
    const char* label;
    std::vector<std::string> args;
    int status;
    bool usageOnStdout, usageOnStderr;
    std::string firstLine; // of stdout, or of stderr for an error
};

void PrintTo(const Answer& a, std::ostream* out) {
    *out << a.label;
}

class Answers : public ::testing::TestWithParam<std::tuple<const char*, Answer>> {};

TEST_P(Answers, RightStreamAndStatus) {
    const std::string program = std::get<0>(GetParam());
    const Answer& a = std::get<1>(GetParam());
    const std::string name = program.substr(program.rfind('/') + 1);
    TempTree cwd;
    const Outcome run = runProgram(program, a.args, cwd.path());
    EXPECT_EQ(run.status, a.status) << run.err;
    const std::string& shown = a.status == 2 ? run.err : run.out;
    std::string first = shown.substr(0, shown.find('\n'));
    std::string want = a.firstLine;
    for (std::size_t at; (at = want.find("NAME")) != std::string::npos;) {
        want.replace(at, 4, name);
    }
    EXPECT_EQ(first, want);
    const std::string usage = "usage: " + name + " [OPTIONS] [DIR]\n";
    EXPECT_EQ(run.out.find(usage) != std::string::npos, a.usageOnStdout) << run.out;
    EXPECT_EQ(run.err.find(usage) != std::string::npos, a.usageOnStderr) << run.err;
    if (a.status == 0) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_GT(Lines(run.err), 1u); // the error line, then the usage
    }
}

const Answer kAnswers[] = {
    {"Help", {"--help"}, 0, true, false, "usage: NAME [OPTIONS] [DIR]"},
    {"HelpShort", {"-h", "/nonexistent"}, 0, true, false, "usage: NAME [OPTIONS] [DIR]"},
    {"Version", {"--version"}, 0, false, false, "NAME " DISKTREE_VERSION},
    {"Unknown", {"--bogus"}, 2, false, true, "NAME: unknown option '--bogus'"},
    {"SecondDir", {"a", "b"}, 2, false, true, "NAME: more than one DIR: 'a' and 'b'"},
    {"BadJobs",
     {"-j", "x"},
     2,
     false,
     true,
     "NAME: option -j wants a whole number of threads, not 'x'"},
};

INSTANTIATE_TEST_SUITE_P(Programs, Answers,
                         ::testing::Combine(::testing::Values(DISKTREE_VIEWER, DISKTREE_SCAN),
                                            ::testing::ValuesIn(kAnswers)),
                         [](const auto& info) {
                             const std::string program = std::get<0>(info.param);
                             return std::string(program.find("scan") != std::string::npos
                                                    ? "Scan"
                                                    : "Viewer") +
                                    std::get<1>(info.param).label;
                         });

// The root's own record comes first: its weight, a tab, the root path.
std::string RootRecord(const Outcome& run) {
    return run.out.substr(0, run.out.find('\n'));
}

TEST(ScanTool, DirTakesThePlaceOfChemin) {
    TempTree t;
    t.dir("named");
    t.file("named/a", 7);
    t.dir("given");
    t.file("given/b", 11);
    writeFile(t.at("chemin.txt"), t.at("named") + "\n");

    const Outcome withDir = runProgram(DISKTREE_SCAN, {t.at("given")}, t.path());
    EXPECT_EQ(withDir.status, 0) << withDir.err;
    EXPECT_EQ(RootRecord(withDir), "11\t" + t.at("given"));

    const Outcome withoutDir = runProgram(DISKTREE_SCAN, {}, t.path());
    EXPECT_EQ(withoutDir.status, 0) << withoutDir.err;
    EXPECT_EQ(RootRecord(withoutDir), "7\t" + t.at("named"));
}

TEST(ScanTool, OptionsAfterDirAndNulRecords) {
    TempTree t;
    t.file("a", 3);
    const Outcome run = runProgram(DISKTREE_SCAN, {t.path(), "-j", "2", "-0"}, "/");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3\t" + t.path() + '\0' + "3\t" + t.path() + "/a" + '\0');
}

} // namespace
