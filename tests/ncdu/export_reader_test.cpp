// The export reader on files made here: the weights of every mode, the kinds, names as
// their bytes, what ncdu's and gdu's files differ in, and every kind of bad input, each
// with the message it must give.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "export_reader.h"
#include "gzip.h"
#include "labels.h"

namespace {

// Puts the bytes in a temporary file and runs the reader on it. A failed write throws, as
// GoogleTest's ASSERT macros cannot be used in a function that returns a value. Empty input passes
// the check, 0 bytes written of 0, so the reader itself gets to see an empty file.
ImportResult Read(const std::string& bytes, const ScanOptions& options = {}) {
    std::FILE* file = std::tmpfile();
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        throw std::runtime_error("cannot write a temporary file");
    }
    // The stream stands at its end after the write. C also requires a repositioning or a flush
    // between writing and reading the same stream.
    std::rewind(file);
    ImportResult result = ReadExport(file, options);
    std::fclose(file);
    return result;
}

// "weight path kind" per node in pre-order, paths formed as the scan forms them.
std::string Listing(const ImportResult& result) {
    std::string out;
    struct Frame {
        Tree::SNode* node;
        std::string path;
    };
    // An explicit stack takes the place of recursion. Each frame carries its full path, since it
    // is built from the parent's path on the way down.
    std::vector<Frame> todo{{result.tree->getRoot(), result.tree->getRoot()->getName()}};
    while (!todo.empty()) {
        // Copied, not referenced: pop_back destroys the element, and the pushes below may
        // reallocate the vector.
        Frame f = todo.back();
        todo.pop_back();
        char weight[32];
        std::snprintf(weight, sizeof weight, "%.0f", f.node->weight);
        out += std::string(weight) + " " + f.path + " " +
               EntryKindName(result.kinds.kindOf(f.node)) + "\n";
        // Children are pushed last to first so that the first is popped next, which gives
        // pre-order in the tree's own child order. Testing before decrementing keeps the unsigned
        // counter from wrapping when a node has no children.
        for (unsigned i = f.node->getNbChild(); i-- > 0;) {
            Tree::SNode* child = f.node->getChild(static_cast<int>(i));
            todo.push_back({child, f.path + "/" + child->getName()});
        }
    }
    return out;
}

ScanOptions Mode(bool diskUsage, bool linksOnce) {
    ScanOptions options;
    options.diskUsage = diskUsage;
    options.linksOnce = linksOnce;
    return options;
}

// As ncdu 1.18 writes it: folders with their own sizes, every name of a hard link marked,
// dev where it changes, a FIFO and a link notreg, an unreadable folder, an excluded mount.
const char* const kNcduExport =
    "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1},\n"
    "[{\"name\":\"/r\",\"asize\":4096,\"dsize\":4096,\"dev\":7},\n"
    "[{\"name\":\"empty\",\"asize\":10,\"dsize\":4096}],\n"
    "[{\"name\":\"d\",\"asize\":20,\"dsize\":4096},\n"
    "{\"name\":\"f\",\"asize\":5,\"dsize\":4096,\"ino\":99,\"hlnkc\":true,\"nlink\":2},\n"
    "{\"name\":\"p\",\"notreg\":true},\n"
    "{\"name\":\"l\",\"asize\":1,\"notreg\":true},\n"
    "{\"name\":\"g\",\"asize\":5,\"dsize\":4096,\"ino\":99,\"hlnkc\":true,\"nlink\":2},\n"
    "[{\"name\":\"locked\",\"asize\":30,\"dsize\":4096,\"read_error\":true}],\n"
    "[{\"name\":\"mnt\",\"dev\":8,\"excluded\":\"othfs\"}],\n"
    "[{\"name\":\"other\",\"asize\":40,\"dsize\":4096,\"dev\":9},\n"
    "{\"name\":\"same\",\"asize\":6,\"dsize\":8192,\"ino\":99,\"hlnkc\":true,\"nlink\":2}]]]]\n";

