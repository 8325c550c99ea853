// The info window on Windows: a message box, the native form, with the lines as its text.
#include "info_window.h"

#include <windows.h>

namespace {

std::wstring ToWide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), length);
    out.pop_back();
    return out;
}

} // namespace

InfoWindowResult ShowInfoWindow(const std::string& title, const std::vector<std::string>& lines,
                                std::string* failure) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : i == 1 ? "\n\n" : "\n") + lines[i];
    }
    if (MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(title).c_str(),
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND) == 0) {
        if (failure) {
            *failure = "cannot show the message box (error " + std::to_string(GetLastError()) + ")";
        }
        return InfoWindowResult::Failed;
    }
    return InfoWindowResult::Closed;
}
