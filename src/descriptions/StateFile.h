#pragma once
// The state description file beside the program: plain "maraPrC.xml" when present, else
// the enveloped "CrParam.xml" (a 33-byte header naming the version, then the XML text
// enciphered with RC5-32/12; a final remainder of fewer than 8 bytes plain).
//   version 01.01: key = the storage key text as UTF-16LE, text in UTF-8;
//   version 02.01: key = the state-file key text in code page 1251, text in code page 1251.

#include "descriptions/DescriptionKeys.h"
#include "descriptions/StateTables.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* PlainStateFileName = "maraPrC.xml";
inline constexpr const char* EnvelopedStateFileName = "CrParam.xml";

enum EStateFileVersion { SFV_0101, SFV_0201 };

inline constexpr std::size_t StateFileHeaderSize = 33;
inline constexpr const char* StateFileHeader0101 = "KORDO VeltaPro  FileVersion 01.01";
inline constexpr const char* StateFileHeader0201 = "KORDO VeltaPro  FileVersion 02.01";

struct TStateFileKeys {
    std::string StorageKeyText = DefaultStorageKeyText;
    std::string StateFileKeyText = DefaultStateFileKeyText;
};

// An enveloped file that cannot be opened; the text names the cause (for a wrong header,
// the header itself).
class EStateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The enveloped file to its XML text in UTF-8. Raises EStateFileError.
std::string OpenEnvelopedStateFile(std::string_view file, const TStateFileKeys& keys = {});

// The XML text (UTF-8) to an enveloped file. For version 02.01 the text is converted to
// code page 1251 (and an encoding named in its XML declaration becomes "windows-1251");
// a character that code page lacks raises EStateFileError.
std::string MakeEnvelopedStateFile(std::string_view xmlUtf8, EStateFileVersion version,
                                   const TStateFileKeys& keys = {});

// A plain state file's bytes to UTF-8 text: a document that declares windows-1251 is
// converted, anything else is taken as UTF-8.
std::string PlainStateFileToUtf8(std::string_view file);

// Reads the state description file from the folder into the tables. On any failure the
// tables stay empty and `error` (when given) says why.
bool LoadStateTablesFromFolder(const std::string& folder, TStateTables& tables,
                               const TStateFileKeys& keys = {}, std::string* error = nullptr);
