// zonari-storage: the description files of the program from their readable sources.
//   pack      storage.json -> zonari.bin (checked by loading it first)
//   unpack    zonari.bin -> formatted JSON
//   envelope  states.xml -> CrParam.xml, version 01.01 (UTF-8) or 02.01 (code page 1251)
//   open      CrParam.xml -> the XML text in UTF-8
#include "common/GnuOptions.h"
#include "descriptions/DescriptionKeys.h"
#include "descriptions/RC5.h"
#include "descriptions/StateFile.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage:\n"
    "  zonari-storage pack <storage.json> <zonari.bin> [--key TEXT]\n"
    "  zonari-storage unpack <zonari.bin> [<out.json>] [--key TEXT]\n"
    "  zonari-storage envelope <states.xml> <CrParam.xml> [--version 01.01|02.01]\n"
    "                          [--key TEXT] [--state-key TEXT]\n"
    "  zonari-storage open <CrParam.xml> [<out.xml>] [--key TEXT] [--state-key TEXT]\n"
    "--key is the storage key text (also of version 01.01 files), --state-key the key\n"
    "text of version 02.01 files: the settings StorageKeyText and StateFileKeyText of\n"
    "section [Keys] in zonari.ini. Both default to the program's built-in keys.\n";

// Used when the options are absent: the built-in key texts and version 02.01.
struct TOptions {
    std::vector<std::string> Files;
    std::string Key = DefaultStorageKeyText;
    std::string StateKey = DefaultStateFileKeyText;
    std::string Version = "02.01";
};

// Reads the arguments after the command: --key, --state-key and --version take the next argument,
// any other --word is an error, and the rest are file names kept in order.
TOptions ParseOptions(int argc, char** argv) {
    TOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::invalid_argument(a + " needs a value");
            }
            return argv[++i];
        };
        if (a == "--key") {
            o.Key = value();
        } else if (a == "--state-key") {
            o.StateKey = value();
        } else if (a == "--version") {
            o.Version = value();
        } else if (a.starts_with("--")) {
            throw std::invalid_argument("unknown option " + a);
        } else {
            o.Files.push_back(a);
        }
    }
    return o;
}

// Reads the whole file as bytes; a failure to open or read throws.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path);
    }
    return data;
}

// Written beside the target first, so a failed run never leaves half a file.
void WriteFile(const std::string& path, const std::string& data) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Closing before the check makes a failed flush count as a failed write.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

// Writes to files[index] when that many files were given, otherwise to standard output.
void Output(const std::vector<std::string>& files, std::size_t index, const std::string& data) {
    if (files.size() > index) {
        WriteFile(files[index], data);
    } else {
        std::cout << data;
    }
}

void NeedFiles(const TOptions& o, std::size_t min, std::size_t max) {
    if (o.Files.size() < min || o.Files.size() > max) {
        throw std::invalid_argument("wrong number of files");
    }
}

int Pack(const TOptions& o) {
    NeedFiles(o, 2, 2);
    // Parsed with key order kept, then dumped compact; that compact text is both what TStorage
    // checks and what gets packed, so an invalid document leaves no output file.
    const auto document = nlohmann::ordered_json::parse(ReadFile(o.Files[0]));
    const std::string compact = document.dump();
    TStorage check;
    if (!check.LoadFromText(compact)) {
        throw std::runtime_error(o.Files[0] + " is not a valid storage document");
    }
    const auto file = PackStorageFile(compact, TRC5W32::FromText(o.Key, DescriptionCipherRounds));
    WriteFile(o.Files[1], std::string(file.begin(), file.end()));
    return 0;
}

int Unpack(const TOptions& o) {
    NeedFiles(o, 1, 2);
    const std::string data = ReadFile(o.Files[0]);
    const auto document = UnpackStorageFile(std::vector<std::uint8_t>(data.begin(), data.end()),
                                            TRC5W32::FromText(o.Key, DescriptionCipherRounds));
    if (!document) {
        throw std::runtime_error(o.Files[0] + " cannot be deciphered or inflated");
    }
    // The deciphered text is parsed again and printed indented by two spaces with a final newline.
    Output(o.Files, 1, nlohmann::ordered_json::parse(*document).dump(2) + "\n");
    return 0;
}

TStateFileKeys Keys(const TOptions& o) {
    TStateFileKeys keys;
    keys.StorageKeyText = o.Key;
    keys.StateFileKeyText = o.StateKey;
    return keys;
}

int Envelope(const TOptions& o) {
    NeedFiles(o, 2, 2);
    EStateFileVersion version;
    // Only the two version texts are accepted; anything else is a usage error.
    if (o.Version == "01.01") {
        version = SFV_0101;
    } else if (o.Version == "02.01") {
        version = SFV_0201;
    } else {
        throw std::invalid_argument("version must be 01.01 or 02.01");
    }
    const std::string xml = ReadFile(o.Files[0]);
    TStateTables check;
    // The XML must load before the envelope is written.
    if (!check.LoadFromXml(xml)) {
        throw std::runtime_error(o.Files[0] + " is not well-formed XML");
    }
    WriteFile(o.Files[1], MakeEnvelopedStateFile(xml, version, Keys(o)));
    return 0;
}

int Open(const TOptions& o) {
    NeedFiles(o, 1, 2);
    Output(o.Files, 1, OpenEnvelopedStateFile(ReadFile(o.Files[0]), Keys(o)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const auto code =
            AnswerGnuOptions(argc, argv, "zonari-storage", Usage, GOS_FirstArgument)) {
        return *code;
    }
    // Without a command there is nothing to run.
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const std::string command = argv[1];
    try {
        // Options are parsed before the command is looked at, so even help fails on a bad option.
        const TOptions o = ParseOptions(argc, argv);
        if (command == "pack") {
            return Pack(o);
        }
        if (command == "unpack") {
            return Unpack(o);
        }
        if (command == "envelope") {
            return Envelope(o);
        }
        if (command == "open") {
            return Open(o);
        }
        if (command == "--help" || command == "help") {
            std::cout << Usage;
            return 0;
        }
        std::cerr << "unknown command " << command << "\n" << Usage;
        return 2;
    } catch (const std::invalid_argument& e) {
        std::cerr << "zonari-storage: " << e.what() << "\n" << Usage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zonari-storage: " << e.what() << "\n";
        return 1;
    }
}
