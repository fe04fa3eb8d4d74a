#pragma once
// THubLine: a line of a hub. Its tree id is the hub's line id; its children are the
// devices on it, and a device behind another device is that device's child. Lines are
// defined on the hub: a hub line is neither searched nor saved by this program.

#include "core/BaseLine.h"

#include <cstdint>
#include <string>

class TDevice;

class THubLine : public TBaseLine {
public:
    THubLine(std::uint32_t ID, ITreeInterface* parent, std::string name);

    std::string name() const override { return Fname; }
    ELineType lineType() override { return LT_RS; }
    ELineSearchState getSearchState() override { return LSS_UNKNOWN; }
    bool StartFastSearch() override { return false; }
    void StopFastSearch() override {}
    // Never written to or read from the saved configuration on its own.
    bool saveToJson(TJson&) override { return false; }
    bool openFromJson(const TJson&) override { return false; }

    std::int32_t HubLineID() const { return FHubLineID; }
    void SetHubLineID(std::int32_t value) { FHubLineID = value; }

    TDevice* addDevice(std::unique_ptr<TDevice> device);
    // Behind the device with tree id pkuID, which must be on the line. nullptr when that
    // device takes no devices.
    TDevice* addDeviceToPKU(std::uint32_t pkuID, std::unique_ptr<TDevice> device);
    TLineInfo GetLineInfo() const;

private:
    std::int32_t FHubLineID = 0;
    std::string Fname;
};