// One combination of the two options with the complete listing expected for kNcduExport, so a
// wrong weight, kind or order in one node fails the case.
struct ModeCase {
    const char* label;
    bool diskUsage, linksOnce;
    const char* listing;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for the parameter, where
// it would otherwise dump the struct's raw bytes.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.label;
}

class NcduWeights : public ::testing::TestWithParam<ModeCase> {};

// Fault: a mode weighs with the wrong size, a folder's own size is lost or counted where it
// should not be, a hard link on another device is taken for the same file.
TEST_P(NcduWeights, EveryModeWeighsAsTheScanWould) {
    const ModeCase& c = GetParam();
    ImportResult result = Read(kNcduExport, Mode(c.diskUsage, c.linksOnce));
    ASSERT_TRUE(result.tree) << result.error;
    EXPECT_EQ(Listing(result), c.listing);
}

// In byte modes a folder with entries weighs just their sum: d is 5 + 0 + 1 + 5 + 30 + 0 + 6 = 47,
// without its own 20, while empty and locked weigh their own 10 and 30. With linksOnce, g repeats
// inode 99 of f on device 7 and drops to 0, giving 42; same has that inode on device 9 and keeps
// its 6. By disk usage d adds its own 4096 to 4096 + 4096 + 4096 + 12288, giving 28672.
INSTANTIATE_TEST_SUITE_P(
    Modes, NcduWeights,
    ::testing::Values(
        ModeCase{"bytes", false, false,
                 "57 /r directory\n10 /r/empty directory\n47 /r/d directory\n5 /r/d/f file\n"
                 "0 /r/d/p other\n1 /r/d/l other\n5 /r/d/g file\n30 /r/d/locked directory\n"
                 "0 /r/d/mnt directory\n6 /r/d/other directory\n6 /r/d/other/same file\n"},
        ModeCase{"linksOnce", false, true,
                 "52 /r directory\n10 /r/empty directory\n42 /r/d directory\n5 /r/d/f file\n"
                 "0 /r/d/p other\n1 /r/d/l other\n0 /r/d/g file\n30 /r/d/locked directory\n"
                 "0 /r/d/mnt directory\n6 /r/d/other directory\n6 /r/d/other/same file\n"},
        // Folders with entries add their own blocks; empty and unreadable ones weigh them.
        ModeCase{"diskUsage", true, false,
                 "36864 /r directory\n4096 /r/empty directory\n28672 /r/d directory\n"
                 "4096 /r/d/f file\n0 /r/d/p other\n0 /r/d/l other\n4096 /r/d/g file\n"
                 "4096 /r/d/locked directory\n0 /r/d/mnt directory\n"
                 "12288 /r/d/other directory\n8192 /r/d/other/same file\n"},
        ModeCase{"diskUsageLinksOnce", true, true,
                 "32768 /r directory\n4096 /r/empty directory\n24576 /r/d directory\n"
                 "4096 /r/d/f file\n0 /r/d/p other\n0 /r/d/l other\n0 /r/d/g file\n"
                 "4096 /r/d/locked directory\n0 /r/d/mnt directory\n"
                 "12288 /r/d/other directory\n8192 /r/d/other/same file\n"}),
    ByLabel());

// gdu: its own order, folders with no sizes, the hard link marked on its later name only
// and without nlink, unknown keys (mtime) everywhere.
TEST(ExportReader, GduExportWeighsItsFilesAndLinksOnce) {
    const char* gdu = "[1,2,{\"progname\":\"gdu\",\"progver\":\"5.22.0\",\"timestamp\":1},\n"
                      "[{\"name\":\"/r\",\"mtime\":1},\n"
                      "[{\"name\":\"d\",\"mtime\":1},\n"
                      "{\"name\":\"f\",\"asize\":5,\"dsize\":4096,\"mtime\":1},\n"
                      "{\"name\":\"g\",\"asize\":5,\"dsize\":4096,\"mtime\":1,\"ino\":99,"
                      "\"hlnkc\":true},\n"
                      "[{\"name\":\"e\",\"mtime\":1}\n]],\n"
                      "[{\"name\":\"empty\",\"mtime\":1}\n]]]\n";
    ImportResult all = Read(gdu);
    ASSERT_TRUE(all.tree) << all.error;
    EXPECT_EQ(Listing(all), "10 /r directory\n10 /r/d directory\n5 /r/d/f file\n"
                            "5 /r/d/g file\n0 /r/d/e directory\n0 /r/empty directory\n");
    // The first name, f, has no link mark, so the reader cannot pair it with g. The mark on g
    // alone must make g weigh 0, leaving 5 + 0 = 5 for the root.
    ImportResult once = Read(gdu, Mode(false, true));
    ASSERT_TRUE(once.tree) << once.error;
    EXPECT_EQ(once.tree->getRoot()->weight, 5);
}

