/*
 * Reads and writes the add dialog's remembered choices as keys of one settings section. Each value
 * is optional on both sides. A key missing from the file stays empty on reading, and an empty
 * value is not written, so a partial set of choices round-trips without inventing defaults.
 */
#include "ui/linedialogs/LastLineChoicesStore.h"

#include "common/IniFile.h"

namespace {

constexpr const char* KeyAdapter = "AdapterSelector";
constexpr const char* KeyLineType = "LineTypeSelector";
constexpr const char* KeyNumber = "LineAddressNumberEditor";
constexpr const char* KeyProtocol = "ProtocolSelector";
constexpr const char* KeyBaudRate = "BaudeRate";
constexpr const char* KeyReadEvents = "ReadEvents";

// Tells a missing key (nullopt) apart from a key stored as an empty string, which comes back as an
// empty text.
std::optional<std::string> ReadText(const TIniFile& ini, const char* key) {
    if (!ini.ValueExists(LastLineChoicesSection, key)) {
        return std::nullopt;
    }
    return ini.ReadString(LastLineChoicesSection, key, "");
}

} // namespace

TLastLineChoices ReadLastLineChoices(const TIniFile& ini) {
    TLastLineChoices last;
    last.Adapter = ReadText(ini, KeyAdapter);
    last.LineType = ReadText(ini, KeyLineType);
    // The number is kept in the file as text and is converted back here with the settings file's
    // integer parser.
    if (const auto number = ReadText(ini, KeyNumber)) {
        last.Number = TIniFile::ParseInteger(*number);
    }
    last.Protocol = ReadText(ini, KeyProtocol);
    last.BaudRate = ReadText(ini, KeyBaudRate);
    // ReadEvents gets a value only when its key exists, so a missing key is not read as false.
    if (ini.ValueExists(LastLineChoicesSection, KeyReadEvents)) {
        last.ReadEvents = ini.ReadBool(LastLineChoicesSection, KeyReadEvents, false);
    }
    return last;
}

void WriteLastLineChoices(TIniFile& ini, const TLastLineChoices& last) {
    std::vector<std::pair<std::string, std::string>> values;
    const auto add = [&values](const char* key, const std::optional<std::string>& value) {
        if (value) {
            values.emplace_back(key, *value);
        }
    };
    add(KeyAdapter, last.Adapter);
    add(KeyLineType, last.LineType);
    if (last.Number) {
        values.emplace_back(KeyNumber, std::to_string(*last.Number));
    }
    add(KeyProtocol, last.Protocol);
    add(KeyBaudRate, last.BaudRate);
    if (last.ReadEvents) {
        // The boolean is written as 1 or 0.
        values.emplace_back(KeyReadEvents, *last.ReadEvents ? "1" : "0");
    }
    // All present values go to the file in a single call, in the key order built above.
    ini.WriteStrings(LastLineChoicesSection, values);
}
