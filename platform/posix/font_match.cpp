/*
 * Builds a fontconfig pattern from family and weight, lets the configuration and defaults complete
 * it, and returns the best match's file.
 */
#include "font_match.h"

#include <fontconfig/fontconfig.h>

std::string MatchFontFile(const char* family, int weight) {
    std::string file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (weight != kAnyFontWeight) {
        FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            // Copied, since the path belongs to `match`, destroyed below.
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}
