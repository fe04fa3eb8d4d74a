#include "descriptions/StateFile.h"

#include "common/CodePage.h"
#include "descriptions/RC5.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

namespace {

TRC5W32 CipherFor(EStateFileVersion version, const TStateFileKeys& keys) {
    if (version == SFV_0101) {
        return TRC5W32::FromText(keys.StorageKeyText, DescriptionCipherRounds);
    }
    const std::string key = Utf8ToCp1251(keys.StateFileKeyText);
    return TRC5W32(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
                   DescriptionCipherRounds);
}

std::span<std::uint8_t> Bytes(std::string& s) {
    return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

// Position and length of the encoding value in a leading XML declaration.
bool FindDeclaredEncoding(std::string_view text, std::size_t& pos, std::size_t& len) {
    std::size_t start = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        start = 3;
    }
    if (text.substr(start, 5) != "<?xml") {
        return false;
    }
    const std::size_t end = text.find("?>", start);
    if (end == std::string_view::npos) {
        return false;
    }
    const std::size_t attr = text.substr(0, end).find("encoding", start);
    if (attr == std::string_view::npos) {
        return false;
    }
    const std::size_t quote = text.find_first_of("\"'", attr);
    if (quote == std::string_view::npos || quote > end) {
        return false;
    }
    const std::size_t close = text.find(text[quote], quote + 1);
    if (close == std::string_view::npos || close > end) {
        return false;
    }
    pos = quote + 1;
    len = close - pos;
    return true;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw EStateFileError("cannot open " + path.string());
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw EStateFileError("cannot read " + path.string());
    }
    return data;
}

} // namespace

std::string OpenEnvelopedStateFile(std::string_view file, const TStateFileKeys& keys) {
    const std::string_view header = file.substr(0, StateFileHeaderSize);
    EStateFileVersion version;
    if (header == StateFileHeader0201) {
        version = SFV_0201;
    } else if (header == StateFileHeader0101) {
        version = SFV_0101;
    } else {
        throw EStateFileError("unknown state file header \"" + std::string(header) + "\"");
    }
    std::string body(file.substr(StateFileHeaderSize));
    CipherFor(version, keys).Decrypt(Bytes(body));
    return version == SFV_0201 ? Cp1251ToUtf8(body) : body;
}

std::string MakeEnvelopedStateFile(std::string_view xmlUtf8, EStateFileVersion version,
                                   const TStateFileKeys& keys) {
    std::string body(xmlUtf8);
    if (version == SFV_0201) {
        std::size_t pos = 0;
        std::size_t len = 0;
        if (body.substr(0, 3) == "\xEF\xBB\xBF") {
            body.erase(0, 3);
        }
        if (FindDeclaredEncoding(body, pos, len)) {
            body.replace(pos, len, "windows-1251");
        }
        std::string converted = Utf8ToCp1251(body);
        if (Cp1251ToUtf8(converted) != body) {
            throw EStateFileError("the text has characters that code page 1251 lacks");
        }
        body = std::move(converted);
    }
    CipherFor(version, keys).Encrypt(Bytes(body));
    return std::string(version == SFV_0201 ? StateFileHeader0201 : StateFileHeader0101) + body;
}

std::string PlainStateFileToUtf8(std::string_view file) {
    std::size_t pos = 0;
    std::size_t len = 0;
    if (FindDeclaredEncoding(file, pos, len)) {
        const std::string encoding = Lower(file.substr(pos, len));
        if (encoding == "windows-1251" || encoding == "cp1251") {
            return Cp1251ToUtf8(file);
        }
    }
    return std::string(file);
}

bool LoadStateTablesFromFolder(const std::string& folder, TStateTables& tables,
                               const TStateFileKeys& keys, std::string* error) {
    tables.Clear();
    try {
        const std::filesystem::path plain = std::filesystem::path(folder) / PlainStateFileName;
        std::string xml;
        if (std::filesystem::exists(plain)) {
            xml = PlainStateFileToUtf8(ReadFile(plain));
        } else {
            xml = OpenEnvelopedStateFile(
                ReadFile(std::filesystem::path(folder) / EnvelopedStateFileName), keys);
        }
        if (!tables.LoadFromXml(xml)) {
            throw EStateFileError("the state description is not well-formed XML");
        }
        return true;
    } catch (const std::exception& e) {
        tables.Clear();
        if (error != nullptr) {
            *error = e.what();
        }
        return false;
    } catch (...) {
        tables.Clear();
        return false;
    }
}
