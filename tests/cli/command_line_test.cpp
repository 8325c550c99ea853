// The command line of both programs, parsed: every option alone and in the forms users
// type, DIR anywhere, the errors, and what each program prints and returns for them.

#include "command_line.h"
#include "quoted.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

// What a parse should give; unnamed fields keep the defaults.
struct Expected {
    // Run is the default, so only Err and Act have to set an action.
    Action action = Action::Run;
    bool hasRoot = false;
    std::string root;
    // Stands both for no -j at all and for -j 0, which must parse alike.
    unsigned threads = 0;
    bool oneFileSystem = false, diskUsage = false, linksOnce = false, nul = false;
    bool explore = false;
    std::string error;                  // a part the error line must hold
    std::string importFile, exportFile; // empty: not given
};

// The label becomes the end of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, or GoogleTest rejects it.
struct ParseCase {
    const char* label;
    Program program;
    Args args;
    Expected want;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failure would print the raw bytes of the case instead of its label.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.label;
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

// Compares only what the wanted action makes meaningful: an error ends after its message, help and
// version after the empty error, and a run goes on through every field.
TEST_P(Parse, GivesOptionsRootAndAction) {
    const ParseCase& c = GetParam();
    // The arguments come without the program's name in front, unlike argv, so an empty list is a
    // call with nothing typed.
    const CommandLine line = ParseCommandLine(c.program, c.args);
    const Expected& want = c.want;
    EXPECT_EQ(line.action, want.action) << line.error;
    if (want.action == Action::Error) {
        // Only a part is looked for, so a row fixes the words that matter to it and leaves the
        // rest of the message free.
        EXPECT_NE(line.error.find(want.error), std::string::npos) << line.error;
        // An argument may itself hold a line feed, as "b\n" in SecondDirShownQuoted does; it must
        // show as \x0A and not split the message.
        EXPECT_EQ(line.error.find('\n'), std::string::npos) << "one line";
        return;
    }
    EXPECT_EQ(line.error, "");
    if (want.action != Action::Run) {
        return; // help and version read nothing more
    }
    // Checked apart from root because an empty DIR is still a given one: the EmptyDir row wants
    // hasRoot true with root "".
    EXPECT_EQ(line.hasRoot, want.hasRoot);
    EXPECT_EQ(line.root, want.root);
    EXPECT_EQ(line.scan.threads, want.threads);
    EXPECT_EQ(line.scan.oneFileSystem, want.oneFileSystem);
    EXPECT_EQ(line.scan.diskUsage, want.diskUsage);
    EXPECT_EQ(line.scan.linksOnce, want.linksOnce);
    EXPECT_EQ(line.nulRecords, want.nul);
    // Whether the option was given can be derived from the name, since an empty name is an error
    // (ImportEmpty) and never reaches this line.
    EXPECT_EQ(line.hasImport, !want.importFile.empty());
    EXPECT_EQ(line.importFile, want.importFile);
    EXPECT_EQ(line.hasExport, !want.exportFile.empty());
    EXPECT_EQ(line.exportFile, want.exportFile);
    EXPECT_EQ(line.explore, want.explore);
}

Expected Root(const std::string& dir) {
    Expected e;
    e.hasRoot = true;
    e.root = dir;
    return e;
}
Expected Threads(unsigned n) {
    Expected e;
    e.threads = n;
    return e;
}
// Takes a fragment of the message, not the whole of it. The other fields keep their defaults, and
// the test does not look at them for an error.
Expected Err(const std::string& part) {
    Expected e;
    e.action = Action::Error;
    e.error = part;
    return e;
}
Expected Act(Action action) {
    Expected e;
    e.action = action;
    return e;
}
// Shared by the AllLongAnyOrder and AllShortBundled rows, so that both spellings are held to one
// and the same result.
Expected All() {
    Expected e = Root("/data");
    e.threads = 3;
    e.oneFileSystem = e.diskUsage = e.linksOnce = true;
    return e;
}
// Takes its argument by value and returns the changed copy, as OneFs, Explore and Export do, so
// calls nest: Nul(OneFs(Expected{})) is what "-x0" should give.
Expected Nul(Expected e) {
    e.nul = true;
    return e;
}
Expected OneFs(Expected e) {
    e.oneFileSystem = true;
    return e;
}
Expected Explore(Expected e) {
    e.explore = true;
    return e;
}

// Starts from fresh defaults, without a root, because --import and a DIR exclude each other.
// Export wraps another expectation instead, since it goes together with a DIR.
Expected Import(const std::string& file) {
    Expected e;
    e.importFile = file;
    return e;
}
Expected Export(Expected e, const std::string& file) {
    e.exportFile = file;
    return e;
}

constexpr Program V = Program::Viewer;
constexpr Program S = Program::ScanTool;

// Arguments are read left to right, and the first error or help ends the reading: "--bogus --help"
// is an error, "--help --bogus" is help. In a bundle, -j takes all that follows as its value, so
// "-xj3" is -x with 3 threads, while "-j4x" fails on '4x'. A lone -j takes the next argument even
// if it looks like an option. The 23-digit count would overflow 64 bits and must still be refused
// as too large, not wrap round into the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    ::testing::Values(
        ParseCase{"Nothing", V, {}, Expected{}}, ParseCase{"Dir", V, {"/data"}, Root("/data")},
        ParseCase{"DirWithBlanks", V, {" my dir "}, Root(" my dir ")},
        ParseCase{"DirNotUtf8", V, {"\xFF\xFE"}, Root("\xFF\xFE")},
        ParseCase{"LoneDashIsDir", V, {"-"}, Root("-")},
        ParseCase{"DashDirAfterDoubleDash", V, {"--", "-x"}, Root("-x")},
        ParseCase{"DoubleDashTwice", V, {"--", "--"}, Root("--")},
        ParseCase{"ShortOneFs", V, {"-x"}, OneFs(Expected{})},
        ParseCase{"LongOneFs", V, {"--one-file-system"}, OneFs(Expected{})},
        ParseCase{"AllLongAnyOrder",
                  V,
                  {"--links-once", "/data", "--disk-usage", "--jobs", "3", "--one-file-system"},
                  All()},
        ParseCase{"AllShortBundled", V, {"-xj3", "--disk-usage", "--links-once", "/data"}, All()},
        ParseCase{"JobsSeparate", V, {"-j", "4"}, Threads(4)},
        ParseCase{"JobsAttached", V, {"-j4"}, Threads(4)},
        ParseCase{"JobsLongEquals", V, {"--jobs=16"}, Threads(16)},
        ParseCase{"JobsZeroIsAuto", V, {"-j", "0"}, Threads(0)},
        ParseCase{"JobsLastWins", V, {"-j2", "-j", "5"}, Threads(5)},
        ParseCase{"JobsMax", V, {"-j", "1024"}, Threads(1024)},
        ParseCase{"JobsValueLooksLikeOption", V, {"-j", "-x"}, Err("-x")},
        ParseCase{"JobsTooMany", V, {"-j", "1025"}, Err("at most 1024")},
        ParseCase{"JobsHuge", V, {"-j", "99999999999999999999999"}, Err("at most 1024")},
        ParseCase{"JobsNegative", V, {"--jobs=-1"}, Err("whole number")},
        ParseCase{"JobsNotNumber", V, {"-j", "four"}, Err("'four'")},
        ParseCase{"JobsTrailingGarbage", V, {"-j4x"}, Err("'4x'")},
        ParseCase{"JobsEmptyEquals", V, {"--jobs="}, Err("needs a number")},
        ParseCase{"JobsMissing", V, {"-j"}, Err("-j needs a number")},
        ParseCase{"JobsLongMissing", V, {"--jobs"}, Err("--jobs needs a number")},
        ParseCase{"NulOnScanTool", S, {"-0", "/data"}, Nul(Root("/data"))},
        ParseCase{"NulBundled", S, {"-x0"}, Nul(OneFs(Expected{}))},
        ParseCase{"NulNotOnViewer", V, {"-0"}, Err("unknown option '-0'")},
        ParseCase{"ExploreShort", V, {"-e", "/data"}, Explore(Root("/data"))},
        ParseCase{"ExploreLongAfterDir", V, {"/data", "--explore"}, Explore(Root("/data"))},
        ParseCase{"ExploreBundled", V, {"-xe"}, Explore(OneFs(Expected{}))},
        ParseCase{"ExploreNotOnScanTool", S, {"--explore"}, Err("unknown option '--explore'")},
        ParseCase{"ExploreShortNotOnScanTool", S, {"-e"}, Err("unknown option '-e'")},
        ParseCase{"ExploreWithValue", V, {"--explore=yes"}, Err("takes no value")},
        ParseCase{"UnknownShort", V, {"-q"}, Err("unknown option '-q'")},
        ParseCase{"UnknownInBundle", V, {"-xq"}, Err("'-q'")},
        ParseCase{"UnknownLong", S, {"--frobnicate"}, Err("unknown option '--frobnicate'")},
        ParseCase{"NoAbbreviations", V, {"--one"}, Err("'--one'")},
        ParseCase{"FlagWithValue", V, {"--disk-usage=yes"}, Err("takes no value")},
        ParseCase{"SecondDir", V, {"a", "b"}, Err("more than one DIR: 'a' and 'b'")},
        ParseCase{"SecondDirAfterDoubleDash", S, {"a", "--", "b"}, Err("more than one DIR")},
        ParseCase{"SecondDirShownQuoted", V, {"a", "b\n"}, Err("'b\\x0A'")},
        // The empty path, like an empty chemin.txt, is the working directory.
        ParseCase{"EmptyDir", V, {""}, Root("")},
        ParseCase{"HelpShort", V, {"-h"}, Act(Action::Help)},
        ParseCase{"HelpLong", S, {"--help"}, Act(Action::Help)},
        ParseCase{"HelpInBundle", V, {"-xh"}, Act(Action::Help)},
        ParseCase{"HelpStopsReading", V, {"--help", "--bogus", "a", "b"}, Act(Action::Help)},
        ParseCase{"ErrorBeforeHelpWins", V, {"--bogus", "--help"}, Err("'--bogus'")},
        ParseCase{"Version", V, {"/data", "--version"}, Act(Action::Version)},
        ParseCase{"VersionNotAfterDoubleDash", V, {"--", "--version"}, Root("--version")},
        ParseCase{"ImportOnViewer", V, {"--import", "scan.json"}, Import("scan.json")},
        ParseCase{"ImportEqualsStdin", S, {"--import=-"}, Import("-")},
        ParseCase{"ImportWithDir", V, {"--import", "a.json", "/data"}, Err("not both ('/data')")},
        ParseCase{"ImportMissing", S, {"--import"}, Err("--import needs a file name")},
        ParseCase{"ImportEmpty", V, {"--import="}, Err("--import needs a file name")},
        ParseCase{"ExportOnScanTool", S, {"/data", "--export", "-"}, Export(Root("/data"), "-")},
        ParseCase{"ExportNotOnViewer", V, {"--export", "x"}, Err("unknown option '--export'")},
        ParseCase{
            "ExportWithImport", S, {"--export", "x", "--import", "y"}, Err("not with --import")},
        ParseCase{"ExploreWithImport", V, {"-e", "--import", "y"}, Explore(Import("y"))}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Usage, NamesEveryOptionOfItsProgram) {
    for (Program p : {V, S}) {
        const std::string usage = UsageText(p);
        // With a start position of 0, rfind can match only at the very beginning, so a result of 0
        // means that the text starts with this line.
        EXPECT_EQ(usage.rfind(std::string("usage: ") + ProgramName(p) + " [OPTIONS] [DIR]\n", 0),
                  0u);
        // These must be in both texts. The last one is no option but a file name that the help has
        // to mention too.
        for (const char* option : {"-x, --one-file-system", "--disk-usage", "--links-once",
                                   "-j, --jobs N", "-h, --help", "--version", "chemin.txt"}) {
            EXPECT_NE(usage.find(option), std::string::npos) << ProgramName(p) << ": " << option;
        }
        // Comparing two truth values checks both sides at once: the option must be in the scan
        // tool's text and must be absent from the viewer's.
        EXPECT_EQ(usage.find("  -0 ") != std::string::npos, p == S) << ProgramName(p);
        EXPECT_EQ(usage.find("--export FILE") != std::string::npos, p == S) << ProgramName(p);
        EXPECT_NE(usage.find("--import FILE"), std::string::npos) << ProgramName(p);
        EXPECT_EQ(usage.find("-e, --explore") != std::string::npos, p == V) << ProgramName(p);
        EXPECT_EQ(usage.back(), '\n');
    }
}

