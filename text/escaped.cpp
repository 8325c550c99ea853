/*
 * Walks a byte string one UTF-8 character at a time and copies, doubles or hex-escapes each,
 * taking a length of 0 from DecodeUtf8 as an invalid byte.
 */
#include "escaped.h"

#include "unicode.h"
#include "utf8.h"

namespace {

void AppendHex(std::string& out, unsigned char byte) {
    const char* const digits = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

} // namespace

std::string TerminalText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(bytes, i, &cp);
        if (length == 0) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            // A terminal in an 8-bit encoding reads 0x80 to 0x9F as C1 controls.
            if (c <= 0x9F) {
                AppendHex(out, c);
            } else {
                out += bytes[i];
            }
            // Steps over one byte only, so a valid character right after it is still recognized.
            ++i;
        } else if (IsControl(cp) || IsHidden(cp)) {
            // U+0085, stored as C2 85, comes out as \xC2\x85.
            for (std::size_t k = 0; k < length; ++k) {
                AppendHex(out, static_cast<unsigned char>(bytes[i + k]));
            }
            i += length;
        } else {
            // Keeps a literal \x1B in a name distinct from an escaped byte 0x1B.
            if (cp == '\\') {
                out += '\\';
            }
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}
