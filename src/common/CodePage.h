#pragma once
// Conversions between UTF-8 text and the two single-byte code pages the devices and the
// data files use: 866 (strings in device answers) and 1251 (the Windows ANSI code page of
// the description files and of the hub login). Fixed tables, so no locale or iconv module
// is needed at run time. Every byte of either code page has a character and comes back
// from it unchanged (1251's unassigned 0x98 is U+0098). Bad input never fails: a
// character that has no counterpart becomes '?'.

#include <string>
#include <string_view>

enum ECodePage { CP_866 = 866, CP_1251 = 1251 };

// Bytes in the code page -> UTF-8 text. Bytes 0..127 pass unchanged.
std::string CodePageToUtf8(ECodePage codePage, std::string_view bytes);

// UTF-8 text -> bytes in the code page. A character the code page lacks becomes one '?';
// so does each byte that does not belong to a valid UTF-8 sequence.
std::string Utf8ToCodePage(ECodePage codePage, std::string_view text);

inline std::string Cp866ToUtf8(std::string_view bytes) {
    return CodePageToUtf8(CP_866, bytes);
}
inline std::string Utf8ToCp866(std::string_view text) {
    return Utf8ToCodePage(CP_866, text);
}
inline std::string Cp1251ToUtf8(std::string_view bytes) {
    return CodePageToUtf8(CP_1251, bytes);
}
inline std::string Utf8ToCp1251(std::string_view text) {
    return Utf8ToCodePage(CP_1251, text);
}

// Decodes one UTF-8 character at text[pos] and advances pos. Gives -1 for an invalid
// sequence (overlong, surrogate, beyond U+10FFFF, truncated), after skipping one byte.
long DecodeUtf8Char(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a code point (U+0000..U+10FFFF, surrogates excluded; anything
// else is written as '?').
void AppendUtf8Char(std::string& out, long codePoint);