// Fault: escapes decoded wrongly, a raw byte that is not UTF-8 changed, an unknown key's
// nested value read as entries.
TEST(ExportReader, NamesAreTheirBytesAndUnknownValuesAreSkipped) {
    // Entry-like data sits in the metadata and under unknown keys, where it must be passed over.
    // The skipped values include a negative number and a fraction, which are errors for a size but
    // allowed here.
    const std::string bytes =
        "[1,0,{\"x\":[[{\"name\":\"not an entry\"}]]},"
        "[{\"name\":\"r\",\"future\":{\"a\":[1,{\"b\":null}]}},"
        "{\"name\":\"q\\\"\\\\\\n\\t\\u0001\\u007f\\u00ff\\/\",\"asize\":1},"
        "{\"name\":\"raw\xff\xfe\",\"asize\":2,\"more\":[true,false,-1,2.5,\"s\"]}]]";
    ImportResult result = Read(bytes);
    ASSERT_TRUE(result.tree) << result.error;
    Tree::SNode* root = result.tree->getRoot();
    // Asserted, not just expected, because the lines below index both children.
    ASSERT_EQ(root->getNbChild(), 2u);
    EXPECT_EQ(std::string(root->getChild(0)->getName()), "q\"\\\n\t\x01\x7f\xc3\xbf/");
    EXPECT_EQ(std::string(root->getChild(1)->getName()), "raw\xff\xfe");
    EXPECT_EQ(root->weight, 3);
}

