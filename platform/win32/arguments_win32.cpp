// Program arguments on Windows: the wide command line split by the C runtime's rules and
// each argument converted to UTF-8, so any name the system can hold arrives intact.
#include "arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "utf8_win32.h"

std::vector<std::string> ProgramArguments(int, char**) {
    return ProgramArguments();
}

std::vector<std::string> ProgramArguments() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(win32_layer::ToUtf8(wide[i]));
    }
    LocalFree(wide);
    return args;
}
