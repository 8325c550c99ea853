/*
 * Builds the text of the details window from a name and the environment, read through the lookup
 * handed in. The name always comes first; the size, share and kind lines appear as their variables
 * allow. A value that fails to parse is printed as it came and costs just the share line.
 */
#include "details.h"

#include "text_format.h"

namespace {

const char* const kNoZone = "erreur_zone_non_reconnue";

// A whole number of bytes, as the viewer writes them; nothing when `text` is not one.
std::optional<std::uint64_t> Number(const std::string& text) {
    return WholeNumber(text);
}

// The product is taken in doubles, so a huge part cannot overflow. 1 of 2000 is 0.05 %, told as
// "less than 0.1 %" rather than rounded; a part of 0 still gets a plain figure.
std::string Share(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) {
        return "-";
    }
    const double percent = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    if (part > 0 && percent < 0.1) {
        return "less than 0.1 %";
    }
    return Fixed(percent, 1) + " %";
}

} // namespace

std::vector<std::string> DetailLines(const std::string& name, const Lookup& env) {
    std::vector<std::string> lines{ValidUtf8(name)};
    const auto path = env("DISKTREE_PATH");
    // A path too long for the system to pass leaves the rest of what the viewer tells.
    if (!path && !env("DISKTREE_BYTES")) {
        // The name alone proves nothing: an entry really called this comes with a path or a size.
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
    lines.push_back(path ? "Path: " + ValidUtf8(*path) : "Path: too long to be passed");
    return lines;
}

std::string WindowTitle(const std::string& name) {
    return ValidUtf8(name) + " - disktree";
}
