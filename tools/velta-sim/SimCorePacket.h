#pragma once
// The device packets of the core server's line service as the simulated core sees them:
// hex text, the request forms (3: normal, 7: retranslator) and the answer it sends back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SimCorePacket {

std::string Hex(const std::vector<std::uint8_t>& bytes);
// Two hex digits a byte; nothing when the text is not whole pairs of hex digits.
std::optional<std::vector<std::uint8_t>> Bytes(const std::string& text);

struct TRequest {
    bool Retranslator = false;
    std::uint16_t Number = 0;
    std::uint8_t Address = 0;       // retranslator form only
    std::vector<std::uint8_t> Body; // command code and data
};

// A request packet whose length byte matches; nothing otherwise.
std::optional<TRequest> ParseRequest(const std::vector<std::uint8_t>& packet);

// The answer to a request: code and data of the device's answer (empty: the line brought no
// answer). Type 4 (8) for the type-and-version answer (code 0), else 3 (7).
std::vector<std::uint8_t> Answer(const TRequest& request, const std::vector<std::uint8_t>& payload);

} // namespace SimCorePacket
