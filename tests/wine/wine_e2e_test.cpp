// End to end, the Windows programs under Wine, driven from Linux: the real disktree.exe in
// an X server with a window manager, and disktree-scan.exe, each against the Linux build
// of the same source on the same tree. Each test names the fault it guards against.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <thread>

#include "files.h"
#include "records.h"
#include "scan_process.h"
#include "temp_tree.h"
#include "wine_session.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "OpenGL Sample";
constexpr const char* kNoZone = "erreur_zone_non_reconnue";
// Blanks, a quote and a command substitution; Windows names cannot hold '"'.
const std::string kHostile = "it's a $(touch x) name";

WineSession* session = nullptr;

class WineEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        session = new WineSession;
        ASSERT_TRUE(session->Start()) << session->Error();
    }
    void TearDown() override {
        session->Stop();
        delete session;
        session = nullptr;
    }
};

const testing::Environment* const wineEnvironment =
    testing::AddGlobalTestEnvironment(new WineEnvironment);

// The records of a scan tool's -0 output, in order, with paths relative to `root`.
RecordList Relative(const std::string& out, const std::string& root) {
    std::string error;
    RecordList list = parseRecordList(out, error);
    EXPECT_EQ(error, "");
    for (auto& [path, weight] : list) {
        std::string rest = path.substr(std::min(path.size(), root.size()));
        for (char& c : rest) {
            if (c == '\\') {
                c = '/';
            }
        }
        path = rest;
    }
    return list;
}

RecordList WindowsScan(const std::string& root) {
    Captured run = session->RunToEnd(
        {WinePrograms::WindowsBin() + "/disktree-scan.exe", "-0", WindowsPath(root)}, 120000);
    EXPECT_TRUE(run.finished && exitCode(run.status) == 0) << run.err;
    return Relative(run.out, WindowsPath(root));
}

RecordList LinuxScan(const std::string& root) {
    Captured run = runScanTool(root);
    EXPECT_TRUE(run.finished && exitCode(run.status) == 0) << run.err;
    return Relative(run.out, root);
}

// The names of `dir`'s entries in the order a scan stored them.
std::vector<std::string> Order(const RecordList& records, const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& [path, weight] : records) {
        if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
            path[dir.size()] == '/' && path.find('/', dir.size() + 1) == std::string::npos) {
            names.push_back(path.substr(dir.size() + 1));
        }
    }
    return names;
}

// Two folders weighing 3000 and 1000 under `root`, the heavier listed first by `scan` and
// holding two files of 1500, the other one file of 1000: the shape of the Linux
// end-to-end tests, so both viewers draw the same picture whatever each lists first.
struct Shape {
    std::string first, second, firstLower;
};

Shape MakeShape(const std::string& root, RecordList (*scan)(const std::string&)) {
    fs::create_directories(root + "/" + kHostile);
    fs::create_directories(root + "/zz");
    const std::vector<std::string> order = Order(scan(root), "");
    EXPECT_EQ(order.size(), 2u);
    if (order.size() != 2) {
        return {};
    }
    const std::string heavy = root + "/" + order[0];
    writeSized(heavy + "/x1", 1500);
    writeSized(heavy + "/x2", 1500);
    writeSized(root + "/" + order[1] + "/y", 1000);
    return {order[0], order[1], Order(scan(root), "/" + order[0])[0]};
}

// The records that differ, a few of them, each path cut to its end: "" when none.
std::string Differences(const std::map<std::string, uint64_t>& found,
                        const std::map<std::string, uint64_t>& expected) {
    std::string out;
    int shown = 0;
    auto note = [&](const std::string& path, const std::string& what) {
        if (shown++ < 5) {
            out += "\n  ..." + path.substr(path.size() > 60 ? path.size() - 60 : 0) + ": " + what;
        }
    };
    for (const auto& [path, weight] : expected) {
        auto it = found.find(path);
        if (it == found.end()) {
            note(path, "missing");
        } else if (it->second != weight) {
            note(path, std::to_string(it->second) + " instead of " + std::to_string(weight));
        }
    }
    for (const auto& [path, weight] : found) {
        if (!expected.count(path)) {
            note(path, "not expected");
        }
    }
    return shown == 0 ? "" : std::to_string(shown) + " records differ:" + out;
}

