#pragma once
// The line-broken, indented layout of a compact JSON text that the storage file and the
// saved configuration share: a break before every bracket and after every comma (outside
// strings), nested lines indented by aIndent blanks per level, lines ended by CR LF.

#include <string>
#include <string_view>

std::string FormatJsonText(std::string_view aJSON, int aIndent);
