// The viewer's command line: DIR shows that folder, whatever chemin.txt names.

#include <filesystem>

#include <filesystem>

#include "session.h"
#include "trees.h"

namespace {

using CommandLineTest = E2ETest;

// Fault: the argument is ignored and chemin.txt (or the working directory) is shown.
TEST_F(CommandLineTest, DirArgumentWinsOverChemin) {
    MakeFoldersThreeToOne(Root()); // what chemin.txt names: other names
    const std::string given = Scratch() + "/given";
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

} // namespace
