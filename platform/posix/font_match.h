// Font files by family, as fontconfig matches them: what the panel's text and afficher's
// window share.
#pragma once

#include <string>

// Any weight: the family's default face.
constexpr int kAnyFontWeight = -1;

// The file of the scalable face fontconfig gives for `family` at `weight` (an FC_WEIGHT_
// value, or kAnyFontWeight); empty when none. Only between FcInit and FcFini, on the
// thread that called them.
std::string MatchFontFile(const char* family, int weight);
