#include "hub/HubAdapt.h"

#include "hub/HubDevicePath.h"

#include <algorithm>

namespace {

template <class T, class Key>
void RemoveFirst(THubAdapt::TList<T>& list, std::unordered_map<Key, T*>& index, Key id,
                 Key T::*field) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return (*e).*field == id; });
    if (it == list.end()) {
        return;
    }
    list.erase(it);
    index.erase(id);
    // A later duplicate of the id becomes the first one.
    const auto next =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return (*e).*field == id; });
    if (next != list.end()) {
        index.emplace(id, next->get());
    }
}

void ApplyPath(THubDevType& device, const std::string& path) {
    // A path that names no place keeps the place known before (none for a new entry).
    const THubDevicePath place = ReadHubDevicePath(path);
    if (place.Line) {
        device.bus = *place.Line;
    }
    if (place.Master) {
        device.master = *place.Master;
    }
    if (place.Address) {
        device.Addr = *place.Address;
    }
}

} // namespace

std::int32_t THubAdapt::GetPortList() {
    return AddQuery ? AddQuery(jqtportList, 0, std::nullopt) : -1;
}

std::int32_t THubAdapt::GetBusList() {
    return AddQuery ? AddQuery(jqtbusList, 0, std::nullopt) : -1;
}

std::int32_t THubAdapt::GetDevList() {
    return AddQuery ? AddQuery(jqtDevList, 0, std::nullopt) : -1;
}

std::int32_t THubAdapt::SendRaw(std::uint32_t DevId, const TStringBytes& cmd) {
    if (!AddQuery) {
        return -1;
    }
    THubJson bytes = THubJson::array();
    for (std::size_t i = 1; i <= cmd.Size(); ++i) {
        bytes.push_back(cmd[i]);
    }
    return AddQuery(jqtrawCmd, 0, THubJson::array({DevId, std::move(bytes)}));
}

void THubAdapt::Clear() {
    FPortList.clear();
    ClearBuses();
    FDevList.clear();
    FDevIndex.clear();
    FPlaces.Clear();
}

void THubAdapt::Warn(bool& warned, const std::string& text) {
    if (warned) {
        return;
    }
    warned = true;
    if (OnLimitWarning) {
        OnLimitWarning(text);
    }
}

void THubAdapt::ClearBuses() {
    FBusList.clear();
    FBusIndex.clear();
}

THubBusType* THubAdapt::AppendBus(std::unique_ptr<THubBusType> bus) {
    THubBusType* added = bus.get();
    FBusList.push_back(std::move(bus));
    FBusIndex.emplace(added->Id, added);
    return added;
}

void THubAdapt::FillPortList(const THubJson& sResult) {
    FPortList.clear();
    if (!sResult.is_array()) {
        return;
    }
    FPortList.reserve(std::min(sResult.size(), HubMaxLines));
    std::size_t skipped = 0;
    for (const auto& item : sResult) {
        auto port = ReadHubPort(item);
        if (!port) {
            continue;
        }
        // Each port serves at most one line.
        if (FPortList.size() >= HubMaxLines) {
            ++skipped;
            continue;
        }
        const std::int32_t owner = port->owner;
        FPortList.push_back(std::make_unique<THubPortType>(std::move(*port)));
        if (owner != -1 && GetBusById(owner) == nullptr && FBusList.size() < HubMaxLines) {
            FMaxLineId = std::max(FMaxLineId, owner);
            auto bus = std::make_unique<THubBusType>();
            bus->Id = owner;
            AppendBus(std::move(bus));
        }
    }
    if (skipped > 0) {
        bool warned = false;
        Warn(warned, HubSkippedLinesText(skipped));
    }
}

void THubAdapt::FillBusList(const THubJson& sResult, const TBubBusTimings& defTimings,
                            const TBusOptions& defOptions) {
    ClearBuses();
    FLinesWarned = false;
    if (!sResult.is_array()) {
        return;
    }
    FBusList.reserve(std::min(sResult.size(), HubMaxLines));
    std::size_t skipped = 0;
    for (const auto& item : sResult) {
        CheckBusItem(item, defTimings, defOptions, &skipped);
    }
    if (skipped > 0) {
        Warn(FLinesWarned, HubSkippedLinesText(skipped));
    }
}

THubBusType* THubAdapt::checkListBusItem(const THubJson& Item, const TBubBusTimings& defTimings,
                                         const TBusOptions& defOptions) {
    return CheckBusItem(Item, defTimings, defOptions, nullptr);
}

