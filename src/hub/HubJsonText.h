#pragma once
// The escaping the login uses on its own: the password hash is escaped before it goes
// into the request and the salt unescaped after it came. Every other value of a request
// is written by the JSON library.

#include <string>
#include <string_view>

// "\" -> "\\", quote -> backslash-quote, backspace, form feed, line feed, carriage return
// and tab -> "\b", "\f", "\n", "\r", "\t" (in this order).
std::string JsonEscape(std::string_view text);

// Backslash-quote -> quote, "\\" -> "\", "\b" "\f" "\n" "\r" "\t" -> their control
// characters (in this order), then every backslash left is deleted.
std::string JsonUnescape(std::string_view text);
