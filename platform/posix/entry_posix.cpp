// Program entry on POSIX systems: WinMain gets what Windows would give it.
#include <string>

#include "arguments_posix.h"
#include "quit_signals.h"
#include "winapi.h"

namespace {

// Stands for the program's module; nothing is ever loaded from it.
char programModule;

} // namespace

int main(int argc, char** argv) {
    // From the start: an interrupt during the scan, before the window exists, ends the
    // program at once with the status a close request gives.
    sdl_layer::HandleQuitSignals();
    // WinMain reads the arguments one by one through ProgramArguments(); its command line
    // is what Windows would give, the arguments joined by blanks.
    RecordProgramArguments(argc, argv);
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
