#pragma once
// A data source that keeps line-quality statistics of its lines (the local one, whose
// sessions see every frame). Windows and programs ask a data source for it with a
// dynamic_cast; a data source without it (a hub, which sees only its raw commands'
// answers) has no statistics to give.

#include "line/LineQuality.h"

#include <cstdint>
#include <optional>

class ILineQualitySource {
public:
    virtual ~ILineQualitySource() = default;
    // The statistics of the line with this tree id; nothing when the line is not open.
    virtual std::optional<TLineQualitySnapshot> LineQuality(std::uint32_t lineID) const = 0;
};

// The counters of one device of a snapshot by its address on the line; nothing when the
// address is out of range or nothing was recorded for it.
inline std::optional<TQualityCounters> DeviceQuality(const TLineQualitySnapshot& line,
                                                     int address) {
    if (!line.HasAddress(address)) {
        return std::nullopt;
    }
    return line.Devices[static_cast<std::size_t>(address)];
}
