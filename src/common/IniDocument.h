#pragma once
// The text of an INI file held in memory, read the way the Windows profile-string
// functions read hand-edited files, and changed without disturbing the rest of the file:
//   - lines are trimmed of blanks (space, tab) before they are looked at;
//   - "[name]" starts a section; the name is the trimmed text up to the first "]";
//   - "key=value": key and value are trimmed; a value enclosed in a pair of equal quotes
//     (" or ') loses them; a ';' inside a value is part of the value;
//   - lines starting with ';', lines without '=', lines with an empty key and lines before
//     the first section are not entries (they are kept as they stand when writing);
//   - section and key names are compared without regard to case (A-Z);
//   - a key repeated in a section, or a section repeated in the file: the first one wins.
// Writing changes the first matching line in place, appends a new key after the last entry
// of its section and a new section at the end of the file. Every other line, the line
// ending style and a leading byte-order mark are kept. A file that is not valid UTF-8 is
// taken as code page 1251 (what the Windows programs write) and saved in it again, since
// those programs read it too; a text that code page lacks cannot be written into it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The code page a document is saved in. Its text is UTF-8 in memory either way.
enum EIniEncoding : std::uint8_t { IE_Utf8, IE_Cp1251 };

class TIniDocument {
public:
    TIniDocument() = default;
    explicit TIniDocument(std::string_view text) { Parse(text); }

    void Parse(std::string_view text);
    std::string ToText() const;

    EIniEncoding Encoding() const { return FEncoding; }
    // False for a text that shows no code page: empty or plain ASCII.
    bool HasOwnEncoding() const { return FOwnEncoding; }
    // The code page of a document that has none of its own.
    void SetEncoding(EIniEncoding encoding) { FEncoding = encoding; }

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const {
        return Value(section, key).has_value();
    }
    // Section names in file order, each once, spelled as at its first occurrence.
    std::vector<std::string> Sections() const;
    // Key names of a section in file order, each once.
    std::vector<std::string> Keys(std::string_view section) const;
    // The entries of a section in file order (first occurrence of each key).
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    // False (and nothing changed) when the names or the value cannot be stored so that
    // they read back the same: line breaks, NUL or bytes that are not UTF-8 anywhere, an
    // empty or blank-edged name,
    // '=' in a key or a key starting with '[' or ';', ']' in a section name, a character
    // that the document's code page lacks.
    bool Write(std::string_view section, std::string_view key, std::string_view value);
    bool CanWrite(std::string_view section, std::string_view key, std::string_view value) const;
    // Adds an empty section when it is missing. False for an invalid name.
    bool AddSection(std::string_view section);
    // Removes every line of the key in the section; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes the section (every occurrence) with all its lines; false when there was none.
    bool EraseSection(std::string_view section);

    static bool IsValidSectionName(std::string_view section);
    static bool IsValidKeyName(std::string_view key);
    static bool IsValidValue(std::string_view value);
    // Case-insensitive comparison of names (A-Z only).
    static bool SameName(std::string_view a, std::string_view b);

private:
    enum ELineKind { LK_OTHER, LK_SECTION, LK_ENTRY };
    struct TLine {
        ELineKind Kind = LK_OTHER;
        std::string Raw;    // the line as written, without its line break
        std::string Ending; // its line break; empty only for a last line without one
        std::string Name;   // section or key name
        std::string Value;
    };

    // Index of the header line of the first section with that name, or npos.
    std::size_t FindSection(std::string_view section) const;
    // One past the last line of the section that starts at header.
    std::size_t SectionEnd(std::size_t header) const;
    static TLine ParseLine(std::string raw);
    // A line added by a write, ending with the file's line break.
    TLine NewLine(std::string raw) const;
    static std::string EntryLine(std::string_view key, std::string_view value);
    bool Encodable(std::string_view text) const;

    std::vector<TLine> FLines;
    std::string FLineBreak = "\n";
    bool FBom = false;
    EIniEncoding FEncoding = IE_Utf8;
    bool FOwnEncoding = false;
};
