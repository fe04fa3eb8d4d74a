#pragma once
// The language file ("zonari.sib"): our own UTF-8 text format, described in
// data/lang/README.md. It names the languages and holds, per container, per entry kind
// and per key, the texts of each language. A file is taken whole or not at all: any
// fault makes the parser refuse it, so a broken file never half-replaces the built-in texts.

#include "support/LangEntries.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TLangFileData {
    std::vector<std::string> Languages; // names; Languages[0] is language 1
    // In file order; a deque so that adding a container keeps references to the others.
    std::deque<std::pair<std::string, TLangEntries>> Containers;

    const TLangEntries* FindContainer(std::string_view name) const;
    TLangEntries& AddContainer(std::string name);
};

// Larger files are refused: a language file is a few hundred kilobytes at most.
inline constexpr std::size_t LangFileMaxSize = 16 * 1024 * 1024;

// Parses the text of a language file. On a fault returns nothing and, when asked,
// describes the fault with its line number.
std::optional<TLangFileData> ParseLangFile(std::string_view text, std::string* error = nullptr);
// Reads and parses a file; an unreadable file is a fault like a malformed one.
std::optional<TLangFileData> LoadLangFile(const std::string& path, std::string* error = nullptr);
// Writes the data in the file format; entries without any text are written without texts.
std::string WriteLangFile(const TLangFileData& data);
