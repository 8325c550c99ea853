// Starting a program with one argument: the argument arrives whole and unchanged, the status
// comes back, and the program is found beside the viewer or on absolute PATH folders only,
// never in the working directory.

#include "launch.h"

#include "files.h"
#include "labels.h"
#include "scoped.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the stub program recorded about its start.
struct StubRecord {
    bool present = false;
    std::vector<std::string> argv;
    std::string rest; // the signal lines
};

StubRecord parseRecord(const std::string& bytes) {
    StubRecord r;
    if (bytes.compare(0, 5, "argc ") != 0) {
        return r;
    }
    std::size_t pos = bytes.find('\n');
    const int argc = std::stoi(bytes.substr(5, pos - 5));
    ++pos;
    for (int i = 0; i < argc; ++i) {
        std::size_t eol = bytes.find('\n', pos);
        const std::size_t length = std::stoul(bytes.substr(pos, eol - pos));
        r.argv.push_back(bytes.substr(eol + 1, length));
        pos = eol + 1 + length + 1;
    }
    r.rest = bytes.substr(pos);
    r.present = true;
    return r;
}

const char* const stubName = "click_stub";

// A shell script that creates `marker` when it runs: proof that it was started.
void writeMarkerScript(const std::string& file, const std::string& marker, int status = 0) {
    writeProgram(file, "#!/bin/sh\n: > '" + marker + "'\nexit " + std::to_string(status) + "\n");
}

// Every test runs in a fresh working directory, with the stub recording into it and a
// PATH that finds nothing, so the stub is reached only beside the test executable.
class Launch : public ::testing::Test {
  protected:
    TempTree cwdDir;
    ScopedCwd cwd{cwdDir.path()};
    fs::path recordFile = cwdDir.at("record");
    ScopedEnv record{"CLICK_STUB_RECORD", recordFile.string()};
    ScopedEnv path{"PATH", std::string("/nonexistent-disktree-folder")};

    StubRecord recorded() const { return parseRecord(readFile(recordFile)); }
};

TEST_F(Launch, StubLiesBesideTestExecutable) {
    // The lookup tests below rely on this layout.
    EXPECT_EQ(fs::canonical(CLICK_STUB_PATH).parent_path(),
              fs::canonical("/proc/self/exe").parent_path());
}

class LaunchArgument : public Launch, public ::testing::WithParamInterface<NamedText> {};

TEST_P(LaunchArgument, ArrivesAsOneUnchangedArgument) {
    const std::string& name = GetParam().bytes;
    ASSERT_EQ(RunProgramAndWait(stubName, name.c_str()), 0);
    const StubRecord r = recorded();
    ASSERT_TRUE(r.present);
    ASSERT_EQ(r.argv.size(), 2u);
    EXPECT_EQ(r.argv[0], fs::canonical(CLICK_STUB_PATH).string());
    EXPECT_EQ(r.argv[1], name);
    // Had a shell seen the name, one of these would have created "x" here.
    EXPECT_FALSE(fs::exists(cwdDir.at("x")));
}

