#pragma once
// The reading list: devices whose readers deliver card codes through the session. Each entry
// is addressed as port * 2^24 + device address * 2^8 + reader number.

#include <cstdint>
#include <mutex>
#include <vector>

struct TDeviceItem {
    std::int32_t Index = 0;
    std::uint32_t Address = 0;
    std::int32_t DeviceType = 0;
    bool FReady = false;
    std::int64_t RPCCommandID = 0;
};

class TDeviceListForReading {
public:
    static std::uint32_t PackAddress(int port, int device, int reader) {
        return (static_cast<std::uint32_t>(port & 0xFF) << 24) |
               (static_cast<std::uint32_t>(device & 0xFFFF) << 8) |
               static_cast<std::uint32_t>(reader & 0xFF);
    }

    // -1 for an address already listed, else the new entry's index.
    int Add(std::uint32_t deviceAddress, std::int32_t deviceType, std::int64_t rpcCommandId);
    void Delete(std::uint32_t deviceAddress);
    // Exact match, or with `withoutReader` a match that ignores the reader byte; -1 if none.
    int GetItemIndexOfAddress(std::uint32_t deviceAddress, bool withoutReader) const;
    // Marks an entry ready; only for markers whose type byte is 2.
    void CheckAddrFromReady(std::uint32_t address, std::uint8_t markerType);
    void Assign(const TDeviceListForReading& other);
    void Clear();
    bool GetItem(int index, TDeviceItem& item) const;
    void SetItem(int index, const TDeviceItem& item);
    int Count() const;

private:
    mutable std::mutex FLock;
    std::vector<TDeviceItem> FItems;
};
