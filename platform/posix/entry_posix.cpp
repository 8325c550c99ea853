// Program entry on POSIX systems: WinMain gets what Windows would give it.
#include <string>

#include "winapi.h"

namespace {

// Stands for the program's module; nothing is ever loaded from it.
char programModule;

} // namespace

int main(int argc, char** argv) {
    // The command line after the program name, arguments joined by blanks.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    return WinMain(reinterpret_cast<HINSTANCE>(&programModule), nullptr, commandLine.data(),
                   SW_SHOWDEFAULT);
}
