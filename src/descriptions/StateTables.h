#pragma once
// The event table and the state table of the state description file, read from its XML
// text, with the lookups the state parser makes.

#include "common/Colors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TRSEvents {
    std::int32_t ID = 0;
    std::string Name;      // upper case
    std::string PrintName; // upper case
    TColor Color = 0;
    std::string Category;
    std::string EType;
};

struct TStatusElm {
    std::int32_t Status = 0;
    std::string Name; // upper case
    std::int32_t State = 0;
    TColor Color = 0;
    std::int32_t StateTree = 0;
    std::int32_t priority = 0;
    std::int32_t Event = 0;
    std::string EvType;
    std::string ManyStatus;
};

// Unit types of the state groups the parser uses.
inline constexpr std::int32_t UnitTypeLoop = 3;
inline constexpr std::int32_t UnitTypeReader = 8;
inline constexpr std::int32_t UnitTypeRelay = 9;
inline constexpr std::int32_t UnitTypeDoor = 12;

struct TStateGroup {
    std::int32_t UnitType = 0;
    std::vector<TStatusElm> States;
};

class TStateTables {
public:
    // Parses the document (UTF-8). False, with the tables left empty, when it is not XML.
    bool LoadFromXml(std::string_view xmlUtf8);
    void Clear();

    // The first event with that code; nullptr when none.
    const TRSEvents* FindEvent(std::int32_t code) const;
    // The first state with that code in each group of the unit type, a later group
    // overriding an earlier one; nullptr when none.
    const TStatusElm* FindState(std::int32_t unitType, std::int32_t code) const;

    const std::vector<TRSEvents>& Events() const { return FEvents; }
    const std::vector<TStateGroup>& Groups() const { return FGroups; }

    // Unit type of a state group from its element name; 7 for names not in the list.
    static std::int32_t UnitTypeOfGroup(std::string_view elementName);

private:
    std::vector<TRSEvents> FEvents;
    std::vector<TStateGroup> FGroups;
};

// Colour text "R.G.B" (decimal parts) to R + G*256 + B*65536. Empty, more than three
// parts or a part that is not a number: clNoColor; no dot at all: 0; missing trailing
// parts count as 0.
TColor StateColorFromText(std::string_view text);

// Case mapping of UTF-8 text for ASCII, Latin-1 and Cyrillic letters.
std::string Utf8ToUpper(std::string_view text);
std::string Utf8ToLower(std::string_view text);
