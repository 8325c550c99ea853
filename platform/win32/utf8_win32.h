// Internal to the Windows layer: the edge between the program's UTF-8 and the system's
// UTF-16, and the path form that the W calls take at any length.
#pragma once

#include <string>
#include <string_view>

namespace win32_layer {

// UTF-16 of UTF-8 text. An unpaired surrogate written as UTF-8 (as ToUtf8 writes it)
// comes back as that surrogate; any other invalid byte becomes U+FFFD.
std::wstring ToUtf16(std::string_view utf8);

// UTF-8 of UTF-16 text. An unpaired surrogate, which a Windows name may hold, is written
// as the three bytes UTF-8 would give its code point, so ToUtf16 gives back the very same
// name and no entry is lost to the conversion.
std::string ToUtf8(std::wstring_view utf16);

// `path` in the \\?\ form that the W calls take past MAX_PATH: absolute (relative paths
// are taken from the working directory), every '/' a '\', "." and empty components
// dropped and ".." taken back, the names themselves kept verbatim (trailing dots and
// blanks included). A path already in the \\?\ or \\.\ form is only converted.
std::wstring LongPath(std::string_view path);

} // namespace win32_layer
