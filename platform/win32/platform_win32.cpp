// The layer's own additions on Windows.
#include "platform.h"

#include <string>

#include "utf8_win32.h"
#include "winapi.h"

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

bool StandardOutputAttached() {
    const DWORD code = GetLastError();
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    SetLastError(code);
    return out != nullptr && out != INVALID_HANDLE_VALUE;
}

const char* PlatformErrorText() {
    // First, since reaching a thread_local may itself change the thread's last error.
    const DWORD code = GetLastError();
    thread_local std::string text;
    text.clear();
    if (code == ERROR_SUCCESS) {
        SetLastError(code);
        return text.c_str();
    }
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        text = win32_layer::ToUtf8(std::wstring_view(message, length));
    }
    if (message != nullptr) {
        LocalFree(message);
    }
    // One line: the system's text ends with a full stop and a line end.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' ||
                             text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "error " + std::to_string(code);
    }
    // Reading the message must not change what the caller sees next.
    SetLastError(code);
    return text.c_str();
}
