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
    FPortList.reserve(sResult.size());
    for (const auto& item : sResult) {
        auto port = ReadHubPort(item);
        if (!port) {
            continue;
        }
        const std::int32_t owner = port->owner;
        FPortList.push_back(std::make_unique<THubPortType>(std::move(*port)));
        if (owner != -1 && GetBusById(owner) == nullptr) {
            FMaxLineId = std::max(FMaxLineId, owner);
            auto bus = std::make_unique<THubBusType>();
            bus->Id = owner;
            AppendBus(std::move(bus));
        }
    }
}

void THubAdapt::FillBusList(const THubJson& sResult, const TBubBusTimings& defTimings,
                            const TBusOptions& defOptions) {
    ClearBuses();
    if (!sResult.is_array()) {
        return;
    }
    FBusList.reserve(sResult.size());
    for (const auto& item : sResult) {
        checkListBusItem(item, defTimings, defOptions);
    }
}

THubBusType* THubAdapt::checkListBusItem(const THubJson& Item, const TBubBusTimings& defTimings,
                                         const TBusOptions& defOptions) {
    auto bus = ReadHubBus(Item, defTimings, defOptions);
    if (!bus) {
        return nullptr;
    }
    if (THubBusType* known = GetBusById(bus->Id)) {
        *known = std::move(*bus);
        return known;
    }
    return AppendBus(std::make_unique<THubBusType>(std::move(*bus)));
}

void THubAdapt::FillDevList(const THubJson& sResult) {
    FDevList.clear();
    FDevIndex.clear();
    if (!sResult.is_array()) {
        return;
    }
    FDevList.reserve(sResult.size());
    for (const auto& item : sResult) {
        checkListDevItem(item, hdsUnknown);
    }
}

THubDevType* THubAdapt::checkListDevItem(const THubJson& Item, THubDeviceState dState) {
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
        ApplyPath(*known, item->path);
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
    THubDevType* added = device.get();
    FDevList.push_back(std::move(device));
    FDevIndex.emplace(added->Id, added);
    return added;
}

void THubAdapt::DelBusItem(std::int32_t Id) {
    RemoveFirst(FBusList, FBusIndex, Id, &THubBusType::Id);
}

void THubAdapt::DelDevItem(std::uint32_t Id) {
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
