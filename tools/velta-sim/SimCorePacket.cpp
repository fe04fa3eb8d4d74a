#include "SimCorePacket.h"

#include <cstdio>

namespace SimCorePacket {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> Bytes(const std::string& text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (char c : {text[i], text[i + 1]}) {
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else
                return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

std::optional<TRequest> ParseRequest(const std::vector<std::uint8_t>& packet) {
    if (packet.size() < 5 || packet[0] != packet.size())
        return std::nullopt;
    TRequest r;
    r.Number = static_cast<std::uint16_t>(packet[2] + 256 * packet[3]);
    if (packet[1] == 3) {
        r.Body.assign(packet.begin() + 4, packet.end());
        return r;
    }
    if (packet[1] == 7 && packet.size() >= 11) {
        r.Retranslator = true;
        r.Address = packet[4];
        r.Body.assign(packet.begin() + 10, packet.end());
        return r;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> Answer(const TRequest& request,
                                 const std::vector<std::uint8_t>& payload) {
    const bool version = !payload.empty() && payload[0] == 0;
    std::vector<std::uint8_t> out;
    const std::size_t header = request.Retranslator ? 10 : 4;
    out.push_back(static_cast<std::uint8_t>(header + payload.size()));
    out.push_back(static_cast<std::uint8_t>((request.Retranslator ? 7 : 3) + (version ? 1 : 0)));
    out.push_back(static_cast<std::uint8_t>(request.Number & 0xFF));
    out.push_back(static_cast<std::uint8_t>(request.Number >> 8));
    if (request.Retranslator) {
        out.push_back(request.Address);
        out.insert(out.end(), 5, 0);
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace SimCorePacket
