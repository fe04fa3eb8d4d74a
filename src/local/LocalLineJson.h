#pragma once
// The line object of the saved configuration for a line of the local data source:
// {"type":"com","number":N,"baudrate":B,"protocol":"velta","readevent":true}. An
// "ethernet" object with "host" and "port" is understood but such a line is never opened.

#include "core/LineTypes.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace LocalLineJson {

using TJson = nlohmann::ordered_json;

// What a line object asks for.
struct TLineRequest {
    ELineType Mode = LT_RS;
    std::uint32_t PortNumber = 0;
    std::int32_t Baud = 0;
    EProtocolType Protocol = PT_Velta;
    bool ReadEvent = false;
    std::string Host; // LT_Ethernet only
    std::int32_t Port = 0;
};

// "velta", "veltapro", "velta2"; compared exactly.
const char* ProtocolName(EProtocolType protocol);
std::optional<EProtocolType> ProtocolFromName(const std::string& name);

// Fills obj with the keys of a serial line, in the file's order.
void WriteComLine(TJson& obj, std::uint32_t portNumber, std::int32_t baud, EProtocolType protocol,
                  bool readEvent);

// The request of a line object; nothing when a key is missing or of the wrong type, the
// protocol is not one of the three names, or the type is neither "com" nor "ethernet".
// Only the literal true in "readevent" turns event reading on.
std::optional<TLineRequest> ReadLine(const TJson& obj);

} // namespace LocalLineJson
