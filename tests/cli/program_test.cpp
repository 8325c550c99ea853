// Both programs as a user starts them: help, version and errors on the right stream with
// the right status, and DIR taking the place of chemin.txt.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "temp_tree.h"

extern char** environ;

namespace {

struct Outcome {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `program` with `args` in `cwd`, without a display, output captured in files.
Outcome Start(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd) {
    TempTree scratch;
    const std::string out = scratch.at("out"), err = scratch.at("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0) {
            env.push_back(v);
        }
    }
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    for (auto& v : env) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    Outcome run;
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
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
    const Outcome run = Start(program, a.args, cwd.path());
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
    std::ofstream(t.at("chemin.txt")) << t.at("named") << "\n";

    const Outcome withDir = Start(DISKTREE_SCAN, {t.at("given")}, t.path());
    EXPECT_EQ(withDir.status, 0) << withDir.err;
    EXPECT_EQ(RootRecord(withDir), "11\t" + t.at("given"));

    const Outcome withoutDir = Start(DISKTREE_SCAN, {}, t.path());
    EXPECT_EQ(withoutDir.status, 0) << withoutDir.err;
    EXPECT_EQ(RootRecord(withoutDir), "7\t" + t.at("named"));
}

TEST(ScanTool, OptionsAfterDirAndNulRecords) {
    TempTree t;
    t.file("a", 3);
    const Outcome run = Start(DISKTREE_SCAN, {t.path(), "-j", "2", "-0"}, "/");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3\t" + t.path() + '\0' + "3\t" + t.path() + "/a" + '\0');
}

} // namespace
