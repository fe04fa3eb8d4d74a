#include "local/LocalLineJson.h"

#include <limits>

namespace LocalLineJson {

const char* ProtocolName(EProtocolType protocol) {
    switch (protocol) {
    case PT_Velta:
        return "velta";
    case PT_VeltaPro:
        return "veltapro";
    case PT_Velta2:
        return "velta2";
    }
    return "velta";
}

std::optional<EProtocolType> ProtocolFromName(const std::string& name) {
    for (const EProtocolType protocol : {PT_Velta, PT_VeltaPro, PT_Velta2}) {
        if (name == ProtocolName(protocol)) {
            return protocol;
        }
    }
    return std::nullopt;
}

void WriteComLine(TJson& obj, std::uint32_t portNumber, std::int32_t baud, EProtocolType protocol,
                  bool readEvent) {
    obj["type"] = "com";
    obj["number"] = portNumber;
    obj["baudrate"] = baud;
    obj["protocol"] = ProtocolName(protocol);
    obj["readevent"] = readEvent;
}

namespace {

const TJson* Member(const TJson& obj, const char* key) {
    const auto found = obj.find(key);
    return found == obj.end() ? nullptr : &*found;
}

std::optional<std::int64_t> IntegerMember(const TJson& obj, const char* key, std::int64_t low,
                                          std::int64_t high) {
    const TJson* value = Member(obj, key);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    // Unsigned values above the signed range do not fit any field.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
        return std::nullopt;
    }
    const auto number = value->get<std::int64_t>();
    if (number < low || number > high) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<TLineRequest> ReadLine(const TJson& obj) {
    if (!obj.is_object()) {
        return std::nullopt;
    }
    const TJson* protocolValue = Member(obj, "protocol");
    if (protocolValue == nullptr || !protocolValue->is_string()) {
        return std::nullopt;
    }
    const auto protocol = ProtocolFromName(protocolValue->get<std::string>());
    if (!protocol) {
        return std::nullopt;
    }
    TLineRequest request;
    request.Protocol = *protocol;
    const TJson* readEvent = Member(obj, "readevent");
    request.ReadEvent = readEvent != nullptr && readEvent->is_boolean() && readEvent->get<bool>();

    const TJson* type = Member(obj, "type");
    if (type == nullptr || !type->is_string()) {
        return std::nullopt;
    }
    constexpr auto int32Max = std::numeric_limits<std::int32_t>::max();
    if (*type == "com") {
        const auto number =
            IntegerMember(obj, "number", 0, std::numeric_limits<std::uint32_t>::max());
        const auto baud =
            IntegerMember(obj, "baudrate", std::numeric_limits<std::int32_t>::min(), int32Max);
        if (!number || !baud) {
            return std::nullopt;
        }
        request.Mode = LT_RS;
        request.PortNumber = static_cast<std::uint32_t>(*number);
        request.Baud = static_cast<std::int32_t>(*baud);
        return request;
    }
    if (*type == "ethernet") {
        const TJson* host = Member(obj, "host");
        const auto port =
            IntegerMember(obj, "port", std::numeric_limits<std::int32_t>::min(), int32Max);
        if (host == nullptr || !host->is_string() || !port) {
            return std::nullopt;
        }
        request.Mode = LT_Ethernet;
        request.Host = host->get<std::string>();
        request.Port = static_cast<std::int32_t>(*port);
        return request;
    }
    return std::nullopt;
}

} // namespace LocalLineJson
