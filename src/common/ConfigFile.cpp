#include "common/ConfigFile.h"

#include <filesystem>
#include <unistd.h>

namespace {

bool FileExists(const std::string& fileName) {
    std::error_code ec;
    return std::filesystem::is_regular_file(fileName, ec);
}

} // namespace

CConfigFile::CConfigFile(std::string fileName, bool readOnly) : TIniFile(std::move(fileName)) {
    m_FileExist = FileExists(FileName());
    m_ReadOnly = readOnly || (m_FileExist && ::access(FileName().c_str(), W_OK) != 0);
}

bool CConfigFile::WriteString(std::string_view section, std::string_view ident,
                              std::string_view value) {
    if (m_ReadOnly) {
        return false;
    }
    if (!CanWrite(section, ident, value)) {
        return false;
    }
    if (TIniFile::WriteString(section, ident, value)) {
        m_FileExist = true;
        return true;
    }
    m_ReadOnly = true;
    return false;
}

bool CConfigFile::EraseSection(std::string_view section) {
    if (m_ReadOnly) {
        return false;
    }
    if (TIniFile::EraseSection(section)) {
        return true;
    }
    m_ReadOnly = true;
    return false;
}

bool CConfigFile::UpdateFile() {
    if (m_ReadOnly) {
        return false;
    }
    if (!TIniFile::UpdateFile()) {
        m_ReadOnly = true;
        return false;
    }
    m_FileExist = FileExists(FileName());
    return true;
}

void CConfigFile::Clear() {
    if (m_ReadOnly) {
        return;
    }
    for (const std::string& section : ReadSections()) {
        EraseSection(section);
    }
}

bool CConfigFile::WriteFileFromIni(const TIniFile& source) {
    if (m_ReadOnly) {
        return false;
    }
    const TIniDocument document = source.Load();
    // The maker's programs read this file as well: one that has no code page of its own
    // yet takes that of its source.
    if (document.HasOwnEncoding() && !Load().HasOwnEncoding()) {
        SetPlainFileEncoding(document.Encoding());
    }
    for (const std::string& section : document.Sections()) {
        for (const auto& [key, value] : document.Entries(section)) {
            WriteString(section, key, value);
            if (m_ReadOnly) {
                return false;
            }
        }
    }
    UpdateFile();
    return true;
}

int CVeltaConfig::ActiveLanguage() const {
    return ReadInteger("Language", "ActiveLanguage", 1);
}

std::uint64_t CVeltaConfig::LogMaxBytes() const {
    const int mib = ReadInteger("Log", "MaxSizeMiB", 10);
    return static_cast<std::uint64_t>(mib < 0 ? 10 : mib) * 1024 * 1024;
}

int CVeltaConfig::LogKeptFiles() const {
    const int kept = ReadInteger("Log", "KeepFiles", 3);
    return kept < 0 ? 3 : kept;
}
