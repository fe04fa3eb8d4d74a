/*
 * Counts devices per place and per line so that a hub list can be cut off at the protocol's
 * limits. Fits is asked before Add, and Remove undoes one Add.
 */
#include "hub/HubListBounds.h"

#include <limits>

std::string HubSkippedDevicesText(std::size_t skipped) {
    return "the hub lists more devices than its lines can address (" +
           std::to_string(HubMaxAddresses) + " on a line or behind a console, " +
           std::to_string(HubMaxLines) + " lines); " + std::to_string(skipped) + " of them skipped";
}

std::string HubSkippedLinesText(std::size_t skipped) {
    return "the hub lists more than " + std::to_string(HubMaxLines) + " lines; " +
           std::to_string(skipped) + " of them skipped";
}

bool THubDevicePlaces::Fits(std::int32_t bus, std::int32_t master) const {
    // A place that already holds devices is bounded only by its own count, since its line and its
    // console slot are already taken.
    if (const auto place = FPlaces.find({bus, master}); place != FPlaces.end()) {
        return place->second < HubMaxAddresses;
    }
    // A place on a line not yet seen needs a free line slot: with 1024 lines counted, a 1025th
    // line is refused.
    if (FLines.find(bus) == FLines.end() && FLines.size() >= HubMaxLines) {
        return false;
    }
    // A new console counts against the line's 127 console places; the line's own devices (master
    // -1) need no such slot.
    return master == -1 || ConsolesOn(bus) < HubMaxAddresses;
}

std::size_t THubDevicePlaces::ConsolesOn(std::int32_t bus) const {
    std::size_t consoles = 0;
    // The map orders by line, then master, so the walk starts at the line's first place and stops
    // at the next line.
    for (auto it = FPlaces.lower_bound({bus, std::numeric_limits<std::int32_t>::min()});
         it != FPlaces.end() && it->first.first == bus; ++it) {
        consoles += it->first.second != -1 ? 1 : 0;
    }
    return consoles;
}

void THubDevicePlaces::Add(std::int32_t bus, std::int32_t master) {
    ++FPlaces[{bus, master}];
    ++FLines[bus];
}

void THubDevicePlaces::Remove(std::int32_t bus, std::int32_t master) {
    if (const auto place = FPlaces.find({bus, master}); place != FPlaces.end()) {
        if (--place->second == 0) {
            FPlaces.erase(place);
        }
    }
    if (const auto line = FLines.find(bus); line != FLines.end()) {
        if (--line->second == 0) {
            FLines.erase(line);
        }
    }
}

void THubDevicePlaces::Clear() {
    FPlaces.clear();
    FLines.clear();
}
