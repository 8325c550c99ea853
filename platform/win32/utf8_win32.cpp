/*
 * Converts names and text between UTF-8 and UTF-16 with its own decoder and encoder, and builds
 * prefixed absolute paths on top of them. LongPath decodes its argument and hands it to
 * LongPathOf, which splits off a drive or share as the base and then folds the remaining
 * components onto it. A path without such a base is first joined to a folder obtained from the
 * system and sent through the same function again. The conversions keep no state and report no
 * errors: bad UTF-8 input shows up as replacement characters in the result.
 */
#include "utf8_win32.h"

#include <vector>

#include "winapi.h"

namespace win32_layer {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void AppendCodePoint(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
    } else {
        // Beyond 16 bits the value is split into two surrogates of ten bits each: U+1F600 leaves
        // 0xF600, which gives D83D and DE00.
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    }
}

// Surrogates get no special case and fall into the three-byte branch, so a lone 0xD800 becomes ED
// A0 80.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The absolute folder that a path not starting with a drive or a server is relative to:
// the working directory, the root of its drive, or a drive's own working directory.
std::wstring SystemFullPath(const std::wstring& start) {
    // MAX_PATH is just the first guess; the loop enlarges the buffer until the answer fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetFullPathNameW(start.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(),
                                   nullptr);
        // On failure the start comes back as it is; being none of the absolute forms, it makes
        // LongPathOf give up.
        if (n == 0) {
            return start;
        }
        // On success the count excludes the terminator; when the buffer is too small it is the
        // size needed with the terminator. Hence the strict comparison, and another round in case
        // the folder has changed meanwhile.
        if (n < buffer.size()) {
            return std::wstring(buffer.data(), n);
        }
        buffer.resize(n + 1);
    }
}

} // namespace

std::wstring ToUtf16(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        // The smallest code point that needs this many bytes; C0 80 decodes to 0, below 0x80, and
        // is rejected as overlong.
        char32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, least = 0x10000;
        }
        // A length of 0 means the byte can't start a sequence. The bounds test comes before the
        // loop so that a sequence cut off at the end is not read past.
        bool valid = length != 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = IsContinuation(s[i + k]);
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms and code points past Unicode are invalid; surrogates are kept.
        if (!valid || c < least || c > 0x10FFFF) {
            out += kReplacement;
            // Skipping just one byte lets decoding resume at the next possible lead: E2 82 41
            // gives two replacements and then "A", which is not swallowed.
            ++i;
            continue;
        }
        AppendCodePoint(out, c);
        i += length;
    }
    return out;
}

std::string ToUtf8(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    const std::size_t n = utf16.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = static_cast<char16_t>(utf16[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const char32_t low = static_cast<char16_t>(utf16[i + 1]);
            // Only a high surrogate followed by a low one is joined, and then both units are
            // consumed; otherwise the unit is encoded alone and the next one gets its own turn.
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

namespace {

bool IsAbsolute(const std::wstring& w) {
    return (w.size() >= 3 && IsDriveLetter(w[0]) && w[1] == L':' && w[2] == L'\\') ||
           StartsWith(w, L"\\\\");
}

std::wstring LongPathOf(std::wstring w) {
    // This test comes before the separators are changed, so a path already in one of these forms
    // is returned untouched.
    if (StartsWith(w, L"\\\\?\\") || StartsWith(w, L"\\\\.\\")) {
        return w;
    }
    for (wchar_t& c : w) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    std::wstring base; // the \\?\ form of the drive or share, ending on a separator
    std::size_t rest = 0;
    if (w.size() >= 3 && IsDriveLetter(w[0]) && w[1] == L':' && w[2] == L'\\') {
        base = L"\\\\?\\" + w.substr(0, 3);
        rest = 3;
    } else if (w.size() >= 2 && w[0] == L'\\' && w[1] == L'\\') {
        // \\server\share\...
        std::size_t server = w.find(L'\\', 2);
        std::size_t share = server == std::wstring::npos ? server : w.find(L'\\', server + 1);
        std::wstring root = w.substr(2, share == std::wstring::npos ? share : share - 2);
        base = L"\\\\?\\UNC\\" + root + L"\\";
        rest = share == std::wstring::npos ? w.size() : share + 1;
    } else {
        // Relative to the working directory, to the root of its drive ("\x"), or to a
        // drive's working directory ("C:x"): the system says which folder that is.
        std::size_t skip = 0;
        std::wstring start = L".";
        if (!w.empty() && w[0] == L'\\') {
            start = L"\\";
            skip = 1;
        } else if (w.size() >= 2 && IsDriveLetter(w[0]) && w[1] == L':') {
            start = w.substr(0, 2);
            skip = 2;
        }
        const std::wstring folder = SystemFullPath(start);
        // This check also bounds the recursion below: an absolute folder takes one of the earlier
        // branches, so the call goes one level deep.
        if (!IsAbsolute(folder)) {
            return w; // the system gave no absolute folder: leave the path to it
        }
        return LongPathOf(folder + L"\\" + w.substr(skip));
    }

    // The parts are views into `w`, which must not change until the result has been joined.
    // Folding is done here because the system does not resolve "." or ".." in the prefixed form.
    std::vector<std::wstring_view> parts;
    std::wstring_view remaining(w);
    remaining.remove_prefix(rest);
    while (!remaining.empty()) {
        std::size_t end = remaining.find(L'\\');
        std::wstring_view part = remaining.substr(0, end);
        remaining.remove_prefix(end == std::wstring_view::npos ? remaining.size() : end + 1);
        if (part.empty() || part == L".") {
            continue;
        }
        if (part == L"..") {
            // With nothing left to take back, ".." is ignored, so the path can't climb above its
            // drive or share: C:\..\a becomes \\?\C:\a.
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::wstring result = base;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result += L'\\';
        }
        result += parts[i];
    }
    return result;
}

} // namespace

std::wstring LongPath(std::string_view path) {
    return LongPathOf(ToUtf16(path));
}

} // namespace win32_layer