// Both strings are C++ literals, so a doubled backslash in a row is one character: "\\x0D" is the
// four visible characters \x0D, whereas "\x0D" would be the single byte.
struct QuoteCase {
    const char* label;
    std::string bytes, quoted;
};

class Quote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, ShowsEveryByteThatWouldHide) {
    EXPECT_EQ(Quoted(GetParam().bytes), GetParam().quoted);
}

// A backslash stays single where it cannot be misread, as in C:\Users, but is doubled before an x,
// where it would look like a byte escape, and at the end, where it would seem to escape the
// closing quote. Valid UTF-8 that shows is kept. Characters that are valid but invisible, such as
// the zero-width space, and bytes that are not valid UTF-8 are written out byte by byte. A
// trailing blank stays as it is, since the quotes already make it visible.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Quote,
    ::testing::Values(QuoteCase{"Plain", "/home/me", "'/home/me'"}, QuoteCase{"Empty", "", "''"},
                      QuoteCase{"TrailingBlank", "/data ", "'/data '"},
                      QuoteCase{"ByteOrderMark", "\xEF\xBB\xBF/data", "'\\xEF\\xBB\\xBF/data'"},
                      QuoteCase{"CarriageReturnTab", "a\r\tb", "'a\\x0D\\x09b'"},
                      QuoteCase{"Quote", "it's", "'it\\'s'"},
                      QuoteCase{"WindowsPath", "C:\\Users\\me", "'C:\\Users\\me'"},
                      QuoteCase{"UncPath", "\\\\server\\share", "'\\\\server\\share'"},
                      QuoteCase{"BackslashBeforeX", "C:\\xfiles", "'C:\\\\xfiles'"},
                      QuoteCase{"BackslashAtEnd", "C:\\data\\", "'C:\\data\\\\'"},
                      QuoteCase{"Utf8Kept", "\xC3\xA9t\xC3\xA9", "'\xC3\xA9t\xC3\xA9'"},
                      QuoteCase{"NoBreakSpace", "a\xC2\xA0", "'a\\xC2\\xA0'"},
                      QuoteCase{"ZeroWidthSpace", "\xE2\x80\x8B", "'\\xE2\\x80\\x8B'"},
                      QuoteCase{"InvalidByte", "\xFF", "'\\xFF'"},
                      QuoteCase{"CutSequence", "a\xC3", "'a\\xC3'"},
                      QuoteCase{"Overlong", "\xC0\xAF", "'\\xC0\\xAF'"},
                      QuoteCase{"Surrogate", "\xED\xA0\x80", "'\\xED\\xA0\\x80'"},
                      QuoteCase{"Delete", "\x7F", "'\\x7F'"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
