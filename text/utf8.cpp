/*
 * Decodes, encodes and cuts UTF-8 under one definition of well-formed. DecodeUtf8 does the
 * checking: the lead byte fixes the length and the range of the second byte, and later bytes need
 * only be continuation bytes. Utf8CharLength and Utf8CutLength rest on it, so a change there also
 * moves where text is cut.
 */
#include "utf8.h"

std::size_t DecodeUtf8(const std::string& s, std::size_t i, char32_t* cp) {
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        // Leads 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong
        // forms, and 0xF5 upward would pass U+10FFFF.
        return 0;
    }
    // The length test must come first: it keeps byte(i + 1) and the loop below inside the string.
    if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each step appends six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    *cp = value;
    return length;
}

std::size_t Utf8CharLength(const std::string& s, std::size_t i) {
    char32_t ignored;
    return DecodeUtf8(s, i, &ignored);
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t Utf8CutLength(const char* s, std::size_t n, std::size_t room) {
    if (n <= room) {
        return n;
    }
    // A character is at most 4 bytes: only one that starts in the last 3 bytes of the room
    // can cross its end.
    const std::string tail(s + (room >= 3 ? room - 3 : 0), s + (room + 3 < n ? room + 3 : n));
    const std::size_t base = room >= 3 ? room - 3 : 0;
    // Goes byte by byte because the tail may begin inside a character; stray continuation bytes
    // give length 0 and are passed over. With room 5 and "abc" followed by E2 82 AC, base is 2,
    // the character at offset 3 would end at 6, and the cut falls at 3.
    for (std::size_t at = 0; at < tail.size() && base + at < room; ++at) {
        const std::size_t length = Utf8CharLength(tail, at);
        if (length > 1 && base + at + length > room) {
            return base + at;
        }
    }
    return room;
}
