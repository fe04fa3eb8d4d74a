#include "common/IniDocument.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"

#include <algorithm>

namespace {

constexpr std::size_t npos = std::string::npos;

// A stray CR (a file with mixed line ends) counts as a blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    return TrimBlanks(s, " \t\r");
}

bool HasNonAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (DecodeUtf8Char(text, pos) < 0) {
            return false;
        }
    }
    return true;
}

// Line breaks and NUL would change the structure of the file; bytes that are not UTF-8
// would make the whole file read as code page 1251 the next time.
bool IsStorable(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == npos && IsValidUtf8(s);
}

bool NeedsQuotes(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    if (IsBlank(value.front()) || IsBlank(value.back())) {
        return true;
    }
    // A value that already looks quoted would lose its quotes when read back.
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

} // namespace

bool TIniDocument::SameName(std::string_view a, std::string_view b) {
    return SameTextIgnoringAsciiCase(a, b);
}

bool TIniDocument::IsValidSectionName(std::string_view section) {
    return !section.empty() && Trim(section) == section && IsStorable(section) &&
           section.find(']') == npos;
}

bool TIniDocument::IsValidKeyName(std::string_view key) {
    return !key.empty() && Trim(key) == key && IsStorable(key) && key.find('=') == npos &&
           key.front() != '[' && key.front() != ';';
}

bool TIniDocument::IsValidValue(std::string_view value) {
    return IsStorable(value);
}

TIniDocument::TLine TIniDocument::ParseLine(std::string raw) {
    TLine line;
    const std::string_view text = Trim(raw);
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        line.Kind = LK_SECTION;
        line.Name = std::string(Trim(text.substr(1, close == npos ? npos : close - 1)));
    } else if (!text.empty() && text.front() != ';') {
        const std::size_t eq = text.find('=');
        if (eq != npos && !Trim(text.substr(0, eq)).empty()) {
            line.Kind = LK_ENTRY;
            line.Name = std::string(Trim(text.substr(0, eq)));
            std::string_view value = Trim(text.substr(eq + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            line.Value = std::string(value);
        }
    }
    line.Raw = std::move(raw);
    return line;
}

void TIniDocument::Parse(std::string_view input) {
    FLines.clear();
    FBom = input.substr(0, 3) == "\xEF\xBB\xBF";
    if (FBom) {
        input.remove_prefix(3);
    }
    std::string converted;
    FEncoding = IE_Utf8;
    FOwnEncoding = FBom || HasNonAscii(input);
    if (!IsValidUtf8(input)) {
        FEncoding = IE_Cp1251;
        converted = Cp1251ToUtf8(input);
        input = converted;
    }
    const std::size_t firstBreak = input.find('\n');
    FLineBreak =
        firstBreak != npos && firstBreak > 0 && input[firstBreak - 1] == '\r' ? "\r\n" : "\n";
    std::size_t pos = 0;
    while (pos < input.size()) {
        std::size_t end = input.find('\n', pos);
        std::string_view raw = input.substr(pos, end == npos ? npos : end - pos);
        std::string_view ending;
        if (end != npos) {
            ending = "\n";
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                ending = "\r\n";
            }
        }
        FLines.push_back(ParseLine(std::string(raw)));
        FLines.back().Ending = std::string(ending);
        pos = end == npos ? input.size() : end + 1;
    }
}

TIniDocument::TLine TIniDocument::NewLine(std::string raw) const {
    TLine line = ParseLine(std::move(raw));
    line.Ending = FLineBreak;
    return line;
}

std::string TIniDocument::ToText() const {
    std::string out;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        out += FLines[i].Raw;
        // A line that was last without a break gets one when lines follow it now.
        out += FLines[i].Ending.empty() && i + 1 < FLines.size() ? FLineBreak : FLines[i].Ending;
    }
    if (FEncoding == IE_Cp1251) {
        out = Utf8ToCp1251(out);
    }
    return FBom ? "\xEF\xBB\xBF" + out : out;
}

bool TIniDocument::Encodable(std::string_view text) const {
    return FEncoding != IE_Cp1251 || Cp1251ToUtf8(Utf8ToCp1251(text)) == text;
}

