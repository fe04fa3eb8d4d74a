#include "support/LangFile.h"

#include "common/AssertionFailure.h"
#include "common/TextUtils.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr std::string_view Header = "zonari-lang 1";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    return TrimBlanks(s);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

class TParser {
public:
    explicit TParser(std::string* error) : FError(error) {}

    std::optional<TLangFileData> Run(std::string_view text);

private:
    bool Fail(const std::string& reason) {
        if (FError != nullptr) {
            *FError = "line " + std::to_string(FLine) + ": " + reason;
        }
        return false;
    }
    bool ParseLine(std::string_view line);
    // A decimal number of 1 to 4 digits at the front of s, followed by blanks.
    bool TakeNumber(std::string_view& s, int& number);
    // A quoted text that makes up the whole of s.
    bool TakeQuoted(std::string_view s, std::string& text);

    std::string* FError;
    std::size_t FLine = 0;
    bool FHeaderSeen = false;
    TLangFileData FData;
    TLangEntries* FContainer = nullptr;
    TLangTexts* FEntry = nullptr;
    std::vector<bool> FEntryLanguagesSeen;
};

std::optional<TLangFileData> TParser::Run(std::string_view text) {
    if (text.size() > LangFileMaxSize) {
        Fail("file too large");
        return std::nullopt;
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (!IsValidUtf8(text)) {
        Fail("not valid UTF-8");
        return std::nullopt;
    }
    while (!text.empty()) {
        ++FLine;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!ParseLine(line)) {
            return std::nullopt;
        }
    }
    if (!FHeaderSeen) {
        ++FLine;
        Fail("missing header \"" + std::string(Header) + "\"");
        return std::nullopt;
    }
    if (FData.Languages.empty()) {
        Fail("no language declared");
        return std::nullopt;
    }
    return std::move(FData);
}

bool TParser::ParseLine(std::string_view line) {
    for (char c : line) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            return Fail("control character");
        }
    }
    line = Trim(line);
    if (line.empty() || line.front() == '#') {
        return true;
    }
    if (!FHeaderSeen) {
        if (line != Header) {
            return Fail("missing header \"" + std::string(Header) + "\"");
        }
        FHeaderSeen = true;
        return true;
    }
    if (line.front() == '[') {
        if (line.size() < 3 || line.back() != ']') {
            return Fail("bad container line");
        }
        const std::string_view name = line.substr(1, line.size() - 2);
        for (char c : name) {
            if (IsBlank(c) || c == '[' || c == ']') {
                return Fail("bad container name");
            }
        }
        if (FData.Languages.empty()) {
            return Fail("container before any language");
        }
        if (FData.FindContainer(name) != nullptr) {
            return Fail("container " + std::string(name) + " given twice");
        }
        FContainer = &FData.AddContainer(std::string(name));
        FEntry = nullptr;
        return true;
    }
    if (line.front() >= '0' && line.front() <= '9') {
        int language = 0;
        if (!TakeNumber(line, language)) {
            return false;
        }
        if (FEntry == nullptr) {
            return Fail("text outside an entry");
        }
        if (language < 1 || language > static_cast<int>(FData.Languages.size())) {
            return Fail("language " + std::to_string(language) + " not declared");
        }
        if (FEntryLanguagesSeen[static_cast<std::size_t>(language - 1)]) {
            return Fail("text of language " + std::to_string(language) + " given twice");
        }
        std::string text;
        if (!TakeQuoted(line, text)) {
            return false;
        }
        FEntryLanguagesSeen[static_cast<std::size_t>(language - 1)] = true;
        if (FEntry->Texts.size() < static_cast<std::size_t>(language)) {
            FEntry->Texts.resize(static_cast<std::size_t>(language));
        }
        FEntry->Texts[static_cast<std::size_t>(language - 1)] = std::move(text);
        return true;
    }

    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, blank);
    std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : Trim(line.substr(blank));
    if (word == "language") {
        if (FContainer != nullptr) {
            return Fail("language declared after a container");
        }
        int language = 0;
        if (!TakeNumber(rest, language)) {
            return false;
        }
        if (language != static_cast<int>(FData.Languages.size()) + 1) {
            return Fail("languages must be numbered 1, 2, ... in order");
        }
        std::string name;
        if (!TakeQuoted(rest, name)) {
            return false;
        }
        if (name.empty()) {
            return Fail("empty language name");
        }
        FData.Languages.push_back(std::move(name));
        return true;
    }
    const auto kind = LangEntryKindFromWord(word);
    if (!kind) {
        return Fail("unknown word \"" + std::string(word) + "\"");
    }
    if (FContainer == nullptr) {
        return Fail("entry outside a container");
    }
    if (rest.empty()) {
        return Fail("entry without key");
    }
    if (FContainer->Contains(*kind, rest)) {
        return Fail("key " + std::string(rest) + " given twice");
    }
    FEntry = &FContainer->Entry(*kind, rest);
    FEntryLanguagesSeen.assign(FData.Languages.size(), false);
    return true;
}