INSTANTIATE_TEST_SUITE_P(
    Names, LaunchArgument,
    ::testing::Values(NamedText{"Plain", "plain"}, NamedText{"Blanks", "with blanks  inside "},
                      NamedText{"Quotes", "it's \"quoted\""}, NamedText{"Semicolon", "a;touch x"},
                      NamedText{"Substitution", "$(touch x)"}, NamedText{"Backquotes", "`touch x`"},
                      NamedText{"And", "a && touch x"}, NamedText{"Pipe", "a | touch x"},
                      NamedText{"Newline", "line\ntouch x"}, NamedText{"OptionLike", "-n"},
                      NamedText{"LongOptionLike", "--help"}, NamedText{"Glob", "*"},
                      NamedText{"Tilde", "~"}, NamedText{"Variable", "$HOME"},
                      NamedText{"Utf8", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
                      NamedText{"Empty", ""}, NamedText{"Longest", std::string(151, 'n')}),
    ByLabel());

class LaunchStatus : public Launch, public ::testing::WithParamInterface<int> {};

TEST_P(LaunchStatus, ExitStatusComesBack) {
    ScopedEnv status{"CLICK_STUB_STATUS", std::to_string(GetParam())};
    EXPECT_EQ(RunProgramAndWait(stubName, "a"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Statuses, LaunchStatus, ::testing::Values(0, 1, 2, 127, 255));

TEST_F(Launch, SignalDeathGivesSignalStatus) {
    ScopedEnv raise{"CLICK_STUB_RAISE", std::to_string(SIGTERM)};
    EXPECT_EQ(RunProgramAndWait(stubName, "a"), 128 + SIGTERM);
}

TEST_F(Launch, ChildStartsWithCleanSignalState) {
    // As a windowing library may leave them in the caller.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t oldMask;
    sigprocmask(SIG_BLOCK, &term, &oldMask);
    auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    auto oldInt = std::signal(SIGINT, SIG_IGN);

    const int status = RunProgramAndWait(stubName, "a");

    std::signal(SIGINT, oldInt);
    std::signal(SIGPIPE, oldPipe);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);

    ASSERT_EQ(status, 0);
    EXPECT_EQ(recorded().rest, "SIGTERM blocked 0\nSIGINT default 1\nSIGPIPE default 1\n");
}

void onAlarm(int) {}

TEST_F(Launch, WaitSurvivesInterruptingSignal) {
    // A handler without SA_RESTART makes the wait return EINTR while the program still runs.
    struct sigaction action {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    struct sigaction oldAction;
    sigaction(SIGALRM, &action, &oldAction);
    itimerval timer{};
    timer.it_value.tv_usec = 50 * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);

    ScopedEnv sleep{"CLICK_STUB_SLEEP_MS", std::string("300")};
    ScopedEnv status{"CLICK_STUB_STATUS", std::string("5")};
    const int result = RunProgramAndWait(stubName, "a");

    timer = {};
    setitimer(ITIMER_REAL, &timer, nullptr);
    sigaction(SIGALRM, &oldAction, nullptr);
    EXPECT_EQ(result, 5);
}

class LaunchRefused : public Launch, public ::testing::WithParamInterface<const char*> {};

TEST_P(LaunchRefused, FailsWithoutRunningAnything) {
    EXPECT_EQ(RunProgramAndWait(GetParam(), "a"), -1);
    EXPECT_FALSE(fs::exists(recordFile));
}

INSTANTIATE_TEST_SUITE_P(Names, LaunchRefused,
                         ::testing::Values("click_no_such_program", "", "./click_stub",
                                           CLICK_STUB_PATH));

TEST_F(Launch, NullArgumentsFail) {
    EXPECT_EQ(RunProgramAndWait(nullptr, "a"), -1);
    EXPECT_EQ(RunProgramAndWait(stubName, nullptr), -1);
    EXPECT_FALSE(fs::exists(recordFile));
}

TEST_F(Launch, ExecutableFolderComesBeforePath) {
    TempTree other;
    const fs::path marker = other.at("marker");
    writeMarkerScript(other.at(stubName), marker);
    ScopedEnv onPath{"PATH", other.path()};

    ASSERT_EQ(RunProgramAndWait(stubName, "a"), 0);
    EXPECT_TRUE(recorded().present);
    EXPECT_FALSE(fs::exists(marker));
}

// Installed, afficher lives in a folder of its own (../libexec/disktree from the viewer's),
// searched after the viewer's own folder and before PATH. The build tree has the same
// shape: <build>/bin and <build>/libexec/disktree.
TEST_F(Launch, OwnProgramsFolderComesBeforePath) {
    const fs::path own =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "libexec" / "disktree";
    fs::create_directories(own);
    const std::string name = "click_own_" + std::to_string(getpid());
    const fs::path marker = cwdDir.at("own-marker");
    writeMarkerScript((own / name).string(), marker.string(), 4);
    TempTree other;
    writeMarkerScript(other.at(name), other.at("path-marker"), 0);
    ScopedEnv onPath{"PATH", other.path()};
    const int status = RunProgramAndWait(name.c_str(), "a");
    fs::remove(own / name);
    EXPECT_EQ(status, 4);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(other.at("path-marker")));
}

TEST_F(Launch, PathSearchSkipsFoldersAndNonExecutables) {
    TempTree a, b, c;
    const char* name = "click_path_only";
    fs::create_directory(a.at(name));
    writeFile(b.at(name), "#!/bin/sh\nexit 0\n");
    const fs::path marker = c.at("marker");
    writeMarkerScript(c.at(name), marker, 7);
    ScopedEnv onPath{"PATH", a.path() + ":" + b.path() + ":" + c.path()};

    EXPECT_EQ(RunProgramAndWait(name, "a"), 7);
    EXPECT_TRUE(fs::exists(marker));
}

// A program that exists only in the working directory (and a folder below it).
class WorkingDirectory : public Launch, public ::testing::WithParamInterface<const char*> {
  protected:
    static constexpr const char* name = "click_cwd_only";
    fs::path marker = cwdDir.at("marker");
    void SetUp() override {
        writeMarkerScript(cwdDir.at(name), marker);
        fs::create_directory(cwdDir.at("sub"));
        writeMarkerScript(cwdDir.at(std::string("sub/") + name), marker);
    }
};

TEST_F(WorkingDirectory, ScriptRunsFromAbsolutePath) {
    // Proof that the script would leave its marker if it were started.
    ScopedEnv onPath{"PATH", cwdDir.path()};
    EXPECT_EQ(RunProgramAndWait(name, "a"), 0);
    EXPECT_TRUE(fs::exists(marker));
}

TEST_P(WorkingDirectory, IsNeverSearched) {
    ScopedEnv onPath{"PATH", std::string(GetParam())};
    EXPECT_EQ(RunProgramAndWait(name, "a"), -1);
    EXPECT_FALSE(fs::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(RelativePathEntries, WorkingDirectory,
                         ::testing::Values("", ":", "::", ".", "./", ":.",
                                           ".:", "/nonexistent-disktree-folder::/nonexistent-too",
                                           "sub", "./sub", "sub/"));

// The variables the stub was asked to report, as "NAME=value" or "NAME unset".
std::vector<std::string> reportedVariables(const std::string& rest) {
    std::vector<std::string> out;
    std::size_t pos = rest.find("env ");
    while (pos != std::string::npos && pos < rest.size()) {
        const std::size_t eol = rest.find('\n', pos);
        const std::string line = rest.substr(pos + 4, eol - pos - 4);
        const std::size_t blank = line.find(' ');
        const std::string name = line.substr(0, blank), tail = line.substr(blank + 1);
        pos = eol + 1;
        if (tail == "unset") {
            out.push_back(name + " unset");
            continue;
        }
        const std::size_t length = std::stoul(tail);
        out.push_back(name + "=" + rest.substr(pos, length));
        pos += length + 1;
    }
    return out;
}

TEST_F(Launch, EnvironmentChangesReachTheProgramOnly) {
    ScopedEnv report{"CLICK_STUB_ENV", std::string("CLICK_SET,CLICK_REPLACED,CLICK_REMOVED,"
                                                   "CLICK_KEPT")};
    ScopedEnv replaced{"CLICK_REPLACED", std::string("old")};
    ScopedEnv removed{"CLICK_REMOVED", std::string("stale")};
    ScopedEnv kept{"CLICK_KEPT", std::string("kept")};
    ScopedEnv set{"CLICK_SET", std::nullopt};
    const std::string awkward = "a b\n=c $(touch x) \xFF";
    std::string failure = "untouched";
    ASSERT_EQ(RunProgramAndWait(stubName, "a",
                                {{"CLICK_SET", awkward},
                                 {"CLICK_REPLACED", std::string("new")},
                                 {"CLICK_REMOVED", std::nullopt}},
                                &failure),
              0);
    EXPECT_EQ(failure, "untouched");
    EXPECT_EQ(reportedVariables(recorded().rest),
              (std::vector<std::string>{"CLICK_SET=" + awkward, "CLICK_REPLACED=new",
                                        "CLICK_REMOVED unset", "CLICK_KEPT=kept"}));
    // The caller's own environment is as it was.
    EXPECT_EQ(std::getenv("CLICK_SET"), nullptr);
    EXPECT_STREQ(std::getenv("CLICK_REPLACED"), "old");
    EXPECT_STREQ(std::getenv("CLICK_REMOVED"), "stale");
    EXPECT_FALSE(fs::exists(cwdDir.at("x")));
}

class LaunchBadChange : public Launch, public ::testing::WithParamInterface<EnvironmentChange> {};

TEST_P(LaunchBadChange, RefusedWithoutRunningAnything) {
    std::string failure;
    EXPECT_EQ(RunProgramAndWait(stubName, "a", {GetParam()}, &failure), -1);
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(fs::exists(recordFile));
}

INSTANTIATE_TEST_SUITE_P(Changes, LaunchBadChange,
                         ::testing::Values(EnvironmentChange{"", std::string("x")},
                                           EnvironmentChange{"A=B", std::string("x")},
                                           EnvironmentChange{std::string("A\0B", 3),
                                                             std::string("x")},
                                           EnvironmentChange{"A", std::string("x\0y", 3)}));

TEST_F(Launch, NotFoundSaysWhereItLooked) {
    TempTree a;
    ScopedEnv onPath{"PATH", a.path() + ":relative::/nonexistent-disktree-folder"};
    std::string failure;
    EXPECT_EQ(RunProgramAndWait("click_no_such_program", "a", {}, &failure), -1);
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(failure, "click_no_such_program not found beside the program, in " + bin.string() +
                           ", in " + (bin.parent_path() / "libexec/disktree").string() +
                           ", and in the folders of PATH " + a.path() +
                           ":/nonexistent-disktree-folder");
    EXPECT_EQ(failure.find('\n'), std::string::npos);
}

// A variable longer than Linux passes to a program (128 KiB in one string) would stop the
// program from starting at all: it is left out, the rest passed, and the caller told.
TEST_F(Launch, VariableTooLongIsLeftOutAndSaid) {
    ScopedEnv report{"CLICK_STUB_ENV", std::string("CLICK_LONG,CLICK_FITS,CLICK_SHORT")};
    const std::string fits(100000, 'f');
    const LaunchResult run = RunProgram(stubName, "a",
                                        {{"CLICK_LONG", std::string(200000, 'p')},
                                         {"CLICK_FITS", fits},
                                         {"CLICK_SHORT", std::string("s")}});
    ASSERT_EQ(run.status, 0) << run.failure;
    EXPECT_EQ(
        reportedVariables(recorded().rest),
        (std::vector<std::string>{"CLICK_LONG unset", "CLICK_FITS=" + fits, "CLICK_SHORT=s"}));
    EXPECT_NE(run.notice.find("CLICK_LONG (200,000 bytes)"), std::string::npos) << run.notice;
    EXPECT_EQ(run.notice.find("CLICK_FITS"), std::string::npos) << run.notice;
    EXPECT_EQ(run.notice.find('\n'), std::string::npos);
}

TEST_F(Launch, NothingLeftOutNoNotice) {
    const LaunchResult run = RunProgram(stubName, "a", {{"CLICK_SHORT", std::string("s")}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.notice, "");
}

// A program that is there but may not be run is not "not found": the user would look for
// it in the wrong place.
TEST_F(Launch, NotExecutableIsSaidSo) {
    TempTree a;
    writeFile(a.at("click_not_executable"), "#!/bin/sh\nexit 0\n");
    ScopedEnv onPath{"PATH", a.path()};
    const LaunchResult run = RunProgram("click_not_executable", "a", {});
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.failure, a.at("click_not_executable") + " is not executable (permission denied)");
}

// SIGKILL: a sanitizer build of the stub would catch a SIGSEGV and exit instead.
TEST_F(Launch, SignalIsNamed) {
    ScopedEnv raise{"CLICK_STUB_RAISE", std::to_string(SIGKILL)};
    const LaunchResult run = RunProgram(stubName, "a", {});
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_TRUE(run.signalled);
    EXPECT_EQ(run.signal, strsignal(SIGKILL));
}

TEST_F(Launch, ExitStatusIsNoSignal) {
    ScopedEnv status{"CLICK_STUB_STATUS", std::string("139")};
    const LaunchResult run = RunProgram(stubName, "a", {});
    EXPECT_EQ(run.status, 139);
    EXPECT_FALSE(run.signalled);
}

// While the program runs, the waiting thread serves its display: at once when the display
// has something, and still every 100 ms without one; the program's end ends the wait.
TEST_F(Launch, WaitServesTheDisplayMeanwhile) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int served = 0;
    bool sawWrite = false;
    WaitHooks hooks;
    hooks.displayDescriptor = fds[0];
    hooks.onDisplayEvent = [&] {
        ++served;
        pollfd readable{fds[0], POLLIN, 0};
        if (poll(&readable, 1, 0) == 1) {
            char byte;
            sawWrite = read(fds[0], &byte, 1) == 1;
        }
    };
    ScopedEnv sleep{"CLICK_STUB_SLEEP_MS", std::string("400")};
    ScopedEnv status{"CLICK_STUB_STATUS", std::string("5")};
    std::thread display([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const ssize_t written = write(fds[1], "x", 1);
        (void)written;
    });
    const LaunchResult run = RunProgram(stubName, "a", {}, hooks);
    display.join();
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(run.status, 5);
    EXPECT_TRUE(sawWrite);
    EXPECT_GE(served, 2);
    EXPECT_LT(served, 20) << "the wait spun";
}

TEST_F(Launch, WaitWithoutDisplayStillServes) {
    int served = 0;
    WaitHooks hooks;
    hooks.onDisplayEvent = [&] { ++served; };
    ScopedEnv sleep{"CLICK_STUB_SLEEP_MS", std::string("350")};
    EXPECT_EQ(RunProgram(stubName, "a", {}, hooks).status, 0);
    EXPECT_GE(served, 3);
}

TEST_F(Launch, UnsetPathUsesSystemDefaultNotWorkingDirectory) {
    const fs::path marker = cwdDir.at("marker");
    writeMarkerScript(cwdDir.at("click_cwd_only"), marker);
    ScopedEnv noPath{"PATH", std::nullopt};
    EXPECT_EQ(RunProgramAndWait("click_cwd_only", "a"), -1);
    EXPECT_FALSE(fs::exists(marker));
}

} // namespace