std::size_t TIniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (FLines[i].Kind == LK_SECTION && SameName(FLines[i].Name, section)) {
            return i;
        }
    }
    return npos;
}

std::size_t TIniDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < FLines.size() && FLines[i].Kind != LK_SECTION) {
        ++i;
    }
    return i;
}

std::optional<std::string> TIniDocument::Value(std::string_view section,
                                               std::string_view key) const {
    const std::size_t header = FindSection(section);
    if (header == npos) {
        return std::nullopt;
    }
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (FLines[i].Kind == LK_ENTRY && SameName(FLines[i].Name, key)) {
            return FLines[i].Value;
        }
    }
    return std::nullopt;
}

bool TIniDocument::SectionExists(std::string_view section) const {
    return FindSection(section) != npos;
}

std::vector<std::string> TIniDocument::Sections() const {
    std::vector<std::string> names;
    for (const TLine& line : FLines) {
        if (line.Kind != LK_SECTION) {
            continue;
        }
        bool seen = false;
        for (const std::string& name : names) {
            seen = seen || SameName(name, line.Name);
        }
        if (!seen) {
            names.push_back(line.Name);
        }
    }
    return names;
}

std::vector<std::pair<std::string, std::string>>
TIniDocument::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const std::size_t header = FindSection(section);
    if (header == npos) {
        return entries;
    }
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (FLines[i].Kind != LK_ENTRY) {
            continue;
        }
        bool seen = false;
        for (const auto& entry : entries) {
            seen = seen || SameName(entry.first, FLines[i].Name);
        }
        if (!seen) {
            entries.emplace_back(FLines[i].Name, FLines[i].Value);
        }
    }
    return entries;
}

std::vector<std::string> TIniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& entry : Entries(section)) {
        keys.push_back(std::move(entry.first));
    }
    return keys;
}

std::string TIniDocument::EntryLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    if (NeedsQuotes(value)) {
        // Quotes keep blanks at the edges and quote characters that would be stripped.
        line += '"';
        line += value;
        line += '"';
    } else {
        line += value;
    }
    return line;
}

bool TIniDocument::AddSection(std::string_view section) {
    if (!IsValidSectionName(section) || !Encodable(section)) {
        return false;
    }
    if (FindSection(section) == npos) {
        FLines.push_back(NewLine(std::string("[").append(section).append("]")));
    }
    return true;
}

bool TIniDocument::CanWrite(std::string_view section, std::string_view key,
                            std::string_view value) const {
    return IsValidSectionName(section) && IsValidKeyName(key) && IsValidValue(value) &&
           Encodable(section) && Encodable(key) && Encodable(value);
}

bool TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
    if (!CanWrite(section, key, value)) {
        return false;
    }
    std::size_t header = FindSection(section);
    if (header == npos) {
        FLines.push_back(NewLine(std::string("[").append(section).append("]")));
        FLines.push_back(NewLine(EntryLine(key, value)));
        return true;
    }
    const std::size_t end = SectionEnd(header);
    std::size_t lastEntry = header;
    for (std::size_t i = header + 1; i < end; ++i) {
        if (FLines[i].Kind != LK_ENTRY) {
            continue;
        }
        if (SameName(FLines[i].Name, key)) {
            // Keep the spelling the file already uses for the key.
            std::string ending = std::move(FLines[i].Ending);
            FLines[i] = ParseLine(EntryLine(FLines[i].Name, value));
            FLines[i].Ending = std::move(ending);
            return true;
        }
        lastEntry = i;
    }
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1),
                  NewLine(EntryLine(key, value)));
    return true;
}

bool TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
    bool removed = false;
    const std::size_t header = FindSection(section);
    if (header == npos) {
        return false;
    }
    std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end;) {
        if (FLines[i].Kind == LK_ENTRY && SameName(FLines[i].Name, key)) {
            FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

bool TIniDocument::EraseSection(std::string_view section) {
    bool removed = false;
    for (std::size_t header = FindSection(section); header != npos; header = FindSection(section)) {
        FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(header),
                     FLines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
        removed = true;
    }
    return removed;
}
