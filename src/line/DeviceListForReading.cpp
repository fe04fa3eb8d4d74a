#include "line/DeviceListForReading.h"

int TDeviceListForReading::Add(std::uint32_t deviceAddress, std::int32_t deviceType,
                               std::int64_t rpcCommandId) {
    std::lock_guard lock(FLock);
    for (const auto& item : FItems) {
        if (item.Address == deviceAddress) {
            return -1;
        }
    }
    TDeviceItem item;
    item.Index = static_cast<std::int32_t>(FItems.size());
    item.Address = deviceAddress;
    item.DeviceType = deviceType;
    item.RPCCommandID = rpcCommandId;
    FItems.push_back(item);
    return item.Index;
}

void TDeviceListForReading::Delete(std::uint32_t deviceAddress) {
    std::lock_guard lock(FLock);
    std::erase_if(FItems, [&](const TDeviceItem& i) { return i.Address == deviceAddress; });
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        FItems[i].Index = static_cast<std::int32_t>(i);
    }
}

int TDeviceListForReading::GetItemIndexOfAddress(std::uint32_t deviceAddress,
                                                 bool withoutReader) const {
    std::lock_guard lock(FLock);
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const std::uint32_t a = FItems[i].Address;
        if (a == deviceAddress || (withoutReader && (a & ~0xFFu) == (deviceAddress & ~0xFFu))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TDeviceListForReading::CheckAddrFromReady(std::uint32_t address, std::uint8_t markerType) {
    if (markerType != 2) {
        return;
    }
    std::lock_guard lock(FLock);
    const bool withDevice = (address & 0x00FFFF00u) != 0;
    for (auto& item : FItems) {
        const bool match =
            withDevice ? (item.Address & ~0xFFu) == (address & ~0xFFu) : item.Address == address;
        if (match) {
            item.FReady = true;
            return;
        }
    }
}

void TDeviceListForReading::Assign(const TDeviceListForReading& other) {
    if (&other == this) {
        return;
    }
    std::scoped_lock lock(FLock, other.FLock);
    FItems = other.FItems;
}

void TDeviceListForReading::Clear() {
    std::lock_guard lock(FLock);
    FItems.clear();
}

bool TDeviceListForReading::GetItem(int index, TDeviceItem& item) const {
    std::lock_guard lock(FLock);
    if (index < 0 || index >= static_cast<int>(FItems.size())) {
        return false;
    }
    item = FItems[static_cast<std::size_t>(index)];
    return true;
}

void TDeviceListForReading::SetItem(int index, const TDeviceItem& item) {
    std::lock_guard lock(FLock);
    if (index >= 0 && index < static_cast<int>(FItems.size())) {
        FItems[static_cast<std::size_t>(index)] = item;
    }
}

int TDeviceListForReading::Count() const {
    std::lock_guard lock(FLock);
    return static_cast<int>(FItems.size());
}
