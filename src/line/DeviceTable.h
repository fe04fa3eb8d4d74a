#pragma once
// Per-address knowledge of one line: poll weight, type, version, loader flag, loss
// tracking and request statistics. Addresses 1..127; entry 128 of the weight table is
// the weight of the search entry. Not locked: the session guards it.

#include "line/LoopSchedule.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>

using TSteadyTime = std::chrono::steady_clock::time_point;

// Values of the weight table besides the weights 0..16.
constexpr std::uint8_t DEV_SEARCHING = 2; // being searched on request
constexpr std::uint8_t DEV_NONE = 128;    // no device at this address
constexpr std::uint8_t DEV_SILENT = 255;  // stopped answering or answered wrongly
constexpr std::uint16_t TYPE_NONE = 128;
constexpr std::uint16_t TYPE_LOST = 129;
constexpr std::uint32_t VERSION_SEARCHING = 255;
constexpr std::uint32_t VERSION_CLEARED = 128;

struct TAddressStatistic {
    std::uint32_t Requests = 0;
    std::uint32_t Unanswered = 0;
    double LastBadRatio = 0;       // unanswered share at the last check, per cent
    TSteadyTime LastBadLoopNotice; // zero: never
};

class TDeviceTable {
public:
    TDeviceTable() { Init(); }

    // Every address: no device, type 128 (so lost), version 0, not in loader.
    void Init();

    static bool ValidAddress(int addr) { return addr >= 1 && addr <= 127; }

    // Address 0 and addresses above 127 read as type 0 and are never written. Types 128 and
    // 129 put the address among the lost ones; any other type stamps the last answer time.
    std::uint16_t GetDeviceType(int addr) const;
    void SetDeviceType(int addr, std::uint16_t type, TSteadyTime now);

    // Poll weight given to a device of this type by the foreground check of an address
    // (`current` stays when the type has no entry) and by the search's identification.
    static std::uint8_t TestAddressWeight(std::uint16_t type, std::uint8_t current);
    static std::uint8_t IdentificationWeight(std::uint16_t type);

    bool IsLost(int addr) const { return PostLostDevice.test(static_cast<std::size_t>(addr)); }
    // A device that is known and not lost nor marked 128/129/255 (used when offering keys).
    bool IsPresent(int addr) const;
    void ClearStatistic(int addr) { Statistic[addr] = {}; }
    bool HasAnswered(int addr) const { return LastAnswerTime[addr] != TSteadyTime{}; }

    TWeightTable Devices{};
    std::array<std::uint16_t, 129> fDeviceTypes{};
    std::array<std::uint32_t, 129> DeviceVersions{};
    std::array<bool, 129> DeviceInLoader{};
    std::bitset<256> PostLostDevice;
    std::bitset<256> FirstLostDevice;
    std::array<TSteadyTime, 129> LastAnswerTime{};
    std::array<std::uint32_t, 129> NoAnswerCount{};
    std::array<std::uint32_t, 129> ContractNoAnswer{};
    std::array<TAddressStatistic, 129> Statistic{};
};
