// Program entry on POSIX systems: WinMain gets what Windows would give it.
#include <csignal>
#include <string>
#include <unistd.h>

#include "arguments_posix.h"
#include "winapi.h"

namespace {

// Stands for the program's module; nothing is ever loaded from it.
char programModule;

// Before the window exists there is nothing to close: an interrupt during the scan ends
// the program at once, with the status a close request gives.
extern "C" void QuitDuringStartUp(int) {
    _exit(0);
}

} // namespace

int main(int argc, char** argv) {
    struct sigaction quit {};
    quit.sa_handler = QuitDuringStartUp;
    sigemptyset(&quit.sa_mask);
    sigaction(SIGINT, &quit, nullptr);
    sigaction(SIGTERM, &quit, nullptr);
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