bool TParser::TakeNumber(std::string_view& s, int& number) {
    std::size_t digits = 0;
    number = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
        if (digits == 4) {
            return Fail("number too long");
        }
        number = number * 10 + (s[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return Fail("number expected");
    }
    if (digits == s.size() || !IsBlank(s[digits])) {
        return Fail("blank and quoted text expected after the number");
    }
    s = Trim(s.substr(digits));
    return true;
}

bool TParser::TakeQuoted(std::string_view s, std::string& text) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        return Fail("quoted text expected");
    }
    s = s.substr(1, s.size() - 2);
    text.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            return Fail("unescaped quote inside a text");
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == s.size()) {
            return Fail("backslash at the end of a text");
        }
        switch (s[i]) {
        case '\\':
            text += '\\';
            break;
        case '"':
            text += '"';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        default:
            return Fail(std::string("unknown escape \\") + s[i]);
        }
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            ZAssert(static_cast<unsigned char>(c) >= 0x20, "LangFile", __LINE__,
                    "control character in a language text");
            out += c;
        }
    }
    out += '"';
}

} // namespace

const TLangEntries* TLangFileData::FindContainer(std::string_view name) const {
    for (const auto& [containerName, entries] : Containers) {
        if (containerName == name) {
            return &entries;
        }
    }
    return nullptr;
}

TLangEntries& TLangFileData::AddContainer(std::string name) {
    return Containers.emplace_back(std::move(name), TLangEntries()).second;
}

std::optional<TLangFileData> ParseLangFile(std::string_view text, std::string* error) {
    return TParser(error).Run(text);
}

std::optional<TLangFileData> LoadLangFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) {
            *error = "cannot open " + path;
        }
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > LangFileMaxSize) {
            break;
        }
    }
    if (in.bad()) {
        if (error != nullptr) {
            *error = "cannot read " + path;
        }
        return std::nullopt;
    }
    return ParseLangFile(text, error);
}

std::string WriteLangFile(const TLangFileData& data) {
    std::string out = "# Zonari language file (format: data/lang/README.md)\n";
    out += Header;
    out += "\n\n";
    for (std::size_t i = 0; i < data.Languages.size(); ++i) {
        out += "language " + std::to_string(i + 1) + " ";
        AppendQuoted(out, data.Languages[i]);
        out += '\n';
    }
    for (const auto& [name, entries] : data.Containers) {
        out += "\n[" + name + "]\n";
        for (std::size_t k = 0; k < LangEntryKindCount; ++k) {
            const auto kind = static_cast<ELangEntryKind>(k);
            for (const auto& [folded, entry] : entries.Entries(kind)) {
                ZAssert(!entry.Key.empty() && Trim(entry.Key) == entry.Key &&
                            entry.Key.find_first_of("\r\n") == std::string::npos,
                        "LangFile", __LINE__, "language key cannot be written");
                out += "\n";
                out += LangEntryKindWord(kind);
                out += ' ';
                out += entry.Key;
                out += '\n';
                for (std::size_t lang = 0; lang < entry.Texts.size(); ++lang) {
                    ZAssert(entry.Texts[lang].empty() || lang < data.Languages.size(), "LangFile",
                            __LINE__, "text of an undeclared language");
                    if (entry.Texts[lang].empty()) {
                        continue;
                    }
                    out += "  " + std::to_string(lang + 1) + " ";
                    AppendQuoted(out, entry.Texts[lang]);
                    out += '\n';
                }
            }
        }
    }
    return out;
}
