// Starting a program with one argument, on Windows: the argument arrives whole and
// unchanged through the C runtime's splitting of the command line, the status and the
// environment changes come back, and the program is found beside the test or in absolute
// PATH folders only, with ".exe" added, never in the working directory.
#include "launch.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "wide_win32.h"

namespace {

// A file that cannot be opened reads as an empty string, which Parse reports as a record that is
// not present. Binary mode keeps the bytes in step with the lengths the stub wrote.
std::string ReadAll(const std::string& path) {
    std::ifstream in(Wide(path).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    // True for folders as well as files.
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ThisFolder() {
    wchar_t self[32768];
    // The call fills the buffer and returns the length before the constructor reads either. The
    // cut drops the last backslash too: "C:\t\a.exe" gives "C:\t".
    std::wstring path(self, GetModuleFileNameW(nullptr, self, 32768));
    return Narrow(path.substr(0, path.find_last_of(L'\\')));
}

// Compared as text with the path the stub reports about itself, so the launch must use this very
// spelling of the folder.
const std::string kStub = ThisFolder() + "\\launch_stub.exe";

void CopyStub(const std::string& to) {
    // A failed assertion leaves only this helper: the test is marked failed but its next
    // statements still run. FALSE allows an existing file to be overwritten.
    ASSERT_TRUE(CopyFileW(Wide(kStub).c_str(), Wide(to).c_str(), FALSE)) << to;
}

// A fresh folder under the system's temporary folder, removed with what the test put in.
class Folder {
  public:
    Folder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // Two folders made within one clock tick start from the same number; creation fails for a
        // name already taken, so the second moves on to n + 1.
        for (unsigned n = GetTickCount();; ++n) {
            path_ = Narrow(base) + "disktree-launch-" + std::to_string(n);
            if (CreateDirectoryW(Wide(path_).c_str(), nullptr)) {
                break;
            }
        }
    }
    ~Folder() { RemoveAllWide(Wide(path_)); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Sets (or, with nothing, removes) a variable of this process until the end of the scope.
class ScopedVariable {
  public:
    ScopedVariable(const std::string& name, std::optional<std::string> value) : name_(Wide(name)) {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(name_.c_str(), old, 32768);
        // A length of 0 together with this error is taken as unset, and old_ stays without a
        // value, so the destructor removes the variable rather than leaving it empty.
        if (n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
            old_ = std::wstring(old, n);
        }
        Set(value ? std::optional<std::wstring>(Wide(*value)) : std::nullopt);
    }
    // Scopes nest: a test's own PATH is undone first, back to the fixture's, and then the fixture
    // restores the original.
    ~ScopedVariable() { Set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void Set(const std::optional<std::wstring>& value) {
        // A null value removes the variable, whereas an empty string would keep it with no text.
        SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
    }
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// Moves the process into a folder until the end of the scope. The working directory belongs to the
// whole process, so relative paths in every thread are affected meanwhile.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& folder) {
        wchar_t old[32768];
        old_ = std::wstring(old, GetCurrentDirectoryW(32768, old));
        SetCurrentDirectoryW(Wide(folder).c_str());
    }
    ~ScopedCwd() { SetCurrentDirectoryW(old_.c_str()); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    std::wstring old_;
};

// What the stub wrote, taken apart. The other fields may be partly filled when present is false,
// so check it first. A show without a value means the variable was unset, which differs from an
// empty one.
struct Record {
    bool present = false;
    std::string self;
    std::vector<std::string> argv;
    std::optional<std::string> show;
};

// Walks the bytes with one position shared by all steps: the stub's path, the argument count, the
// arguments, then the variable. Any field that is cut short returns the record with present still
// false.
Record Parse(const std::string& bytes) {
    Record r;
    std::size_t pos = 0;
    auto field = [&](std::string& out) {
        const std::size_t eol = bytes.find('\n', pos);
        if (eol == std::string::npos) {
            return false;
        }
        const std::size_t length = std::stoul(bytes.substr(pos, eol - pos));
        out = bytes.substr(eol + 1, length);
        // For "5\nplain\n" the line end is at 1, the text starts at 2 and the position becomes 8,
        // the size, so the field is whole. Without the last newline 8 exceeds 7 and it fails.
        // Going by length lets an argument contain newlines itself.
        pos = eol + 1 + length + 1;
        return pos <= bytes.size();
    };
    // The order matters: after a failed field the position may lie past the end, where compare
    // would throw.
    if (!field(r.self) || bytes.compare(pos, 5, "argc ") != 0) {
        return r;
    }
    const std::size_t eol = bytes.find('\n', pos);
    const int argc = std::stoi(bytes.substr(pos + 5, eol - pos - 5));
    pos = eol + 1;
    for (int i = 0; i < argc; ++i) {
        std::string arg;
        if (!field(arg)) {
            return r;
        }
        r.argv.push_back(arg);
    }
    // A set variable begins with its length, so even the value "unset" is written as "5\nunset\n"
    // and is not mistaken for this line.
    if (bytes.compare(pos, 6, "unset\n") != 0) {
        std::string show;
        if (!field(show)) {
            return r;
        }
        r.show = show;
    }
    r.present = true;
    return r;
}

// Every test runs in a fresh working directory, with the stub recording into it and a
// PATH that finds nothing, so the stub is reached only beside the test executable.
class Launch : public testing::Test {
  protected:
    // The order of these members matters. The folder must exist before the process moves into it,
    // and since destruction runs backwards, the process has left it before it is deleted; Windows
    // does not remove a folder that is a process's current directory.
    Folder cwdFolder;
    ScopedCwd cwd{cwdFolder.path()};
    std::string recordFile = cwdFolder.path() + "\\record";
    ScopedVariable record{"LAUNCH_STUB_RECORD", recordFile};
    ScopedVariable path{"PATH", std::string("C:\\disktree-no-such-folder")};
    ScopedVariable show{"LAUNCH_STUB_SHOW", std::nullopt};

    // A later run in the same test overwrites the file, so this gives the latest one.
    Record Recorded() const { return Parse(ReadAll(recordFile)); }
};

// One argument to pass and the label that names its test. GoogleTest wants labels that are unique
// in the suite and made of letters, digits and underscores, which the bytes themselves could not
// provide.
struct NamedText {
    const char* label;
    std::string bytes;
};

void PrintTo(const NamedText& text, std::ostream* out) {
    *out << text.label;
}

class LaunchArgument : public Launch, public testing::WithParamInterface<NamedText> {};

// The size of 2 counts the program name and one argument. Unquoted, "with blanks  inside " would
// arrive as three arguments and make 4, and an empty one would vanish and make 1.
TEST_P(LaunchArgument, ArrivesAsOneUnchangedArgument) {
    const std::string& name = GetParam().bytes;
    ASSERT_EQ(RunProgramAndWait("launch_stub", name.c_str()), 0);
    const Record r = Recorded();
    ASSERT_TRUE(r.present);
    ASSERT_EQ(r.argv.size(), 2u);
    EXPECT_EQ(r.argv[1], name);
    EXPECT_EQ(r.self, kStub);
}

// The C runtime takes backslashes literally except before a quote, where two stand for one. So a
// quoted "folder\" needs its last backslash doubled, or it would swallow the closing quote. The
// percent, ampersand and substitution cases would change only if a command interpreter came
// between.
INSTANTIATE_TEST_SUITE_P(
    Names, LaunchArgument,
    testing::Values(
        NamedText{"Plain", "plain"}, NamedText{"Blanks", "with blanks  inside "},
        NamedText{"Tab", "a\tb"}, NamedText{"Quotes", "it's \"quoted\""},
        NamedText{"LoneQuote", "\""}, NamedText{"BackslashBeforeQuote", "a\\\"b"},
        NamedText{"TwoBackslashesBeforeQuote", "a\\\\\"b"},
        NamedText{"TrailingBackslash", "folder\\"}, NamedText{"TrailingBackslashes", "folder\\\\"},
        NamedText{"Server", "\\\\server\\share"},
        NamedText{"ShellCharacters", "a & b | c < d > e ^ f"}, NamedText{"Percent", "%PATH% %%"},
        NamedText{"Substitution", "$(touch x)"}, NamedText{"Backquotes", "`touch x`"},
        NamedText{"Semicolon", "a;b"}, NamedText{"Newline", "line\nnext"},
        NamedText{"OptionLike", "/?"}, NamedText{"DashOption", "--help"}, NamedText{"Glob", "*.*"},
        NamedText{"Utf8", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        NamedText{"Empty", ""}, NamedText{"Longest", std::string(151, 'n')}),
    [](const auto& info) { return info.param.label; });

class LaunchStatus : public Launch, public testing::WithParamInterface<int> {};

// The stub inherits the variable and exits with its number, of which the low eight bits are
// expected back: 300 = 256 + 44 gives 44. So 255 stays apart from the -1 of a failed launch.
TEST_P(LaunchStatus, ExitStatusComesBack) {
    ScopedVariable status{"LAUNCH_STUB_STATUS", std::to_string(GetParam())};
    EXPECT_EQ(RunProgramAndWait("launch_stub", "a"), GetParam() & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Statuses, LaunchStatus, testing::Values(0, 1, 2, 127, 255, 300));

TEST_F(Launch, ExeSuffixIsAddedOnlyWhenMissing) {
    EXPECT_EQ(RunProgramAndWait("launch_stub.exe", "a"), 0);
    EXPECT_EQ(Recorded().self, kStub);
}

class LaunchRefused : public Launch, public testing::WithParamInterface<std::string> {};

// A refusal must give a reason and leave no record, which shows that the stub did not run even
// where the name leads to it.
TEST_P(LaunchRefused, FailsWithoutRunningAnything) {
    std::string why;
    EXPECT_EQ(RunProgramAndWait(GetParam().c_str(), "a", {}, &why), -1);
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(Exists(recordFile));
}

// The names with a folder or drive part are refused for their form: kStub is the full path of a
// program that exists and runs when asked for by its bare name.
INSTANTIATE_TEST_SUITE_P(Names, LaunchRefused,
                         testing::Values("launch_no_such_program", "", ".\\launch_stub",
                                         "./launch_stub", "C:launch_stub", kStub));

// The second text must match the PATH set by the fixture.
TEST_F(Launch, NotFoundSaysWhereItLooked) {
    std::string why;
    ASSERT_EQ(RunProgramAndWait("launch_no_such_program", "a", {}, &why), -1);
    EXPECT_NE(why.find(ThisFolder()), std::string::npos) << why;
    EXPECT_NE(why.find("C:\\disktree-no-such-folder"), std::string::npos) << why;
}

// Both folders hold a program of this name, so only the recorded path tells which copy ran.
TEST_F(Launch, ExecutableFolderComesBeforePath) {
    Folder other;
    CopyStub(other.path() + "\\launch_stub.exe");
    ScopedVariable onPath{"PATH", other.path()};
    ASSERT_EQ(RunProgramAndWait("launch_stub", "a"), 0);
    EXPECT_EQ(Recorded().self, kStub);
}

// Three entries are tried in turn: the first holds a folder bearing the program's name, the second
// is relative and leads to a real copy, the third is absolute but in quotes. Only the last may
// run, so the quotes have to be taken off before the search.
TEST_F(Launch, PathSearchSkipsFoldersAndRelativeEntries) {
    Folder a, c;
    ASSERT_TRUE(CreateDirectoryW(Wide(a.path() + "\\launch_path_only.exe").c_str(), nullptr));
    CreateDirectoryW(Wide(cwdFolder.path() + "\\sub").c_str(), nullptr);
    CopyStub(cwdFolder.path() + "\\sub\\launch_path_only.exe");
    CopyStub(c.path() + "\\launch_path_only.exe");
    ScopedVariable onPath{"PATH", a.path() + ";sub;\"" + c.path() + "\""};
    ASSERT_EQ(RunProgramAndWait("launch_path_only", "a"), 0);
    EXPECT_EQ(Recorded().self, c.path() + "\\launch_path_only.exe");
}

// A program that exists only in the working directory and a folder below it.
class WorkingDirectory : public Launch, public testing::WithParamInterface<const char*> {
  protected:
    // The fixture's members are built by now, so this folder is already the current one. The
    // copies need a name of their own, as launch_stub would be found beside the test executable.
    void SetUp() override {
        CopyStub(cwdFolder.path() + "\\launch_cwd_only.exe");
        CreateDirectoryW(Wide(cwdFolder.path() + "\\sub").c_str(), nullptr);
        CopyStub(cwdFolder.path() + "\\sub\\launch_cwd_only.exe");
    }
};

// Being a TEST_F it has no parameter, so GetParam must not be called here.
TEST_F(WorkingDirectory, ProgramRunsFromAnAbsolutePathEntry) {
    // Proof that the copy would run, and record, if it were found.
    ScopedVariable onPath{"PATH", cwdFolder.path()};
    EXPECT_EQ(RunProgramAndWait("launch_cwd_only", "a"), 0);
    EXPECT_TRUE(Recorded().present);
}

TEST_P(WorkingDirectory, IsNeverSearched) {
    ScopedVariable onPath{"PATH", std::string(GetParam())};
    EXPECT_EQ(RunProgramAndWait("launch_cwd_only", "a"), -1);
    EXPECT_FALSE(Exists(recordFile));
}

// Each value would lead to one of the two copies if resolved against the working directory,
// including empty entries, a quoted relative one and "C:sub", which is relative to the current
// folder of that drive.
INSTANTIATE_TEST_SUITE_P(RelativePathEntries, WorkingDirectory,
                         testing::Values("", ";", ".", ".\\", "sub", "sub\\", ".\\sub", "\"sub\"",
                                         "C:sub"));

// Differs from the empty PATH among the parameters: here the variable does not exist at all.
TEST_F(WorkingDirectory, UnsetPathSearchesNothingMore) {
    ScopedVariable noPath{"PATH", std::nullopt};
    EXPECT_EQ(RunProgramAndWait("launch_cwd_only", "a"), -1);
    EXPECT_FALSE(Exists(recordFile));
}

TEST_F(Launch, EnvironmentChangesReachTheProgramOnly) {
    ScopedVariable mine{"LAUNCH_STUB_SHOW", std::string("parent")};
    const std::string value = "C:\\dossier \xC3\xA9t\xC3\xA9\\fichier";
    // The lower-case name has to replace the inherited variable, not stand beside it as a second
    // entry.
    ASSERT_EQ(RunProgramAndWait("launch_stub", "a", {{"launch_stub_show", value}}, nullptr), 0);
    EXPECT_EQ(Recorded().show, value); // names compare without regard to case
    ASSERT_EQ(RunProgramAndWait("launch_stub", "a", {{"LAUNCH_STUB_SHOW", std::nullopt}}, nullptr),
              0);
    EXPECT_EQ(Recorded().show, std::nullopt);
    // With no changes the stub sees this process's own value, so the two earlier runs did not
    // alter it here.
    ASSERT_EQ(RunProgramAndWait("launch_stub", "a"), 0);
    EXPECT_EQ(Recorded().show, std::optional<std::string>("parent"));
}

// Windows keeps at most 32,767 characters in one variable: a longer one is left out, the
// program still runs, and the caller is told.
TEST_F(Launch, VariableTooLongIsLeftOutAndSaid) {
    // The fixture removed the variable, so the stub has no inherited value that could show up in
    // place of the one left out.
    const LaunchResult run =
        RunProgram("launch_stub", "a", {{"LAUNCH_STUB_SHOW", std::string(40000, 'x')}});
    ASSERT_EQ(run.status, 0) << run.failure;
    EXPECT_EQ(Recorded().show, std::nullopt);
    EXPECT_NE(run.notice.find("LAUNCH_STUB_SHOW (40,000 bytes)"), std::string::npos) << run.notice;
}

// Unlike a value that is too long, a bad name stops the launch. An entry is stored as name=value,
// so "A=B" with "x" would read as A holding "B=x".
TEST_F(Launch, InvalidChangesFail) {
    for (const char* name : {"", "A=B"}) {
        EXPECT_EQ(RunProgramAndWait("launch_stub", "a", {{name, std::string("x")}}, nullptr), -1);
    }
    EXPECT_FALSE(Exists(recordFile));
}

} // namespace
