#pragma once
// Turns state codes into one display text with a colour and event codes into event texts,
// from the tables of the state description file. Class operations over process-wide
// tables that are read once by the first Init.

#include "common/Colors.h"
#include "descriptions/StateFile.h"
#include "descriptions/StateTables.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Working record of a combined state.
struct TStateRecord {
    std::int32_t priority = 0;
    std::string name;
    TColor color = 0;
};

class TStateParser {
public:
    // Reads the state description file from the folder once; later calls keep the tables.
    // Always true: a missing or broken file leaves the tables empty.
    static bool Init(const std::string& folder, const TStateFileKeys& keys = {});
    // Replaces the tables (a reload, or fixed tables in tests).
    static void SetTables(TStateTables tables);
    static void Release();
    static const TStateTables& Tables();

    static bool ParseEventCode(std::int32_t code, std::string& text);
    static bool ParseZoneStateList(std::span<const std::uint8_t> states, TColor& color,
                                   std::string& text);
    static bool ParseRelayStateList(std::span<const std::uint8_t> states, TColor& color,
                                    std::string& text);
    static bool ParseReaderStateList(std::span<const std::uint8_t> states, TColor& color,
                                     std::string& text);
    static bool ParseReaderState(std::uint8_t state, TColor& color, std::string& text);

private:
    static bool ParseStateList(std::span<const std::uint8_t> states, std::int32_t unitType,
                               std::optional<std::int32_t> secondUnitType, TColor& color,
                               std::string& text);
};
