#include "SimHubScenario.h"

const TSimHubDevice* TSimHub::FindDevice(std::uint32_t id) const {
    for (const auto& d : FDevices)
        if (d.FDeviceId == id)
            return &d;
    return nullptr;
}

TSimHub SimHubFromLine(const TSimScenario& scenario) {
    TSimHub hub;
    hub.FName = scenario.FName;
    hub.FSeed = scenario.FSeed;
    hub.FPorts.push_back(TSimHubPort{});
    TSimHubLine line;
    line.FPort = 1;
    line.FBaudRate = scenario.FLine.FBaud;
    hub.FLines.push_back(line);
    for (const auto& d : scenario.FDevices) {
        TSimHubDevice hd;
        hd.FDeviceId = static_cast<std::uint32_t>(d.FAddress);
        hd.FDevice = d;
        hub.FDevices.push_back(hd);
    }
    // Hooked devices take ids above every line address.
    std::uint32_t next = 128;
    for (const auto& c : scenario.FConsoles) {
        TSimHubDevice own;
        own.FDeviceId = static_cast<std::uint32_t>(c.FAddress);
        if (c.FOwn)
            own.FDevice = *c.FOwn;
        own.FDevice.FAddress = c.FAddress;
        own.FDevice.FType = c.FType;
        own.FDevice.FVersion = c.FVersion;
        hub.FDevices.push_back(own);
        for (const auto& d : c.FDevices) {
            TSimHubDevice hooked;
            hooked.FDeviceId = next++;
            hooked.FMaster = c.FAddress;
            hooked.FDevice = d;
            hub.FDevices.push_back(hooked);
        }
    }
    return hub;
}
