/*
 * Turns numbers into text for people to read, parses whole numbers strictly and repairs invalid
 * UTF-8, with no dependence on the locale. HumanBytes rounds through Fixed; the other functions
 * stand alone.
 */
#include "text_format.h"

#include <charconv>

std::string ValidUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8CharLength(bytes, i);
        if (length == 0) {
            // U+FFFD, once for each invalid byte.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

std::string Fixed(double value, int places) {
    char buffer[400]; // room for any double in fixed notation
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    // Too many places for the buffer give an empty string.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

std::optional<std::uint64_t> WholeNumber(std::string_view text) {
    std::uint64_t n = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, n);
    // Refuses "", "12a", signs, spaces and values above 64 bits.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return n;
}

std::string Grouped(std::uint64_t n) {
    char buffer[24];
    std::string digits(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
    // Works from the right, so earlier positions stay valid: 1234567 becomes 1234,567, then
    // 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string HumanBytes(std::uint64_t bytes) {
    if (bytes < 1024) {
        char buffer[24];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, bytes).ptr) + " B";
    }
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    // For example, 1048575 bytes are 1023.999 KiB, which moves up and prints as "1.0 MiB".
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1023.95 KiB would print as "1024.0 KiB": move up before rounding does.
    while (value >= 1023.95 && unit + 1 < sizeof units / sizeof *units) {
        value /= 1024.0;
        ++unit;
    }
    return Fixed(value, 1) + " " + units[unit];
}
