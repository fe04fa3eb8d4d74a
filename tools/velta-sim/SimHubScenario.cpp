/*
 * Looks up devices by hub id and builds a hub from a plain line scenario by repeating the
 * scenario's devices and consoles on each requested line. Each line gets a port with the same id.
 * Ids are spread in blocks of 1000 per line, so copies on different lines differ by multiples of
 * 1000.
 */
#include "SimHubScenario.h"

// A linear search in list order; with a repeated id, the first entry wins.
const TSimHubDevice* TSimHub::FindDevice(std::uint32_t id) const {
    for (const auto& d : FDevices)
        if (d.FDeviceId == id)
            return &d;
    return nullptr;
}

TSimHub SimHubFromLine(const TSimScenario& scenario, int lines) {
    TSimHub hub;
    hub.FName = scenario.FName;
    hub.FSeed = scenario.FSeed;
    for (int l = 1; l <= lines; ++l) {
        TSimHubPort port;
        port.FId = l;
        hub.FPorts.push_back(port);
        TSimHubLine line;
        line.FId = l;
        line.FPort = l;
        line.FBaudRate = scenario.FLine.FBaud;
        hub.FLines.push_back(line);
        const auto base = static_cast<std::uint32_t>((l - 1) * 1000);
        for (const auto& d : scenario.FDevices) {
            TSimHubDevice hd;
            hd.FDeviceId = base + static_cast<std::uint32_t>(d.FAddress);
            hd.FLine = l;
            hd.FDevice = d;
            hub.FDevices.push_back(hd);
        }
        // Hooked devices take ids above every line address.
        std::uint32_t next = base + 128;
        // next is shared by all consoles of one line. Two consoles with two hooked devices each
        // get 128 and 129, then 130 and 131.
        for (const auto& c : scenario.FConsoles) {
            TSimHubDevice own;
            own.FDeviceId = base + static_cast<std::uint32_t>(c.FAddress);
            own.FLine = l;
            // The console's own device starts from FOwn when present, otherwise from a default
            // TSimDevice. It always takes the console's address, type and version.
            if (c.FOwn)
                own.FDevice = *c.FOwn;
            own.FDevice.FAddress = c.FAddress;
            own.FDevice.FType = c.FType;
            own.FDevice.FVersion = c.FVersion;
            hub.FDevices.push_back(own);
            for (const auto& d : c.FDevices) {
                TSimHubDevice hooked;
                hooked.FDeviceId = next++;
                hooked.FLine = l;
                hooked.FMaster = c.FAddress;
                hooked.FDevice = d;
                hub.FDevices.push_back(hooked);
            }
        }
    }
    return hub;
}
