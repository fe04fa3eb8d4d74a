/*
 * Answers every read from a fresh parse of the whole file: Load reads it into a TIniDocument under
 * the process-wide lock. Every write goes through Modify, which loads, applies one change to the
 * document and saves the full text with WriteFileAtomically. All of that runs under the same lock,
 * so no other call of the process falls between the read and the save. In both paths, a file whose
 * bytes show no code page takes FPlainFileEncoding.
 */
#include "common/IniFile.h"

#include "common/FileWrite.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// One lock for all INI files of the process: several objects may share a file and the
// line engine reads its values from worker threads.
std::recursive_mutex& FileLock() {
    // Recursive so that DeleteKey and EraseSection can hold it across their check while the Load
    // and Modify calls inside take it again on the same thread.
    static std::recursive_mutex lock;
    return lock;
}

// Returns the bytes unchanged, since binary mode does no line-ending translation. Gives nullopt
// when the file cannot be opened or the read fails; Load treats that like a missing file, and
// Modify as a reason not to write.
std::optional<std::string> ReadWholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(text).str();
}

} // namespace

TIniDocument TIniFile::Load() const {
    std::lock_guard guard(FileLock());
    const auto text = ReadWholeFile(FFileName);
    TIniDocument document = text ? TIniDocument(*text) : TIniDocument();
    if (!document.HasOwnEncoding()) {
        document.SetEncoding(FPlainFileEncoding);
    }
    return document;
}

bool TIniFile::CanWrite(std::string_view section, std::string_view key,
                        std::string_view value) const {
    return Load().CanWrite(section, key, value);
}

template <typename TChange> bool TIniFile::Modify(TChange change) {
    std::lock_guard guard(FileLock());
    std::error_code ec;
    TIniDocument document;
    // A missing file starts from an empty document, so a first write creates it. An existing one
    // must be read in full first, or the save would replace all its other lines.
    if (std::filesystem::exists(FFileName, ec)) {
        const auto text = ReadWholeFile(FFileName);
        if (!text) {
            return false; // never overwrite what could not be read
        }
        document.Parse(*text);
    }
    if (!document.HasOwnEncoding()) {
        document.SetEncoding(FPlainFileEncoding);
    }
    if (!change(document)) {
        return false;
    }
    return WriteFileAtomically(FFileName, document.ToText());
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    auto value = Load().Value(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

// Example: " -0x1F " loses its blanks, then the sign, then "0x", and from_chars reads "1F" in base
// 16 as 31, giving -31. "$FF" gives 255.
std::optional<int> TIniFile::ParseInteger(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    // A second sign, after the first or after the prefix ("--5", "0x-5"), is refused here because
    // from_chars would accept a '-' itself. A bare "0x" or "$" is not taken as a prefix, stays as
    // text and fails at from_chars.
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    long long magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const auto value = Load().Value(section, key);
    if (!value) {
        return defaultValue;
    }
    return ParseInteger(*value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default goes in as 1 or 0, so a missing or non-numeric value returns it unchanged.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return Load().SectionExists(section);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Load().ValueExists(section, key);
}

std::vector<std::string> TIniFile::ReadSections() const {
    return Load().Sections();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    return Load().Keys(section);
}

std::vector<std::pair<std::string, std::string>>
TIniFile::ReadSectionValues(std::string_view section) const {
    return Load().Entries(section);
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return Modify([&](TIniDocument& d) { return d.Write(section, key, value); });
}

bool TIniFile::WriteStrings(std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    // The first refused write returns false before Modify saves, so the file gets all the values
    // or none. The writes already made in the document are dropped with it.
    return Modify([&](TIniDocument& d) {
        for (const auto& [key, value] : values) {
            if (!d.Write(section, key, value)) {
                return false;
            }
        }
        return true;
    });
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::AddSection(std::string_view section) {
    return Modify([&](TIniDocument& d) { return d.AddSection(section); });
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    // Deleting what is not there is not a failure, as with the profile functions.
    std::lock_guard guard(FileLock());
    if (!Load().ValueExists(section, key)) {
        return true;
    }
    return Modify([&](TIniDocument& d) { return d.DeleteKey(section, key); });
}

bool TIniFile::EraseSection(std::string_view section) {
    std::lock_guard guard(FileLock());
    if (!Load().SectionExists(section)) {
        return true;
    }
    return Modify([&](TIniDocument& d) { return d.EraseSection(section); });
}

bool TIniFile::UpdateFile() {
    return true;
}
