#pragma once
// Configuration files shared with the maker's other programs. CConfigFile adds to the INI
// file a read-only state: once opened read-only, found write-protected, or after a failed
// write, no further write is attempted and nothing is raised. CVeltaConfig is the common
// configuration file "velta.ini" with the locations of the program's folders and the
// active language.

#include "common/IniFile.h"

#include <cstdint>
#include <string>
#include <string_view>

class CConfigFile : public TIniFile {
public:
    CConfigFile(std::string fileName, bool readOnly);

    bool readonly() const { return m_ReadOnly; }
    bool ConfFileExist() const { return m_FileExist; }

    // Nothing when read-only. A name or value that cannot be stored (a line break, say, or
    // a character the file's code page lacks) is skipped without changing the state; a
    // failed write makes the object read-only.
    bool WriteString(std::string_view section, std::string_view ident,
                     std::string_view value) override;
    bool EraseSection(std::string_view section) override;
    bool UpdateFile() override;

    virtual bool IsDeprecated() const { return false; }
    virtual void convert() {}
    // Unless read-only, erases every section.
    virtual void Clear();
    virtual void WriteDefaultConfig() = 0;

    // Copies every key of the other file, section by section in file order, into this one.
    // A file that has no code page of its own yet is written in that of the other file.
    // False when this file is or becomes read-only.
    bool WriteFileFromIni(const TIniFile& source);

protected:
    bool m_ReadOnly = false;
    bool m_FileExist = false;
};

class CVeltaConfig : public CConfigFile {
public:
    CVeltaConfig(std::string fileName, bool readOnly)
        : CConfigFile(std::move(fileName), readOnly) {}

    void WriteDefaultConfig() override {}

    // Section "Path"; the defaults are the ones used when the key is missing.
    std::string ConfLocation() const { return ReadString("Path", "ConfLocation", ""); }
    std::string ConfLocationType() const {
        return ReadString("Path", "ConfLocationType", "default");
    }
    std::string DataLocation() const { return ReadString("Path", "DataLocation", "./Data/"); }
    std::string DataLocationType() const {
        return ReadString("Path", "DataLocationType", "default");
    }
    std::string TMPLocation() const { return ReadString("Path", "TMPLocation", "./TMP/"); }
    std::string TMPLocationType() const { return ReadString("Path", "TMPLocationType", "default"); }
    std::string LogLocation() const { return ReadString("Path", "LogLocation", ""); }
    std::string LogLocationType() const { return ReadString("Path", "LogLocationType", "default"); }
    std::string LangLocation() const { return ReadString("Path", "LangLocation", "./Lang/"); }
    std::string LangLocationType() const {
        return ReadString("Path", "LangLocationType", "default");
    }
    std::string XMLLocation() const { return ReadString("Path", "XMLLocation", ""); }
    std::string XMLLocationType() const { return ReadString("Path", "XMLLocationType", "default"); }
    std::string DocLocation() const { return ReadString("Path", "DocLocation", "./Doc/"); }
    std::string DocLocationType() const { return ReadString("Path", "DocLocationType", "default"); }
    // Section "Log": the size cap of a log file ("MaxSizeMiB", 10; 0 for none) in bytes, and
    // the older files kept beside it ("KeepFiles", 3). A negative number is the default.
    std::uint64_t LogMaxBytes() const;
    int LogKeptFiles() const;
    // Section "BufPth", key "BufDir".
    std::string InternalBufDir() const { return ReadString("BufPth", "BufDir", ""); }

    void SetConfLocation(std::string_view v) { WriteString("Path", "ConfLocation", v); }
    void SetConfLocationType(std::string_view v) { WriteString("Path", "ConfLocationType", v); }
    void SetDataLocation(std::string_view v) { WriteString("Path", "DataLocation", v); }
    void SetDataLocationType(std::string_view v) { WriteString("Path", "DataLocationType", v); }
    void SetTMPLocation(std::string_view v) { WriteString("Path", "TMPLocation", v); }
    void SetTMPLocationType(std::string_view v) { WriteString("Path", "TMPLocationType", v); }
    void SetLogLocation(std::string_view v) { WriteString("Path", "LogLocation", v); }
    void SetLogLocationType(std::string_view v) { WriteString("Path", "LogLocationType", v); }
    void SetLangLocation(std::string_view v) { WriteString("Path", "LangLocation", v); }
    void SetLangLocationType(std::string_view v) { WriteString("Path", "LangLocationType", v); }
    void SetXMLLocation(std::string_view v) { WriteString("Path", "XMLLocation", v); }
    void SetXMLLocationType(std::string_view v) { WriteString("Path", "XMLLocationType", v); }
    void SetDocLocation(std::string_view v) { WriteString("Path", "DocLocation", v); }
    void SetDocLocationType(std::string_view v) { WriteString("Path", "DocLocationType", v); }
    void SetInternalBufDir(std::string_view v) { WriteString("BufPth", "BufDir", v); }

    // The active language number: section "Language", key "ActiveLanguage"; 1 when the
    // file or the key is missing or the text is not an integer. Language 2 is English.
    int ActiveLanguage() const;
};
