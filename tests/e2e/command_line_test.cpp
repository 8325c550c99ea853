// The viewer's command line: DIR shows that folder, whatever chemin.txt names.

#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "session.h"
#include "treegen.h"
#include "trees.h"

namespace {

using CommandLineTest = E2ETest;

// Faults: the argument is ignored and chemin.txt (or the working directory) is shown, or
// it reaches the program split at its blanks or re-encoded.
TEST_F(CommandLineTest, DirArgumentWinsOverChemin) {
    MakeFoldersThreeToOne(Root()); // what chemin.txt names: other names
    // Blanks and a byte that is not UTF-8: the argument arrives whole, as bytes.
    const std::string given = Scratch() + "/given  dir \xFF";
    std::filesystem::create_directories(given);
    const TreeNames names = MakeFilesThreeToOne(given);
    RunOptions options;
    options.args = {"-j", "1", given};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, 576, 192)); // the first strip
    WaitLaunches(1);
    QuitWithEscape(window);
    const std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    ASSERT_EQ(launches.size(), 1u) << Diagnostics();
    EXPECT_EQ(launches[0].args, std::vector<std::string>{names.first});
}

// Fault: a chemin.txt naming nothing gives a blank window and not a word.
TEST_F(CommandLineTest, UnlistableRootIsSaidThenShown) {
    RunOptions options;
    options.writeChemin = false;
    writeFile(Work() + "/chemin.txt", Root() + "/missing \n");
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    QuitWithEscape(window);
    EXPECT_EQ(ViewerStderr(), "disktree: cannot list '" + Root() +
                                  "/missing ' (the first line of chemin.txt): no such file or "
                                  "folder\n");
}

// Fault: the viewer shows no progress on a terminal, or leaves its line behind.
TEST_F(CommandLineTest, ProgressOnATerminalIsErasedBeforeTheWindow) {
    treegen::Options tree;
    tree.entries = 20000;
    std::string error;
    ASSERT_TRUE(treegen::WriteTree(tree, Root(), &error)) << error;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 60;
    size.ws_row = 24;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    RunOptions options;
    options.stderrPath = ttyname(slave);
    Run(options);
    close(slave);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    QuitWithEscape(window);
    std::string seen;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    ASSERT_NE(seen.find(" entr"), std::string::npos) << "no progress shown";
    EXPECT_EQ(seen.find('\n'), std::string::npos);
    // Ends with blanks over the line and the cursor back at its start.
    const std::size_t lastReturn = seen.rfind('\r', seen.size() - 2);
    ASSERT_NE(lastReturn, std::string::npos);
    EXPECT_EQ(seen.back(), '\r');
    const std::string erase = seen.substr(lastReturn + 1, seen.size() - lastReturn - 2);
    EXPECT_FALSE(erase.empty());
    EXPECT_EQ(erase.find_first_not_of(' '), std::string::npos) << "left on screen: " << erase;
}

} // namespace
