// Standard error as a console on Windows.
#include "terminal.h"

#include <windows.h>

#include "utf8_win32.h"

// GetConsoleMode fails for a handle that is no console, so error output redirected to a file or
// pipe gives false.
bool StderrIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return 0;
    }
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns. It is the visible window,
    // not the buffer, which may be wider.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void WriteStderr(const std::string& bytes) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(err, &mode)) {
        // The console takes UTF-16; the line is UTF-8.
        const std::wstring wide = win32_layer::ToUtf16(bytes);
        DWORD written = 0;
        WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    // Redirected output gets the UTF-8 bytes unchanged.
    WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
