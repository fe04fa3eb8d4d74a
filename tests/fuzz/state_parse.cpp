// The state description reader on arbitrary bytes: first byte 0 -> plain document,
// 1 -> enveloped file, otherwise a plain document that may declare code page 1251. The
// tables are then asked for every code of the input.
#include "descriptions/StateFile.h"
#include "descriptions/StateParser.h"
#include "descriptions/StateTables.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string xml;
    try {
        switch (data[0]) {
        case 0:
            xml = std::string(body);
            break;
        case 1:
            xml = OpenEnvelopedStateFile(body);
            break;
        default:
            xml = PlainStateFileToUtf8(body);
        }
    } catch (const EStateFileError&) {
        return 0;
    }
    TStateTables tables;
    tables.LoadFromXml(xml);
    TStateParser::SetTables(std::move(tables));
    const std::span<const std::uint8_t> codes(data, std::min<std::size_t>(size, 16));
    TColor color = 0;
    std::string text;
    TStateParser::ParseZoneStateList(codes, color, text);
    TStateParser::ParseRelayStateList(codes, color, text);
    TStateParser::ParseReaderStateList(codes, color, text);
    TStateParser::ParseReaderState(data[size - 1], color, text);
    TStateParser::ParseEventCode(data[size - 1], text);
    (void)StateColorFromText(body.substr(0, 32));
    (void)Utf8ToLower(Utf8ToUpper(body.substr(0, 64)));
    TStateParser::Release();
    return 0;
}