bool Same(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// One viewer run: a copy of the program in a bin folder of its own with the recording
// stub beside it as afficher, a chemin.txt naming the tree, the window and its picture.
class Viewer {
  public:
    // With `byArgument`, the root is given on the command line and there is no chemin.txt.
    // `options` come before the root on the Windows viewer's command line.
    Viewer(const std::string& scratch, const std::string& root, bool windows,
           bool byArgument = false, std::vector<std::string> options = {})
        : bin_(scratch + "/bin"), work_(scratch + "/work"), windows_(windows),
          options_(std::move(options)) {
        fs::create_directories(bin_);
        fs::create_directories(work_);
        record_ = scratch + "/record";
        if (windows) {
            copyProgram(WinePrograms::WindowsBin() + "/disktree.exe", bin_ + "/disktree.exe");
            copyProgram(WinePrograms::WindowsBin() + "/launch_stub.exe", bin_ + "/afficher.exe");
            if (byArgument) {
                argument_ = WindowsPath(root);
            } else {
                writeFile(work_ + "/chemin.txt", WindowsPath(root) + "\r\n");
            }
        } else {
            copyProgram(WinePrograms::LinuxViewer(), bin_ + "/disktree");
            writeFile(work_ + "/chemin.txt", root + "\n");
        }
        output_ = scratch + "/viewer";
    }

    bool Start() {
        if (windows_) {
            std::vector<std::string> argv = {bin_ + "/disktree.exe"};
            argv.insert(argv.end(), options_.begin(), options_.end());
            if (!argument_.empty()) {
                argv.push_back(argument_);
            }
            return session->Launch(process_, argv, work_, output_,
                                   {"LAUNCH_STUB_RECORD=" + WindowsPath(record_)});
        }
        ProcessOptions options;
        options.argv = {bin_ + "/disktree"};
        options.env = session->Environment();
        options.cwd = work_;
        options.stdoutPath = output_ + ".out";
        options.stderrPath = output_ + ".err";
        return process_.start(options);
    }

    // The window once its picture shows the treemap, or 0.
    WindowId Window() {
        const WindowId window = FindTitledWindow(session->Display(), kTitle, 30000);
        if (window == 0) {
            return 0;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::optional<Image> shot = x_.Shot(window)) {
                const Rgb tile = shot->width > 576 && shot->height > 192 ? shot->At(576, 192)
                                                                         : Rgb{255, 255, 255};
                if (!Same(tile, Rgb{255, 255, 255}) && !Same(tile, Rgb{0, 0, 0})) {
                    return window;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // The argument of the display program started by a click at (x, y), once it ended.
    std::optional<std::string> ClickArgument(WindowId window, int x, int y) {
        std::error_code ignored;
        fs::remove(record_, ignored);
        if (!x_.Click(window, x, y)) {
            return std::nullopt;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::optional<std::vector<std::string>> argv = RecordedArguments()) {
                if (argv->size() == 2) {
                    return (*argv)[1];
                }
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    std::optional<int> WaitExit(int timeoutMs = 15000) { return process_.wait(timeoutMs); }
    XClient& X() { return x_; }
    bool Connect() { return x_.Open(session->Display()); }
    std::string Stderr() const { return readFile(output_ + ".err"); }
    ~Viewer() {
        process_.kill();
        x_.Close();
    }

  private:
    // The stub's record (launch_stub_win32.cpp), once it is whole.
    std::optional<std::vector<std::string>> RecordedArguments() const {
        const std::string bytes = readFile(record_);
        std::size_t pos = 0;
        auto field = [&](std::string& out) {
            const std::size_t eol = bytes.find('\n', pos);
            if (eol == std::string::npos) {
                return false;
            }
            const std::size_t length = std::stoul(bytes.substr(pos, eol - pos));
            if (eol + 1 + length + 1 > bytes.size()) {
                return false;
            }
            out = bytes.substr(eol + 1, length);
            pos = eol + 1 + length + 1;
            return true;
        };
        std::string self;
        if (!field(self) || bytes.compare(pos, 5, "argc ") != 0) {
            return std::nullopt;
        }
        const std::size_t eol = bytes.find('\n', pos);
        if (eol == std::string::npos) {
            return std::nullopt;
        }
        const int argc = std::stoi(bytes.substr(pos + 5, eol - pos - 5));
        pos = eol + 1;
        std::vector<std::string> argv;
        for (int i = 0; i < argc; ++i) {
            std::string arg;
            if (!field(arg)) {
                return std::nullopt;
            }
            argv.push_back(arg);
        }
        if (bytes.find('\n', pos) == std::string::npos) {
            return std::nullopt; // the environment line is the last one written
        }
        return argv;
    }

    std::string bin_, work_, record_, output_, argument_;
    bool windows_;
    std::vector<std::string> options_;
    Process process_;
    XClient x_;
};

class WineViewer : public testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(session, nullptr); }
    TempTree scratch_;
};

std::string ExitOf(const std::optional<int>& status) {
    return status ? describeStatus(*status) : std::string("still running");
}

// Faults: the window never appears or has the wrong size (no DPI awareness, the frame
// taken from the client area); the picture differs from the Linux viewer's; a click misses
// its tile, its marker or the white space, or mangles a name; Escape is not delivered.
TEST_F(WineViewer, DrawsTheLinuxPictureAndClicksGiveTheNames) {
    const std::string windowsRoot = scratch_.path() + "/windows-tree";
    const std::string linuxRoot = scratch_.path() + "/linux-tree";
    const Shape shape = MakeShape(windowsRoot, WindowsScan);
    MakeShape(linuxRoot, LinuxScan);
    fs::create_directories(scratch_.path() + "/linux");
    fs::create_directories(scratch_.path() + "/windows");

    std::optional<Image> reference;
    {
        Viewer linux(scratch_.path() + "/linux", linuxRoot, false);
        ASSERT_TRUE(linux.Connect() && linux.Start());
        const WindowId window = linux.Window();
        ASSERT_NE(window, 0u) << linux.Stderr();
        reference = linux.X().Shot(window);
        ASSERT_TRUE(linux.X().PressKey(window, "Escape"));
        linux.WaitExit();
    }
    ASSERT_TRUE(reference.has_value());

    Viewer viewer(scratch_.path() + "/windows", windowsRoot, true);
    ASSERT_TRUE(viewer.Connect() && viewer.Start());
    const WindowId window = viewer.Window();
    ASSERT_NE(window, 0u) << "no window titled \"" << kTitle << "\": " << viewer.Stderr();
    std::optional<Image> shot = viewer.X().Shot(window);
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 768);
    ASSERT_EQ(shot->height, 768);
    ASSERT_EQ(reference->width, 768);
    ASSERT_EQ(reference->height, 768);
    int differing = 0;
    std::string first;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 768; ++x) {
            if (!Same(shot->At(x, y), reference->At(x, y)) && differing++ == 0) {
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differ from the Linux viewer's, the first at " << first;

    EXPECT_EQ(viewer.ClickArgument(window, 576, 288), shape.firstLower) << "a treemap tile";
    EXPECT_EQ(viewer.ClickArgument(window, 288, 576), shape.first) << "a diagram marker";
    EXPECT_EQ(shape.first, kHostile) << "the hostile name sorts first under Wine";
    EXPECT_EQ(viewer.ClickArgument(window, 192, 192), std::string(kNoZone)) << "white space";
    for (const std::string& dir :
         {windowsRoot, scratch_.path() + "/windows/work", scratch_.path() + "/windows/bin"}) {
        EXPECT_FALSE(fs::exists(dir + "/x")) << "a shell ran the name in " << dir;
    }

    ASSERT_TRUE(viewer.X().PressKey(window, "Escape"));
    const std::optional<int> status = viewer.WaitExit();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitOf(status);
}

// The pixels where the views' quadrants (upper right, lower half) of two pictures differ.
int ViewsDiffer(const Image& a, const Image& b) {
    int differing = 0;
    for (int y = 0; y < 768; ++y) {
        for (int x = y < 384 ? 384 : 0; x < 768; ++x) {
            differing += !Same(a.At(x, y), b.At(x, y));
        }
    }
    return differing;
}

// The Linux viewer's picture of `root`.
std::optional<Image> LinuxPicture(const std::string& scratch, const std::string& root) {
    fs::create_directories(scratch);
    Viewer linux(scratch, root, false);
    if (!linux.Connect() || !linux.Start()) {
        return std::nullopt;
    }
    const WindowId window = linux.Window();
    if (window == 0) {
        return std::nullopt;
    }
    std::optional<Image> shot = linux.X().Shot(window);
    linux.X().PressKey(window, "Escape");
    linux.WaitExit();
    return shot;
}

// Faults: the explore mode's window, its panel text (GDI into a bitmap) or its keys do not
// work under the real Win32 API; going into a folder lays it out otherwise than the Linux
// viewer shows that folder.
TEST_F(WineViewer, ExploreModeShowsTheLinuxPicturesInTheViewsQuadrants) {
    const std::string windowsRoot = scratch_.path() + "/windows-tree";
    const std::string linuxRoot = scratch_.path() + "/linux-tree";
    const Shape shape = MakeShape(windowsRoot, WindowsScan);
    const Shape linuxShape = MakeShape(linuxRoot, LinuxScan);
    const std::optional<Image> whole = LinuxPicture(scratch_.path() + "/linux-root", linuxRoot);
    const std::optional<Image> heavy =
        LinuxPicture(scratch_.path() + "/linux-heavy", linuxRoot + "/" + linuxShape.first);
    ASSERT_TRUE(whole && heavy);

    fs::create_directories(scratch_.path() + "/windows");
    Viewer viewer(scratch_.path() + "/windows", windowsRoot, true, true, {"--explore"});
    ASSERT_TRUE(viewer.Connect() && viewer.Start());
    const WindowId window = viewer.Window();
    ASSERT_NE(window, 0u) << "no window: " << viewer.Stderr();
    std::optional<Image> shot = viewer.X().Shot(window);
    ASSERT_TRUE(shot && shot->width == 768 && shot->height == 768);
    EXPECT_EQ(ViewsDiffer(*shot, *whole), 0) << "the root's views differ from Linux's";
    int dark = 0;
    for (int y = 0; y < 384; ++y) {
        for (int x = 0; x < 384; ++x) {
            const Rgb c = shot->At(x, y);
            dark += c.r < 100 && c.g < 100 && c.b < 100;
        }
    }
    EXPECT_GT(dark, 300) << "no panel text in the upper-left quadrant";

    ASSERT_TRUE(viewer.X().PressKey(window, "Return")); // into the heaviest folder
    int differing = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (differing != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::optional<Image> now = viewer.X().Shot(window)) {
            differing = ViewsDiffer(*now, *heavy);
        }
    }
    EXPECT_EQ(differing, 0) << "after Enter, the views are not Linux's picture of " << shape.first;

    ASSERT_TRUE(viewer.X().PressKey(window, "Escape"));
    const std::optional<int> status = viewer.WaitExit();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitOf(status);
}

// Faults: a close request from the window manager does not end the viewer with 0; the
// folder given on the command line (blanks, UTF-8) does not reach it whole, so it shows
// the empty working folder.
TEST_F(WineViewer, FolderFromTheCommandLineAndCloseRequestEndsWithZero) {
    const std::string root = scratch_.path() + "/arbre \xC3\xA9t\xC3\xA9 \xE6\x97\xA5";
    fs::create_directories(root);
    writeSized(root + "/a", 3000);
    writeSized(root + "/b", 1000);
    fs::create_directories(scratch_.path() + "/windows");
    Viewer viewer(scratch_.path() + "/windows", root, true, true);
    ASSERT_TRUE(viewer.Connect() && viewer.Start());
    const WindowId window = viewer.Window();
    ASSERT_NE(window, 0u) << "no treemap drawn: " << viewer.Stderr();
    ASSERT_TRUE(viewer.X().RequestClose(window));
    const std::optional<int> status = viewer.WaitExit();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitOf(status);
}

// Faults: the Windows display program shows no window, mangles a UTF-8 name, or does not
// end with 0 when its message box is dismissed; its line on standard output has a CR.
TEST(WineAfficher, ShowsTheNameInAMessageBoxAndPrintsIt) {
    ASSERT_NE(session, nullptr);
    TempTree t;
    const std::string name = "caf\xC3\xA9 \xE6\x97\xA5 it's";
    Process afficher;
    ASSERT_TRUE(session->Launch(afficher, {WinePrograms::WindowsBin() + "/afficher.exe", name},
                                t.path(), t.path() + "/afficher"));
    const WindowId box = FindTitledWindow(session->Display(), name + " - disktree", 30000);
    ASSERT_NE(box, 0u) << readFile(t.path() + "/afficher.err");
    XClient x;
    ASSERT_TRUE(x.Open(session->Display()));
    ASSERT_TRUE(x.PressKey(box, "Return"));
    const std::optional<int> status = afficher.wait(15000);
    x.Close();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitOf(status);
    EXPECT_EQ(readFile(t.path() + "/afficher.out"), name + "\n");
}

// Faults: the scan loses entries past MAX_PATH, or names outside the ANSI code page, or
// weighs them otherwise than the Linux scan, or follows a link. Allowed, as the system
// does it: an empty folder and a link to a folder weigh 0 on Windows, and Wine lists names
// sorted.
TEST(WineScan, SameWeightsAsLinuxOnADeepChainWithUtf8Names) {
    ASSERT_NE(session, nullptr);
    TempTree t;
    // 900 UTF-16 units deep, far past MAX_PATH, yet within the 4,096 bytes that Wine's
    // host allows a path.
    const std::string level = "d\xC3\xA9";
    const std::string deepest = t.chain(300, level, 7);
    for (const std::string name : {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
                                   "\xF0\x9F\x98\x80 emoji", "caf\xC3\xA9", "plain"}) {
        writeSized(t.at(name), 100 + name.size());
    }
    fs::create_directories(t.at("vide"));
    fs::create_directories(t.at("sub/vide aussi"));
    writeSized(t.at("sub/f"), 5);
    t.link("sub", "lien");
    // Weighing 0 on Windows: a folder's own size, and a link to a folder (Linux: its
    // target's length); the link must not be followed on either.
    const std::vector<std::string> empty = {"/vide", "/sub/vide aussi", "/lien"};

    const RecordList linux = LinuxScan(t.path());
    const RecordList windows = WindowsScan(t.path());
    ASSERT_GT(linux.size(), 300u);
    EXPECT_EQ(windows.size(), linux.size());

    std::map<std::string, uint64_t> expected;
    for (const auto& [path, weight] : linux) {
        uint64_t w = weight;
        for (const std::string& e : empty) {
            // Such an entry and every folder above it weigh its Linux size less.
            const auto it = std::find_if(linux.begin(), linux.end(),
                                         [&](const auto& r) { return r.first == e; });
            if (it != linux.end() &&
                (e == path || e.compare(0, path.size() + 1, path + "/") == 0 || path.empty())) {
                w -= it->second;
            }
        }
        expected[path] = w;
    }
    std::map<std::string, uint64_t> found(windows.begin(), windows.end());
    EXPECT_EQ(Differences(found, expected), "");
    const std::string deepLeaf = deepest.substr(t.path().size()) + "/leaf";
    EXPECT_EQ(found.count(deepLeaf), 1u) << "the leaf of the chain is lost";
}

} // namespace
