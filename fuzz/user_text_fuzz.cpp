// The command line and what the programs print from user bytes: ParseCommandLine on any
// arguments (the input split at NUL bytes), Quoted, ValidUtf8 and the progress line on
// any bytes. None may crash, and none may let a control byte through to a terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "command_line.h"
#include "progress_line.h"
#include "quoted.h"
#include "text_format.h"

namespace {

bool HasControl(const std::string& text) {
    // Unsigned, because as a signed char the byte 0xE2 would be -30 and count as a control.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

bool IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharLength(text, i);
        // 0 stands for a malformed sequence; it has to end the loop, since adding it to i would
        // not advance.
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    std::size_t start = 0;
    // i runs one past the last byte so that the final piece is pushed too: "a", NUL, NUL, "b"
    // gives "a", "" and "b", and empty input gives one empty argument.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\0') {
            args.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }

    for (Program program : {Program::Viewer, Program::ScanTool}) {
        const CommandLine line = ParseCommandLine(program, args);
        if (line.action == CommandLine::Action::Error) {
            FUZZ_CHECK(!line.error.empty(), "an error says nothing");
            FUZZ_CHECK(!HasControl(line.error), "an error line holds a control byte");
        } else {
            FUZZ_CHECK(line.error.empty(), "an error text without an error");
        }
        if (line.action == CommandLine::Action::Run) {
            FUZZ_CHECK(line.scan.threads <= kMaxJobs, "a thread count past the limit");
            // Starts true without a root, so the search matters just when one was given: it must
            // then equal an argument byte for byte.
            bool given = !line.hasRoot;
            for (const std::string& arg : args) {
                given = given || arg == line.root;
            }
            FUZZ_CHECK(given, "a root that is none of the arguments");
            FUZZ_CHECK(program == Program::ScanTool || !line.nulRecords, "-0 on the viewer");
        }
    }

    const std::string quoted = Quoted(bytes);
    // The size test comes first: front() and back() need a character, and a lone quote would pass
    // as both.
    FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'',
               "not between quotes");
    FUZZ_CHECK(!HasControl(quoted), "a quoted text holds a control byte");

    FUZZ_CHECK(IsValidUtf8(ValidUtf8(bytes)), "ValidUtf8 gave invalid UTF-8");

    // Ties the width to the input's length, 0 to 199, so that width 0 comes up too.
    const std::size_t columns = size % 200;
    const std::string line = ProgressLine({size, size * 1000, bytes}, columns);
    FUZZ_CHECK(!HasControl(line), "the progress line holds a control byte");
    FUZZ_CHECK(IsValidUtf8(line), "the progress line is not UTF-8");
    // One column must stay free: a width of 80 allows 79. Nothing is below 0, so for width 0 the
    // limit becomes 1 and the line must take no columns.
    FUZZ_CHECK(Columns(line) < (columns == 0 ? 1 : columns), "the progress line wraps");
    return 0;
}
