// The shipped display program, alone and as the click starts it.

#include "click.h"
#include "zones.h"

#include "files.h"
#include "labels.h"
#include "process.h"
#include "scoped.h"
#include "temp_tree.h"
#include "zone_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// With a display the shipped afficher opens a window and waits for the user; these tests
// want its printing alone, in every test of this program and however it is started.
const bool noDisplay = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return true;
}();

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Starts the program directly with `args`, its output going to `outFile` and error text to
// a file of its own.
Outcome runAfficher(const std::vector<std::string>& args, const char* outFile = nullptr) {
    TempTree dir;
    const std::string out = outFile ? outFile : dir.at("out");
    const std::string err = dir.at("err");
    ProcessOptions options;
    options.argv = {AFFICHER_PATH};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.stdoutPath = out;
    options.stderrPath = err;
    Outcome run;
    Process afficher;
    if (afficher.start(options)) {
        if (std::optional<int> status = afficher.wait(-1)) {
            run.status = exitCode(*status);
        }
    }
    if (!outFile) {
        run.out = readFile(out);
    }
    run.err = readFile(err);
    return run;
}

class AfficherName : public ::testing::TestWithParam<NamedText> {};

TEST_P(AfficherName, PrintsNameVerbatimOnOneLine) {
    const std::string& name = GetParam().bytes;
    const Outcome run = runAfficher({name});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, name + "\n");
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Names, AfficherName,
    ::testing::Values(NamedText{"Default", "erreur_zone_non_reconnue"},
                      NamedText{"Blanks", "with  blanks "}, NamedText{"Quotes", "it's \"quoted\""},
                      NamedText{"OptionLike", "-n"}, NamedText{"LongOptionLike", "--help"},
                      NamedText{"Dash", "-"}, NamedText{"FormatLike", "%s%n"},
                      NamedText{"Utf8", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
                      NamedText{"NotUtf8", "\xFF\xFE not UTF-8"}, NamedText{"Empty", ""},
                      NamedText{"Longest", std::string(151, 'a')}),
    ByLabel());

// A name is any bytes a file system allows; clicking one must not drive the terminal the
// viewer runs in (retitle it, recolour it, clear it, turn the text around).
struct HostileName {
    const char* label;
    std::string name, printed;
};

void PrintTo(const HostileName& c, std::ostream* out) {
    *out << c.label;
}

class AfficherHostileName : public ::testing::TestWithParam<HostileName> {};

TEST_P(AfficherHostileName, PrintsEscapesAsText) {
    const Outcome run = runAfficher({GetParam().name});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, GetParam().printed + "\n");
    for (const char c : run.out.substr(0, run.out.size() - 1)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "a control byte reached the terminal";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, AfficherHostileName,
    ::testing::Values(HostileName{"RetitleAndColour", "\x1B]0;pwned\a\x1B[31mred",
                                  "\\x1B]0;pwned\\x07\\x1B[31mred"},
                      HostileName{"ClearScreen", "\x1B[2J\x1B[H", "\\x1B[2J\\x1B[H"},
                      HostileName{"LineFeed", "two\nlines", "two\\x0Alines"},
                      HostileName{"CarriageReturn", "hidden\rshown", "hidden\\x0Dshown"},
                      HostileName{"Delete", "a\x7F", "a\\x7F"},
                      HostileName{"C1InUtf8",
                                  "\xC2\x9B"
                                  "31m",
                                  "\\xC2\\x9B31m"},
                      HostileName{"C1Byte",
                                  "\x9B"
                                  "31m",
                                  "\\x9B31m"},
                      HostileName{"RightToLeftOverride", "\xE2\x80\xAEgpj.exe",
                                  "\\xE2\\x80\\xAEgpj.exe"},
                      HostileName{"Backslash", "a\\x1B", "a\\\\x1B"},
                      HostileName{"LatinBytesStay", "caf\xE9", "caf\xE9"}),
    ByLabel());

class AfficherUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(AfficherUsage, WrongArgumentCountPrintsUsage) {
    const Outcome run = runAfficher(GetParam());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1); // exactly one line
}

INSTANTIATE_TEST_SUITE_P(Counts, AfficherUsage,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"a", "b"},
                                           std::vector<std::string>{"with", "blanks", "split"}));

TEST(Afficher, FailedWriteIsNoSuccess) {
    EXPECT_NE(runAfficher({"name"}, "/dev/full").status, 0);
}

// afficher_nom end to end: the table, the lookup, the launch of the shipped program found
// beside this executable, and what it printed.
struct ClickCase {
    const char* label;
    int column, row;
    std::string printed;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.label;
}

class ClickRunsAfficher : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickRunsAfficher, PrintsChosenName) {
    TempTree dir;
    ScopedCwd cwd{dir.path()};
    vider_boutons();
    stocker_bouton(0.0f, 0.75f, 0.0f, 1.0f, clicktest::NodeNamed("premier fils; $(touch x)"));
    stocker_bouton(0.75f, 1.0f, 0.0f, 1.0f, clicktest::NodeNamed("second"));

    // The program writes to the standard output it inherits: send it to a file meanwhile.
    const fs::path outFile = dir.at("out");
    std::fflush(stdout);
    const int saved = dup(1);
    const int file = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    dup2(file, 1);
    close(file);
    const int status = afficher_nom(GetParam().column, GetParam().row);
    dup2(saved, 1);
    close(saved);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(outFile), GetParam().printed);
    EXPECT_FALSE(fs::exists(dir.at("x")));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickRunsAfficher,
    ::testing::Values(ClickCase{"FirstChild", 576, 192, "premier fils; $(touch x)\n"},
                      ClickCase{"SecondChild", 720, 192, "second\n"},
                      ClickCase{"SharedEdge", 672, 192, "erreur_zone_non_reconnue\n"},
                      ClickCase{"TopLeftPixel", 0, 0, "erreur_zone_non_reconnue\n"}),
    ByLabel());

// afficher_nom with standard output and error sent to files meanwhile.
struct ClickOutput {
    int status;
    std::string out, err;
};

ClickOutput clickWithOutputIn(const TempTree& dir, const char* outFile, int column, int row) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    const int out = open(outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(dir.at("click-err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    const int status = afficher_nom(column, row);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    const std::string printed = std::string(outFile) == "/dev/full" ? "" : readFile(outFile);
    return {status, printed, readFile(dir.at("click-err"))};
}

// A clicked entry whose path is longer than Linux passes in one environment string
// (128 KiB) still reaches afficher, with what fits, and the user is told what is missing.
TEST(ClickRunsAfficher, PathPastTheSystemLimitStillReachesAfficher) {
    TempTree dir;
    ScopedCwd cwd{dir.path()};
    const std::string level(250, 'd');
    dir.chain(600, level, 7); // a path of about 150 KiB
    Tree* const saved = tree;
    Tree deep;
    deep.addRoot(dir.path().c_str());
    Tree::SNode* node = deep.getRoot();
    for (int i = 0; i < 600; ++i) {
        node = node->addChild(level.c_str());
        node->weight = 7;
    }
    node = node->addChild("leaf");
    node->weight = 7;
    deep.getRoot()->weight = 7;
    tree = &deep;
    vider_boutons();
    stocker_bouton(0.0f, 1.0f, 0.0f, 1.0f, node);
    const ClickOutput run = clickWithOutputIn(dir, dir.at("out").c_str(), 576, 192);
    tree = saved;
    vider_boutons();

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "leaf\n");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("without DISKTREE_PATH ("), std::string::npos) << run.err;
}

// The user clicked and nothing showed: a display program that failed says so.
TEST(ClickRunsAfficher, FailingAfficherIsSaid) {
    TempTree dir;
    ScopedCwd cwd{dir.path()};
    vider_boutons();
    const ClickOutput run = clickWithOutputIn(dir, "/dev/full", 0, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "disktree: afficher ended with status 1\n");
}

} // namespace
