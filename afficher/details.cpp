#include "details.h"

#include <cstdio>

namespace {

const char* const kNoZone = "erreur_zone_non_reconnue";

// Length of the well-formed UTF-8 character at `i`, or 0 when the bytes there are not one.
std::size_t CharAt(const std::string& s, std::size_t i) {
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (i + length > s.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// A whole number of bytes, as the viewer writes them; nothing when `text` is not one.
std::optional<std::uint64_t> Number(const std::string& text) {
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

std::string Share(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) {
        return "-";
    }
    const double percent = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    if (part > 0 && percent < 0.1) {
        return "less than 0.1 %";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", percent);
    return buffer;
}

} // namespace

std::string ValidUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = CharAt(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string HumanBytes(std::uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1023.95 KiB would print as "1024.0 KiB": move up before rounding does.
    while (value >= 1023.95 && unit + 1 < sizeof units / sizeof *units) {
        value /= 1024.0;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, units[unit]);
    return buffer;
}

std::vector<std::string> DetailLines(const std::string& name, const Lookup& env) {
    std::vector<std::string> lines{ValidUtf8(name)};
    const auto path = env("DISKTREE_PATH");
    if (!path) {
        if (name == kNoZone) {
            lines.push_back("No entry under the pointer.");
        }
        return lines;
    }
    if (const auto weight = env("DISKTREE_BYTES")) {
        const auto bytes = Number(*weight);
        lines.push_back("Size: " + (bytes ? HumanBytes(*bytes) + " (" + Grouped(*bytes) +
                                                (*bytes == 1 ? " byte)" : " bytes)")
                                          : ValidUtf8(*weight)));
        const auto root = env("DISKTREE_ROOT_BYTES");
        const auto rootBytes = root ? Number(*root) : std::nullopt;
        if (bytes && rootBytes) {
            lines.push_back("Share of the root: " + Share(*bytes, *rootBytes));
        }
    }
    if (const auto kind = env("DISKTREE_KIND")) {
        lines.push_back("Kind: " + ValidUtf8(*kind));
    }
    lines.push_back("Path: " + ValidUtf8(*path));
    return lines;
}

std::string WindowTitle(const std::string& name) {
    return ValidUtf8(name) + " - disktree";
}