THubBusType* THubAdapt::CheckBusItem(const THubJson& Item, const TBubBusTimings& defTimings,
                                     const TBusOptions& defOptions, std::size_t* skipped) {
    auto bus = ReadHubBus(Item, defTimings, defOptions);
    if (!bus) {
        return nullptr;
    }
    if (THubBusType* known = GetBusById(bus->Id)) {
        *known = std::move(*bus);
        return known;
    }
    if (FBusList.size() >= HubMaxLines) {
        if (skipped != nullptr) {
            ++*skipped;
        } else {
            Warn(FLinesWarned, HubSkippedLinesText(1));
        }
        return nullptr;
    }
    return AppendBus(std::make_unique<THubBusType>(std::move(*bus)));
}

void THubAdapt::FillDevList(const THubJson& sResult) {
    FDevList.clear();
    FDevIndex.clear();
    FPlaces.Clear();
    FDevicesWarned = false;
    if (!sResult.is_array()) {
        return;
    }
    std::size_t skipped = 0;
    for (const auto& item : sResult) {
        CheckDevItem(item, hdsUnknown, &skipped);
    }
    if (skipped > 0) {
        Warn(FDevicesWarned, HubSkippedDevicesText(skipped));
    }
}

THubDevType* THubAdapt::checkListDevItem(const THubJson& Item, THubDeviceState dState) {
    return CheckDevItem(Item, dState, nullptr);
}

THubDevType* THubAdapt::CheckDevItem(const THubJson& Item, THubDeviceState dState,
                                     std::size_t* skipped) {
    const auto item = ReadHubDeviceItem(Item);
    if (!item) {
        return nullptr;
    }
    FMaxDevId = std::max(FMaxDevId, item->deviceId);
    if (THubDevType* known = GetDevById(item->deviceId)) {
        if (item->active) {
            known->dType = item->type;
            known->dVer = item->firmware;
        } else {
            known->dState = hdsOffline;
        }
        if (item->storeInDB) {
            known->dType = item->dbType;
            known->dVer = item->dbFirmware;
        }
        // A device that moves keeps its entry even into a full place: the count of entries
        // does not grow.
        FPlaces.Remove(known->bus, known->master);
        ApplyPath(*known, item->path);
        FPlaces.Add(known->bus, known->master);
        return known;
    }
    if (!item->active && !item->storeInDB) {
        return nullptr;
    }
    auto device = std::make_unique<THubDevType>();
    device->Id = item->deviceId;
    if (item->active) {
        device->dType = item->type;
        device->dVer = item->firmware;
        device->dState = dState;
    } else {
        device->dState = hdsOffline;
    }
    if (item->storeInDB) {
        device->dType = item->dbType;
        device->dVer = item->dbFirmware;
    }
    ApplyPath(*device, item->path);
    if (!FPlaces.Fits(device->bus, device->master)) {
        if (skipped != nullptr) {
            ++*skipped;
        } else {
            Warn(FDevicesWarned, HubSkippedDevicesText(1));
        }
        return nullptr;
    }
    FPlaces.Add(device->bus, device->master);
    THubDevType* added = device.get();
    FDevList.push_back(std::move(device));
    FDevIndex.emplace(added->Id, added);
    return added;
}

void THubAdapt::DelBusItem(std::int32_t Id) {
    RemoveFirst(FBusList, FBusIndex, Id, &THubBusType::Id);
}

void THubAdapt::DelDevItem(std::uint32_t Id) {
    if (const THubDevType* device = GetDevById(Id)) {
        FPlaces.Remove(device->bus, device->master);
    }
    RemoveFirst(FDevList, FDevIndex, Id, &THubDevType::Id);
}

THubPortType* THubAdapt::GetPortById(std::int32_t Id) const {
    const auto it = std::find_if(FPortList.begin(), FPortList.end(),
                                 [Id](const auto& port) { return port->Id == Id; });
    return it == FPortList.end() ? nullptr : it->get();
}

THubBusType* THubAdapt::GetBusById(std::int32_t Id) const {
    const auto found = FBusIndex.find(Id);
    return found == FBusIndex.end() ? nullptr : found->second;
}

THubDevType* THubAdapt::GetDevById(std::int64_t Id) const {
    if (Id < 0 || Id > static_cast<std::int64_t>(UINT32_MAX)) {
        return nullptr;
    }
    const auto found = FDevIndex.find(static_cast<std::uint32_t>(Id));
    return found == FDevIndex.end() ? nullptr : found->second;
}
