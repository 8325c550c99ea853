// What the viewer tells its display program beyond the name: the clicked entry's path,
// weight and kind and the root, in the environment; nothing of it for a click on nothing;
// and one line on stderr per click when there is no display program to run.

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "session.h"
#include "trees.h"

namespace {

namespace fs = std::filesystem;

// One run of the recording script: its argument and its whole environment.
struct Seen {
    std::string argument;
    std::map<std::string, std::string> env;
};

// The script below appends, per run, "arg=<argument>" NUL, the environment (env -0), then
// "END" NUL.
std::vector<Seen> ReadSeen(const std::string& path) {
    const std::string text = readFile(path);
    std::vector<Seen> runs;
    std::size_t pos = 0;
    Seen current;
    while (pos < text.size()) {
        std::size_t end = text.find('\0', pos);
        if (end == std::string::npos) {
            break;
        }
        const std::string field = text.substr(pos, end - pos);
        pos = end + 1;
        if (field == "END") {
            runs.push_back(current);
            current = Seen{};
        } else if (field.rfind("arg=", 0) == 0 && current.argument.empty() && current.env.empty()) {
            current.argument = field.substr(4);
        } else {
            const std::size_t equals = field.find('=');
            current.env[field.substr(0, equals)] = field.substr(equals + 1);
        }
    }
    return runs;
}

class ClickEnvironmentTest : public E2ETest {
  protected:
    std::string seenPath() const { return Scratch() + "/seen"; }

    void InstallRecorder() {
        writeProgram(Bin() + "/afficher", "#!/bin/sh\n{ printf 'arg=%s\\0' \"$1\"; env -0; "
                                          "printf 'END\\0'; } >> '" +
                                              seenPath() + "'\n");
    }

    std::vector<Seen> WaitSeen(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<Seen> seen;
        while ((seen = ReadSeen(seenPath())).size() < count &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return seen;
    }
};

// Faults: the variables are missing or wrong (path as a bare name, weight cut, kind not
// asked), or a click on nothing passes stale ones on, even the viewer's own.
TEST_F(ClickEnvironmentTest, EntryVariablesForAnEntryNoneForNothing) {
    const TreeNames names = MakeFilesThreeToOne(Root());
    InstallRecorder();
    RunOptions options;
    options.stubBesideViewer = false;
    options.env = {{"DISKTREE_PATH", std::string("stale")}, {"DISKTREE_KIND", std::string("x")}};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, 576, 192)); // the first strip
    ASSERT_EQ(WaitSeen(1).size(), 1u) << Diagnostics();
    ASSERT_TRUE(X().Click(window, 192, 192)); // white space
    const std::vector<Seen> seen = WaitSeen(2);
    QuitWithEscape(window);
    ASSERT_EQ(seen.size(), 2u) << Diagnostics();

    EXPECT_EQ(seen[0].argument, names.first);
    const std::map<std::string, std::string> want = {{"DISKTREE_PATH", Root() + "/" + names.first},
                                                     {"DISKTREE_BYTES", "3000"},
                                                     {"DISKTREE_KIND", "file"},
                                                     {"DISKTREE_ROOT", Root()},
                                                     {"DISKTREE_ROOT_BYTES", "4000"}};
    for (const auto& [name, value] : want) {
        EXPECT_EQ(seen[0].env.count(name) ? seen[0].env.at(name) : "(unset)", value) << name;
        EXPECT_EQ(seen[1].env.count(name), 0u) << name << " set for a click on nothing";
    }
    EXPECT_EQ(seen[1].argument, kNoZone);
}

// Fault: clicks silently do nothing when no display program can be found.
TEST_F(ClickEnvironmentTest, MissingDisplayProgramSaysWhereItLooked) {
    MakeFilesThreeToOne(Root());
    RunOptions options;
    options.stubBesideViewer = false;
    options.env = {{"PATH", std::string("/nonexistent-disktree-folder")}};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, 576, 192));
    ASSERT_TRUE(X().Click(window, 192, 192));
    const std::string own = (fs::path(Bin()).parent_path() / "libexec/disktree").string();
    const std::string line = "disktree: afficher not found beside the program, in " + Bin() +
                             ", in " + own +
                             ", and in the folders of PATH /nonexistent-disktree-folder\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ViewerStderr() != line + line && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QuitWithEscape(window);
    EXPECT_EQ(ViewerStderr(), line + line);
}

} // namespace
