#include "line/DeviceTable.h"

namespace {
// Weights by device type 0..16.
constexpr std::array<std::uint8_t, 17> TestAddressRow = {1, 4, 4, 1, 8, 8, 0, 8, 1,
                                                         4, 1, 4, 2, 2, 8, 1, 8};
constexpr std::array<std::uint8_t, 17> IdentificationRow = {1, 4, 4, 1, 8, 8, 0, 8, 1,
                                                            4, 1, 4, 2, 1, 4, 4, 4};
} // namespace

void TDeviceTable::Init() {
    const std::uint8_t search = Devices[128];
    Devices.fill(DEV_NONE);
    Devices[128] = search;
    fDeviceTypes.fill(TYPE_NONE);
    DeviceVersions.fill(0);
    DeviceInLoader.fill(false);
    PostLostDevice.set();
    FirstLostDevice.set();
    NoAnswerCount.fill(0);
    ContractNoAnswer.fill(0);
    Statistic.fill({});
}

std::uint16_t TDeviceTable::GetDeviceType(int addr) const {
    return ValidAddress(addr) ? fDeviceTypes[addr] : 0;
}

void TDeviceTable::SetDeviceType(int addr, std::uint16_t type, TSteadyTime now) {
    if (!ValidAddress(addr)) {
        return;
    }
    fDeviceTypes[addr] = type;
    if (type == TYPE_NONE || type == TYPE_LOST) {
        PostLostDevice.set(static_cast<std::size_t>(addr));
    } else {
        LastAnswerTime[addr] = now;
    }
}

std::uint8_t TDeviceTable::TestAddressWeight(std::uint16_t type, std::uint8_t current) {
    return type < TestAddressRow.size() ? TestAddressRow[type] : current;
}

std::uint8_t TDeviceTable::IdentificationWeight(std::uint16_t type) {
    return type < IdentificationRow.size() ? IdentificationRow[type] : 4;
}

bool TDeviceTable::IsPresent(int addr) const {
    if (!ValidAddress(addr) || IsLost(addr)) {
        return false;
    }
    const std::uint8_t w = Devices[addr];
    return w != DEV_NONE && w != 129 && w != DEV_SILENT;
}
