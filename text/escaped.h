// Names written where a terminal reads them. Pure; any thread.
#pragma once

#include <string>

// `bytes` as they are, but for what would act on a terminal or hide from its reader:
// every byte of a control (C0, DEL, C1, also a C1 byte that is not part of a UTF-8
// character), of a hidden character (IsHidden, unicode.h) and of an invalid sequence
// that could be read as a C1 control (0x80 to 0x9F) comes out as \xNN, and a backslash
// as \\, so that what is printed reads back to the bytes and never holds an escape
// sequence or a line feed. Other bytes that are not UTF-8 stay as they are.
std::string TerminalText(const std::string& bytes);
