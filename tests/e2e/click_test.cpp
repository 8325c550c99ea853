// A left click in the window runs the display program with the name of the node under the
// pointer, exactly as one argument, waits for it, and only then goes on.

#include <filesystem>
#include <sys/wait.h>
#include <thread>

#include "session.h"
#include "trees.h"

namespace fs = std::filesystem;

namespace {

using Builder = TreeNames (*)(const std::string& root);

enum class Picked { None, First, Second, FirstLower };

std::string NameOf(Picked picked, const TreeNames& names) {
    switch (picked) {
    case Picked::First:
        return names.first;
    case Picked::Second:
        return names.second;
    case Picked::FirstLower:
        return names.firstLower;
    case Picked::None:
        break;
    }
    return kNoZone;
}

struct ClickCase {
    const char* name; // also the fault the case guards against
    Builder build;
    int x, y;
    Picked picked;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickTest : public E2ETest, public ::testing::WithParamInterface<ClickCase> {};

// Faults: a click misses its zone (pixel mapping, edges taken as inside, the deepest zone
// not preferred, the diagram's zones not searched) or an empty spot gives a name.
TEST_P(ClickTest, RunsTheDisplayProgramWithTheNameUnderThePointer) {
    const TreeNames names = GetParam().build(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, GetParam().x, GetParam().y));
    WaitLaunches(1);
    QuitWithEscape(window);
    std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    ASSERT_EQ(launches.size(), 1u) << Diagnostics();
    EXPECT_EQ(launches[0].program, fs::canonical(Bin() + "/afficher").string());
    EXPECT_EQ(launches[0].args, std::vector<std::string>{NameOf(GetParam().picked, names)});
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ClickTest,
    ::testing::Values(
        ClickCase{"StripMissed", MakeFilesThreeToOne, 576, 192, Picked::First},
        ClickCase{"SharedEdgeTakenAsInside", MakeFilesThreeToOne, 672, 192, Picked::None},
        ClickCase{"EmptyQuadrantGivesAName", MakeFilesThreeToOne, 192, 192, Picked::None},
        ClickCase{"DeepestBandNotPreferred", MakeFoldersThreeToOne, 576, 288, Picked::FirstLower},
        ClickCase{"BandEdgeLosesTheParent", MakeFoldersThreeToOne, 576, 192, Picked::First},
        ClickCase{"DiagramMarkerMissed", MakeFoldersThreeToOne, 288, 576, Picked::First},
        ClickCase{"GappedMarkerMissed", MakeFoldersThreeToOne, 676, 576, Picked::Second}),
    [](const auto& info) { return std::string(info.param.name); });

using LaunchTest = E2ETest;

// Fault: the second press of a double click is lost or merged into the first.
TEST_F(LaunchTest, DoubleClickLaunchesTwice) {
    const TreeNames names = MakeFilesThreeToOne(Root());
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, 576, 192, 2));
    WaitLaunches(2);
    QuitWithEscape(window);
    // Once the program has ended no launch can follow, so the count is final.
    std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    ASSERT_EQ(launches.size(), 2u) << Diagnostics();
    for (const Launch& launch : launches) {
        EXPECT_EQ(launch.args, std::vector<std::string>{names.first});
    }
}

// Fault: the name goes through a command interpreter or is split, so blanks, quotes, a
// leading dash or a command substitution change what runs.
TEST_F(LaunchTest, HostileNameArrivesAsOneArgument) {
    const std::string hostile = "-a b'\"$(touch x)";
    writeSized(Root() + "/" + hostile, 1000);
    Run();
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, 576, 192));
    WaitLaunches(1);
    QuitWithEscape(window);
    std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    ASSERT_EQ(launches.size(), 1u) << Diagnostics();
    EXPECT_EQ(launches[0].args, std::vector<std::string>{hostile});
    for (const std::string& dir : {Work(), Root(), Bin(), Scratch(), fs::current_path().string()}) {
        EXPECT_FALSE(fs::exists(dir + "/x")) << "a shell ran the name in " << dir;
    }
}

// Fault: input is handled while the display program runs (the program quits under it)
// instead of after it has ended.
TEST_F(LaunchTest, EscapeDuringTheDisplayProgramIsHandledAfterIt) {
    MakeFilesThreeToOne(Root());
    RunOptions options;
    options.env = {{kLaunchSleepVariable, "1000"}};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, 576, 192));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadLaunches(LaunchLogPath()).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no launch\n" << Diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(X().PressKey(window, "Escape"));
    for (;;) {
        // Looked at in this order, an end before the display program's is caught.
        bool running = Viewer().running();
        std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
        ASSERT_EQ(launches.size(), 1u);
        if (launches[0].ended) {
            break;
        }
        ASSERT_TRUE(running) << "ended while the display program ran\n" << Diagnostics();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "display program never ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::optional<int> status = WaitExit();
    ASSERT_TRUE(status.has_value()) << "queued Escape never handled\n" << Diagnostics();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeStatus(*status);
}

// Where the display program may come from: a copy beside the viewer first, then PATH, and
// never the working directory (empty and "." entries of PATH included).
enum class Place { Beside, OnPath, Nowhere };

struct LookupCase {
    const char* name; // the fault
    bool beside;
    bool onPath;
    Place runs;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupTest : public E2ETest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTest, FindsTheDisplayProgramWhereItMay) {
    MakeFilesThreeToOne(Root());
    const std::string pathDir = Scratch() + "/path";
    fs::create_directories(pathDir);
    if (GetParam().onPath) {
        copyProgram(Programs::DisplayStub(), pathDir + "/afficher");
    }
    // Always a decoy in the working directory.
    copyProgram(Programs::DisplayStub(), Work() + "/afficher");
    RunOptions options;
    options.stubBesideViewer = GetParam().beside;
    options.env = {{"PATH", ":.:" + pathDir}};
    Run(options);
    WindowId window = WaitWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFirstFrame(window));
    ASSERT_TRUE(X().Click(window, 576, 192));
    if (GetParam().runs != Place::Nowhere) {
        WaitLaunches(1);
    }
    // The click is handled before the Escape behind it, launch included.
    QuitWithEscape(window);
    std::vector<Launch> launches = ReadLaunches(LaunchLogPath());
    if (GetParam().runs == Place::Nowhere) {
        EXPECT_TRUE(launches.empty()) << "ran " << launches[0].program;
        return;
    }
    ASSERT_EQ(launches.size(), 1u) << Diagnostics();
    const std::string expected = GetParam().runs == Place::Beside ? Bin() : pathDir;
    EXPECT_EQ(launches[0].program, fs::canonical(expected + "/afficher").string());
}

INSTANTIATE_TEST_SUITE_P(
    Places, LookupTest,
    ::testing::Values(LookupCase{"PathBeatsBeside", true, true, Place::Beside},
                      LookupCase{"PathNotSearched", false, true, Place::OnPath},
                      LookupCase{"WorkingDirectorySearched", false, false, Place::Nowhere}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
