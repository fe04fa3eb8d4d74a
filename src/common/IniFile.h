#pragma once
// An INI file on disk with the behaviour of the Windows profile-string functions: every
// read looks at the file as it is now, every write goes to the file at once. Reading a
// missing or unreadable file gives the defaults. A write replaces the file as a whole
// (temporary file in the same folder, then rename), so a crash never leaves half a file;
// it fails when the folder is missing or the file is write-protected. The format rules are
// those of TIniDocument. Safe to use from several threads.

#include "common/IniDocument.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    virtual ~TIniFile() = default;

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal, with an optional sign, or hexadecimal with "0x" or "$"; blanks around the
    // number are allowed. Anything else, and a number out of range, gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // A stored integer other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const; // key names
    std::vector<std::pair<std::string, std::string>>
    ReadSectionValues(std::string_view section) const;

    // Results: true when the file now holds the change.
    virtual bool WriteString(std::string_view section, std::string_view key,
                             std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    // Several values of one section in one write of the file: all of them or none.
    bool WriteStrings(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& values);
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    bool AddSection(std::string_view section);
    bool DeleteKey(std::string_view section, std::string_view key);
    virtual bool EraseSection(std::string_view section);
    // Writes are not buffered, so there is nothing to flush: always true.
    virtual bool UpdateFile();

    // The whole file as a document (empty when it is missing or unreadable). A file whose
    // bytes show no code page takes the one set for it.
    TIniDocument Load() const;

    // The code page a file is written in while its bytes show none (missing, empty or plain
    // ASCII); UTF-8 unless set.
    void SetPlainFileEncoding(EIniEncoding encoding) { FPlainFileEncoding = encoding; }
    // Whether a write of the value would be stored (names, value and the file's code page).
    bool CanWrite(std::string_view section, std::string_view key, std::string_view value) const;

    // Parses an integer the way ReadInteger does.
    static std::optional<int> ParseInteger(std::string_view text);

private:
    // Loads, applies the change, saves. False when the change is refused or not saved.
    template <typename TChange> bool Modify(TChange change);

    std::string FFileName;
    EIniEncoding FPlainFileEncoding = IE_Utf8;
};
