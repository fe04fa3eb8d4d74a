#pragma once
// The hub's lists are held to the protocol's own address limits: RS-485 addresses run from
// 1 to 127, so a line holds at most 127 devices of its own and 127 consoles, and a console
// at most 127 devices behind it. Lines are bounded as well. A hub that lists more has the
// rest skipped, so no answer can make the lists, or the tree built from them, grow without
// end.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

inline constexpr std::size_t HubMaxAddresses = 127;
// Far above the ports any hub has; a line id is the hub's own number, not an address.
inline constexpr std::size_t HubMaxLines = 1024;

// The warnings the lists give when they skip entries.
std::string HubSkippedDevicesText(std::size_t skipped);
std::string HubSkippedLinesText(std::size_t skipped);

// How many devices sit at each place (line, and console or -1 for the line itself).
class THubDevicePlaces {
public:
    // Whether one more device fits at this place.
    bool Fits(std::int32_t bus, std::int32_t master) const;
    void Add(std::int32_t bus, std::int32_t master);
    void Remove(std::int32_t bus, std::int32_t master);
    void Clear();

private:
    std::size_t ConsolesOn(std::int32_t bus) const;

    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> FPlaces;
    std::map<std::int32_t, std::size_t> FLines; // devices per line
};
