// The display program that ships beside the viewer: prints the name it is given as one
// line, and where there is a display shows it in a small window of its own with what the
// viewer tells of the entry (details.h), until the user closes it.
// No options: a name that starts with '-' is a name like any other.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "details.h"
#include "info_window.h"
#include "platform.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: afficher NAME\n", stderr);
        return 2;
    }
    const std::size_t length = std::strlen(argv[1]);
    // A name that did not reach its reader is a failure, not a success; with no standard
    // output at all (a Windows program started from the desktop) there is no reader.
    if (StandardOutputAttached() && (std::fwrite(argv[1], 1, length, stdout) != length ||
                                     std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)) {
        return 1;
    }
    const std::string name = argv[1];
    const auto env = [](const char* variable) -> std::optional<std::string> {
        const char* value = std::getenv(variable);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    std::string failure;
    if (ShowInfoWindow(WindowTitle(name), DetailLines(name, env), &failure) ==
        InfoWindowResult::Failed) {
        std::fprintf(stderr, "afficher: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
