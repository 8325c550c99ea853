#include "quoted.h"

#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at `i` and its code point, or 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(const std::string& s, std::size_t i, char32_t& cp) {
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Characters that print as nothing, or as a blank that reads like any other.
bool Invisible(char32_t cp) {
    return cp <= 0x9F || cp == 0xA0 || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

void AppendHex(std::string& out, unsigned char byte) {
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    out += buffer;
}

} // namespace

std::string Quoted(const std::string& bytes) {
    std::string out = "'";
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) {
                AppendHex(out, c);
            } else {
                // Windows paths keep their backslashes; one is doubled only where it could
                // be read as the start of an escape, or as escaping the closing quote.
                const char next = i + 1 < bytes.size() ? bytes[i + 1] : '\'';
                if (c == '\'' || (c == '\\' && (next == 'x' || next == '\''))) {
                    out += '\\';
                }
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(bytes, i, cp);
        if (length == 0 || Invisible(cp)) {
            // Every byte of an invisible character shows, so a BOM reads \xEF\xBB\xBF.
            for (std::size_t k = 0; k < (length == 0 ? 1 : length); ++k) {
                AppendHex(out, static_cast<unsigned char>(bytes[i + k]));
            }
            i += length == 0 ? 1 : length;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    out += '\'';
    return out;
}
