#pragma once
// Small text helpers shared by the file readers: blanks trimmed, ASCII letters compared
// without case. Bytes above 127 (UTF-8, code pages) are never folded.

#include <string_view>

// The text without the given blank characters at either end.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = " \t");

// 'A'..'Z' to 'a'..'z'; every other byte as it is.
char LowerAscii(char c);

// Equal when only the case of ASCII letters differs.
bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b);
