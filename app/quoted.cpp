#include "quoted.h"

#include <cstdio>

#include "unicode.h"
#include "utf8.h"

namespace {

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
        const std::size_t length = DecodeUtf8(bytes, i, &cp);
        if (length == 0 || IsControl(cp) || IsHidden(cp)) {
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
