// Program entry on Windows. The C runtime calls main; this main hands WinMain what Windows
// gives a GUI program. Being an object of the program itself, it also keeps WinMain, which
// lives in a library, in the link.
#include "winapi.h"

#include <string>

#include "utf8_win32.h"

namespace {

// The command line after the program name and the blanks that follow it, as Windows'
// own start-up of WinMain cuts it, in UTF-8.
std::string ArgumentsText() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') {
            ++line;
        }
        if (*line == L'"') {
            ++line;
        }
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') {
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t') {
        ++line;
    }
    return win32_layer::ToUtf8(line);
}

} // namespace

int main() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const int show =
        (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
    std::string arguments = ArgumentsText();
    return WinMain(GetModuleHandleW(nullptr), nullptr, arguments.data(), show);
}
