#pragma once
// THubAdapt: the configuration lists of one hub (ports, lines, devices) in the hub's
// order, rebuilt from list answers and updated in place by single entries. Lookups by id
// go through an index, so lists of any size are read in linear time. The lists are held
// to the protocol's address limits (HubListBounds.h): entries beyond them are skipped, and
// OnLimitWarning is told once per list answer, or once between list answers for single
// entries.

#include "common/StringBytes.h"
#include "hub/HubConfigJson.h"
#include "hub/HubConfigTypes.h"
#include "hub/HubListBounds.h"
#include "hub/HubQueryType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class THubAdapt {
public:
    template <class T> using TList = std::vector<std::unique_ptr<T>>;
    // Sends one request (method by its query type, an optional positional array); the
    // request id, negative when nothing was sent.
    using TAddQueryType =
        std::function<std::int32_t(TjqType qType, std::uint32_t IdItem, std::optional<THubJson>)>;

    THubAdapt() = default;
    THubAdapt(const THubAdapt&) = delete;
    THubAdapt& operator=(const THubAdapt&) = delete;

    TAddQueryType AddQuery;
    // Entries were skipped for the limits: the warning's text.
    std::function<void(const std::string& text)> OnLimitWarning;

    std::int32_t GetPortList();
    std::int32_t GetBusList();
    std::int32_t GetDevList();
    // "Adapter.Device.sendCommand" with the hub's device id and the command bytes.
    std::int32_t SendRaw(std::uint32_t DevId, const TStringBytes& cmd);

    void FillPortList(const THubJson& sResult);
    void FillBusList(const THubJson& sResult, const TBubBusTimings& defTimings,
                     const TBusOptions& defOptions);
    void FillDevList(const THubJson& sResult);
    // Adds or updates one line; nullptr when the item has no id or no line fits any more.
    THubBusType* checkListBusItem(const THubJson& Item, const TBubBusTimings& defTimings,
                                  const TBusOptions& defOptions);
    // Adds or updates one device; nullptr when the item is unusable, unknown and neither
    // active nor stored on the hub, or new at a place that is full.
    THubDevType* checkListDevItem(const THubJson& Item, THubDeviceState dState);
    void DelBusItem(std::int32_t Id);
    void DelDevItem(std::uint32_t Id);
    // Empties all three lists (the counters stay).
    void Clear();

    THubPortType* GetPortById(std::int32_t Id) const;
    THubBusType* GetBusById(std::int32_t Id) const;
    // nullptr for a negative id.
    THubDevType* GetDevById(std::int64_t Id) const;

    const TList<THubPortType>& PortList() const { return FPortList; }
    const TList<THubBusType>& BusList() const { return FBusList; }
    const TList<THubDevType>& DevList() const { return FDevList; }
    std::int32_t MaxLineId() const { return FMaxLineId; }
    std::uint32_t MaxDevId() const { return FMaxDevId; }

private:
    THubBusType* AppendBus(std::unique_ptr<THubBusType> bus);
    void ClearBuses();
    // skipped: counts the entries the limits leave out; nullptr for a single entry, which
    // warns on its own.
    THubBusType* CheckBusItem(const THubJson& Item, const TBubBusTimings& defTimings,
                              const TBusOptions& defOptions, std::size_t* skipped);
    THubDevType* CheckDevItem(const THubJson& Item, THubDeviceState dState, std::size_t* skipped);
    void Warn(bool& warned, const std::string& text);

    std::int32_t FMaxLineId = 0;
    std::uint32_t FMaxDevId = 0;
    TList<THubPortType> FPortList;
    TList<THubBusType> FBusList;
    TList<THubDevType> FDevList;
    // The first entry with each id.
    std::unordered_map<std::int32_t, THubBusType*> FBusIndex;
    std::unordered_map<std::uint32_t, THubDevType*> FDevIndex;
    THubDevicePlaces FPlaces;
    bool FLinesWarned = false;
    bool FDevicesWarned = false;
};
