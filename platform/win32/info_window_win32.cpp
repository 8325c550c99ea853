// The info window on Windows: a message box, the native form, with the lines as its text.
#include "info_window.h"

#include <windows.h>

#include "utf8_win32.h"

InfoWindowResult ShowInfoWindow(const std::string& title, const std::vector<std::string>& lines,
                                std::string* failure) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : i == 1 ? "\n\n" : "\n") + lines[i];
    }
    if (MessageBoxW(nullptr, win32_layer::ToUtf16(text).c_str(),
                    win32_layer::ToUtf16(title).c_str(),
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND) == 0) {
        if (failure) {
            *failure = "cannot show the message box (error " + std::to_string(GetLastError()) + ")";
        }
        return InfoWindowResult::Failed;
    }
    return InfoWindowResult::Closed;
}
