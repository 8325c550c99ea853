/*
 * Turns the text of a launch log back into Launch records. ReadLaunches walks it with one cursor,
 * `at`, which the helpers move past what they accept and leave alone otherwise, so a failed test
 * for one kind of record can be followed by a test for the other. Tests read the log while the
 * viewer still runs, so a tail that does not parse ends the loop and the launches before it are
 * still returned.
 */
#include "launch_log.h"

#include <cstdlib>

#include "files.h"

namespace {

// Reads "<len>:<bytes>" at `at`.
bool counted(const std::string& text, std::size_t& at, std::string& out) {
    std::size_t colon = text.find(':', at);
    if (colon == std::string::npos) {
        return false;
    }
    std::size_t length = std::strtoul(text.substr(at, colon - at).c_str(), nullptr, 10);
    if (colon + 1 + length > text.size()) {
        return false;
    }
    // From 0 in "3:a b" the colon is at 1, the bytes start at 2 and `at` ends at 5.
    out = text.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
}

bool expect(const std::string& text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

std::vector<Launch> ReadLaunches(const std::string& path) {
    const std::string text = readFile(path);
    std::vector<Launch> launches;
    std::size_t at = 0;
    while (at < text.size()) {
        if (expect(text, at, 'E')) {
            if (!expect(text, at, '\n')) {
                break;
            }
            // The mark names no launch; with none open it is dropped.
            for (Launch& launch : launches) {
                if (!launch.ended) {
                    launch.ended = true;
                    break;
                }
            }
            continue;
        }
        Launch launch;
        if (!expect(text, at, 'S') || !expect(text, at, ' ') ||
            !counted(text, at, launch.program) || !expect(text, at, ' ')) {
            break;
        }
        // The count ends at a blank when arguments follow, at the line feed when there are none.
        std::size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos) {
            break;
        }
        int argc = std::atoi(text.substr(at, end - at).c_str());
        at = end;
        bool good = true;
        for (int i = 0; i < argc && good; ++i) {
            std::string arg;
            good = expect(text, at, ' ') && counted(text, at, arg);
            launch.args.push_back(arg);
        }
        if (!good || !expect(text, at, '\n')) {
            break;
        }
        // Stored only once its line feed is read, so no launch is returned with arguments missing.
        launches.push_back(launch);
    }
    return launches;
}
