// The display program that ships beside the viewer: prints the name it is given as one
// line (what would drive the terminal shown escaped: TerminalText, escaped.h), and where there is a
// display shows it in a small window of its own with what the viewer tells of the entry
// (details.h), until the user closes it. No options: a name that starts with '-' is a name like any
// other.

#include <cstdio>
#include <cstdlib>

#include "details.h"
#include "escaped.h"
#include "info_window.h"
#include "platform.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: afficher NAME\n", stderr);
        return 2;
    }
    // A name is any bytes: one holding an escape sequence must not retitle or recolour the
    // terminal of the viewer that started this program.
    const std::string printed = TerminalText(argv[1]);
    // A name that did not reach its reader is a failure, not a success; with no standard
    // output at all (a Windows program started from the desktop) there is no reader.
    if (StandardOutputAttached() &&
        (std::fwrite(printed.data(), 1, printed.size(), stdout) != printed.size() ||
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