// Fault: the reader recurses on the nesting (a stack overflow), or the tree's own
// destruction does.
TEST(ExportReader, MillionLevelsDeepAreRead) {
    // Builds a chain of a million folders, each holding the next, with one 7-byte leaf at the
    // bottom. The tree is also destroyed when the test ends, so both reading and freeing it have
    // to manage this depth.
    const int depth = 1000000;
    std::string bytes = "[1,2,{},";
    for (int i = 0; i < depth; ++i) {
        bytes += "[{\"name\":\"d\"},";
    }
    bytes += "{\"name\":\"leaf\",\"asize\":7}";
    // One bracket closes each folder; the one added after them closes the export's outer array.
    bytes.append(depth, ']');
    bytes += "]";
    ImportResult result = Read(Gzipped(bytes));
    ASSERT_TRUE(result.tree) << result.error;
    Tree::SNode* node = result.tree->getRoot();
    int levels = 0;
    // Walks down by loop, as recursion here could itself exhaust the stack. Every folder must
    // weigh 7, the leaf's size carried all the way up. The root is the first of the `depth`
    // folders, so the leaf lies exactly `depth` links below it.
    while (node->getNbChild() == 1) {
        ASSERT_EQ(node->weight, 7) << "level " << levels;
        node = node->getChild(0);
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(std::string(node->getName()), "leaf");
}

// One malformed input with the exact message expected, position included; a change to the wording
// or the position in the reader has to be matched here.
struct BadCase {
    const char* label;
    std::function<std::string()> bytes; // made when the case runs: some are 100 MB
    const char* error;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.label;
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Fault: bad input read as a tree (an empty window, records of half a file), a crash, or a
// message that does not say where and what.
TEST_P(BadInput, GivesNoTreeAndSaysWhereAndWhat) {
    const BadCase& c = GetParam();
    ImportResult result = Read(c.bytes());
    // A failed read is recognised by the missing tree; the text in `error` then gives the place
    // and the cause.
    EXPECT_FALSE(result.tree);
    EXPECT_EQ(result.error, c.error);
}

std::string Deep(int levels, bool closed) {
    std::string bytes = "[1,2,{},";
    for (int i = 0; i < levels; ++i) {
        bytes += "[{\"name\":\"d" + std::to_string(i) + "\"},\n";
    }
    if (closed) {
        bytes += "{\"name\":\"leaf\"}";
        bytes.append(levels, ']');
        bytes += "]";
    }
    return bytes;
}

// Exactly 50 bytes, and the table depends on it: an added "x" is byte 51, the cut at 40 falls
// inside the key "asize", the cut at 12 inside the first "name", and substr(8) drops the opening
// `[1,2,{},`. Changing this text shifts those positions.
const std::string kValid = "[1,2,{},[{\"name\":\"r\"},{\"name\":\"f\",\"asize\":12345}]]";

// Positions count from 1. For a complete but wrong value they give its last byte: "1" in quotes
// fills bytes 2 to 4 and is reported at 4, and -1 at bytes 43 and 44 is reported at 44. For an
// array or object it is the opening bracket, and at the end of the file it is one past the last
// byte, so 40 bytes give 41.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{"empty", [] { return std::string(""); },
                "line 1, byte 1: expected an export, '[', found the end of the file"},
        BadCase{"notJson", [] { return std::string("hello"); },
                "line 1, byte 1: expected a JSON value"},
        BadCase{"truncated", [] { return std::string(kValid.substr(0, 40)); },
                "line 1, byte 41: expected '\"' to end the string, found the end of the file"},
        BadCase{"truncatedInName", [] { return std::string(kValid.substr(0, 12)); },
                "line 1, byte 13: expected '\"' to end the string, found the end of the file"},
        BadCase{"majorTwo", [] { return std::string("[2,0,{},[{\"name\":\"r\"}]]"); },
                "line 1, byte 2: expected major version 1, found 2"},
        BadCase{"majorString", [] { return std::string("[\"1\",0,{},[{\"name\":\"r\"}]]"); },
                "line 1, byte 4: expected the major version, 1, found a string"},
        BadCase{"noMetadata", [] { return std::string("[1,0,[{\"name\":\"r\"}]]"); },
                "line 1, byte 6: expected the metadata, an object, found an array"},
        BadCase{"nameNumber", [] { return std::string("[1,0,{},[{\"name\":7}]]"); },
                "line 1, byte 18: expected a string for \"name\", found a number"},
        BadCase{"nameMissing", [] { return std::string("[1,0,{},[{\"asize\":7}]]"); },
                "line 1, byte 20: expected a \"name\" in the entry's info object"},
        BadCase{"nameWithNul", [] { return std::string("[1,0,{},[{\"name\":\"a\\u0000b\"}]]"); },
                "line 1, byte 27: expected a name without a NUL character"},
        BadCase{
            "sizeNegative",
            [] { return std::string("[1,0,{},[{\"name\":\"r\"},{\"name\":\"f\",\"asize\":-1}]]"); },
            "line 1, byte 44: expected a whole number of 0 or more for \"asize\", found "
            "a negative number"},
        BadCase{"sizeString",
                [] { return std::string("[1,0,{},[{\"name\":\"r\",\"dsize\":\"12\"}]]"); },
                "line 1, byte 33: expected a whole number of 0 or more for \"dsize\", found "
                "a string"},
        BadCase{"sizeFraction",
                [] { return std::string("[1,0,{},[{\"name\":\"r\",\"dsize\":1.5}]]"); },
                "line 1, byte 32: expected a whole number of 0 or more for \"dsize\", found "
                "a number that is not whole"},
        BadCase{"sizeTooBig",
                [] {
                    // The number is 2 to the power 64, one more than an unsigned 64-bit integer
                    // holds. The reader must refuse it rather than wrap it to 0, and reports it
                    // with the same words as a fraction.
                    return std::string(
                        "[1,0,{},[{\"name\":\"r\",\"asize\":18446744073709551616}]]");
                },
                "line 1, byte 49: expected a whole number of 0 or more for \"asize\", found "
                "a number that is not whole"},
        BadCase{"rootIsAFile", [] { return std::string("[1,2,{},{\"name\":\"r\",\"asize\":1}]"); },
                "line 1, byte 9: expected the root folder, an array '[{...}, ...]', found "
                "an object"},
        BadCase{"folderWithoutInfo", [] { return std::string("[1,2,{},[{\"name\":\"r\"},[[]]]]"); },
                "line 1, byte 24: expected the folder's info object '{...}' first in its "
                "array, found an array"},
        BadCase{"entryNotAnEntry", [] { return std::string("[1,2,{},[{\"name\":\"r\"},5]]"); },
                "line 1, byte 23: expected an entry ('{' a file, '[' a folder) or ']', found "
                "a number"},
        BadCase{"afterRoot",
                [] { return std::string("[1,2,{},[{\"name\":\"r\"}],[{\"name\":\"s\"}]]"); },
                "line 1, byte 24: expected ']' to end the export after the root folder, "
                "found an array"},
        BadCase{"trailingBytes", [] { return std::string(kValid + "x"); },
                "line 1, byte 51: expected nothing after the export's closing ']'"},
        BadCase{"flagNotBool",
                [] { return std::string("[1,2,{},[{\"name\":\"r\",\"notreg\":1}]]"); },
                "line 1, byte 31: expected true or false for \"notreg\", found a number"},
        BadCase{"hundredMegabytesOfBrackets",
                [] { return std::string(std::string(100 << 20, '[')); },
                "line 1, byte 2: expected the major version, 1, found an array"},
        BadCase{"deepUnknownValue",
                [] {
                    // The prefix is 10 bytes long, so the 256th of the 300 brackets is byte 266,
                    // where the error is expected. The brackets are balanced and a sound root
                    // follows, which leaves the nesting as the sole reason to fail.
                    return std::string("[1,2,{\"x\":" + std::string(300, '[') +
                                       std::string(300, ']') + "}," + kValid.substr(8));
                },
                "line 1, byte 266: expected an unknown value nested at most 256 levels deep"},
        BadCase{"endlessName",
                [] { return "[1,2,{},[{\"name\":\"" + std::string(3 << 20, 'n') + "\"}]]"; },
                "line 1, byte 1114115: expected at most 1 MiB from one value to the next (a "
                "name, a number)"},
        BadCase{"millionLevelsCutShort", [] { return std::string(Deep(1000000, false)); },
                "line 1000001, byte 1: expected a JSON value, found the end of the file"},
        BadCase{"gzipCutShort",
                [] { return std::string(Gzipped(Deep(1000, true)).substr(0, 1000)); },
                "line 431, byte 12: the gzip stream is cut short"},
        BadCase{"gzipDamaged",
                [] { return std::string(Gzipped(kValid).substr(0, 20) + std::string(40, 'x')); },
                "line 1, byte 1: the gzip data is damaged (invalid distance too far back)"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

// The sound file the bad ones are cut from is read.
TEST(ExportReader, TheFileCutForTheTableIsSound) {
    // A control for the table: if kValid itself were refused, the cases cut from it would fail for
    // the wrong reason.
    ImportResult plain = Read(kValid);
    ASSERT_TRUE(plain.tree) << plain.error;
    EXPECT_EQ(plain.tree->getRoot()->weight, 12345);
    // The second member unpacks to nothing. The reader has to carry on past the end of the first
    // member and still find no bytes after the closing bracket.
    ImportResult zipped = Read(Gzipped(kValid) + Gzipped("")); // two members, as cat makes
    ASSERT_TRUE(zipped.tree) << zipped.error;
    EXPECT_EQ(zipped.tree->getRoot()->weight, 12345);
}

} // namespace
