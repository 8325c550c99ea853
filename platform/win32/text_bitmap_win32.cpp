// Text bitmaps on Windows: GDI draws the line in the system's fixed-width face, white on
// black, into a 32-bit DIB section; its grey level is the coverage.
#include "text_bitmap.h"

#include <windows.h>

#include "utf8_win32.h"

namespace {

// OpenTextFace sets both handles and CloseTextFace nulls them; RenderTextLine takes a non-null
// font as the sign that both are ready.
HFONT font = nullptr;
HDC dc = nullptr;

} // namespace

bool OpenTextFace(int pixelHeight) {
    CloseTextFace();
    dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        return false;
    }
    // A negative height asks for the character height without internal leading, so the full cell
    // comes out taller; a pixelHeight of 28 asks for 24.
    font = CreateFontW(-(pixelHeight * 6 / 7), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
    if (!font) {
        CloseTextFace();
        return false;
    }
    SelectObject(dc, font);
    return true;
}

// On failure `out` is left as it was, since it is filled only once the bitmap has been drawn.
bool RenderTextLine(const std::string& utf8, TextBitmap* out) {
    if (!font || utf8.empty()) {
        return false;
    }
    const std::wstring text = win32_layer::ToUtf16(utf8);
    SIZE extent{0, 0};
    if (!GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent) ||
        extent.cx <= 0 || extent.cy <= 0) {
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = extent.cx;
    info.bmiHeader.biHeight = -extent.cy; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        return false;
    }
    // The bitmap that was selected before is kept, because ours can't be deleted while the context
    // still holds it.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
    // GDI may batch drawing calls, so they must be finished before the pixels are read directly.
    GdiFlush();
    out->width = extent.cx;
    out->height = extent.cy;
    out->coverage.resize(static_cast<std::size_t>(extent.cx) * extent.cy);
    // Rows of 32-bit pixels need no padding, so one running index covers the whole image, top row
    // first.
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < out->coverage.size(); ++i) {
        out->coverage[i] = static_cast<std::uint8_t>((pixels[i] >> 8) & 0xFF); // green
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    return true;
}

// Nulling the handles makes a second call harmless, and OpenTextFace relies on that when it starts
// by closing.
void CloseTextFace() {
    if (font) {
        DeleteObject(font);
        font = nullptr;
    }
    if (dc) {
        DeleteDC(dc);
        dc = nullptr;
    }
}
