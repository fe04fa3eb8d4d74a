/*
 * Implements the controller. Data sources are owned in an id-keyed map, and a display list of
 * id/name wraps keeps their registration order. The selection holds tree nodes it does not own.
 * AddAdapter binds each data-source event to a private forwarding method, which fires the matching
 * listener list unchanged, and only then connects the data source. deleteAdapter disconnects,
 * tells the removal listeners, prunes the selection and erases the data source from both
 * containers. Lookups by id or index throw EItemNotFound instead of returning null.
 */
#include "core/DeviceController.h"

#include "core/Device.h"
#include "core/ItemNotFound.h"

#include <QString>
#include <algorithm>

TAdapterTreeWrap::TAdapterTreeWrap(std::int32_t id, std::string name)
    : FID(id), FName(std::move(name)) {}

TDeviceController::TDeviceController() = default;

TDeviceController::~TDeviceController() {
    // The data sources may still call back into the controller while they go.
    FSelectedList.clear();
    FAdapterList.clear();
    // The map goes last: releasing it destroys the data sources, and by then the selection and
    // display list are already empty.
    FAdapterMap.clear();
}

TDeviceController& TDeviceController::GetController() {
    // A function-local static, built on the first call and destroyed at program exit.
    static TDeviceController instance;
    return instance;
}

// Post-increment: with FFreeId 3 this returns 3 and the next call returns 4.
std::uint32_t TDeviceController::GetFreeId() {
    return FFreeId++;
}

bool TDeviceController::AddAdapter(std::unique_ptr<ITreeDevice>& adapter) {
    if (!adapter) {
        return false;
    }
    // The tree id doubles as the map key and display-list id. A duplicate returns false before the
    // pointer is moved, so the caller keeps ownership.
    const std::uint32_t treeID = adapter->TreeID();
    const auto id = static_cast<std::int32_t>(treeID);
    if (FAdapterMap.contains(id)) {
        return false;
    }
    // Keeps GetFreeId past every registered id: registering id 7 while FFreeId is 3 sets it to 8,
    // so 7 is never handed out again.
    if (treeID >= FFreeId) {
        FFreeId = treeID + 1;
    }
    // Taken before the move, because the move empties adapter.
    ITreeDevice* source = adapter.get();
    FAdapterMap.emplace(id, std::move(adapter));
    // The display name is copied now; a later change of the data source's name does not reach
    // HubExists or the list.
    FAdapterList.push_back(std::make_unique<TAdapterTreeWrap>(id, source->name()));

    // Every handler is bound before Connect, so events raised while connecting already reach the
    // listeners.
    source->SetOnFindNewDevice(TOnAddNewElement::Bind(this, &TDeviceController::FindNewDevice));
    source->SetOnLostDevice(TOnAddNewElement::Bind(this, &TDeviceController::LostDevice));
    source->SetOnNewEvent(TOnDeviceEvent::Bind(this, &TDeviceController::NewEvent));
    source->SetOnAddLine(TOnLineUpdateEvent::Bind(this, &TDeviceController::AddLine));
    source->SetOnRemoveLine(TOnLineUpdateEvent::Bind(this, &TDeviceController::RemoveLine));
    source->SetOnFastSearchEvent(TOnFastSearchEvent::Bind(this, &TDeviceController::FastSearch));
    source->SetOnAdapterError(TOnAdapterErrorEvent::Bind(this, &TDeviceController::AdapterError));

    source->Connect();
    return true;
}

// Negative ids are ignored. The id must be in both the display list and the map, otherwise nothing
// happens.
void TDeviceController::deleteAdapter(std::int32_t ID) {
    if (ID < 0) {
        return;
    }
    const auto entry = std::find_if(FAdapterList.begin(), FAdapterList.end(),
                                    [ID](const auto& wrap) { return wrap->FID == ID; });
    if (entry == FAdapterList.end()) {
        return;
    }
    const auto found = FAdapterMap.find(ID);
    if (found == FAdapterMap.end()) {
        return;
    }
    ITreeDevice* source = found->second.get();
    // Disconnected first, but still registered while the removal listeners run with its id and
    // path.
    source->Disconnect();
    const std::string path = source->GetPath();
    FAdapterUpdCallback.Fire(ID, path);

    // Selected elements of this data source would be left dangling otherwise.
    DropSelectionUnder(source);
    // The listeners may have changed the lists; look both up again.
    FAdapterMap.erase(ID);
    std::erase_if(FAdapterList, [ID](const auto& wrap) { return wrap->FID == ID; });
}

// Unlike deleteAdapter, no removal listeners are told.
void TDeviceController::clear() {
    FSelectedList.clear();
    for (const auto& [id, source] : FAdapterMap) {
        try {
            // An exception from one data source must not leave the others connected.
            source->Disconnect();
        } catch (...) {
            // Closing down goes on: every data source is released below.
        }
    }
    FAdapterList.clear();
    // Released in id order, like they were disconnected.
    for (auto& entry : FAdapterMap) {
        entry.second.reset();
    }
    FAdapterMap.clear();
}

ITreeDevice* TDeviceController::AdapterByID(std::int32_t ID) const {
    const auto found = FAdapterMap.find(ID);
    if (found == FAdapterMap.end()) {
        throw EItemNotFound("data source " + std::to_string(ID) + " not found");
    }
    return found->second.get();
}

// Indexes follow registration order, since entries are appended and erase_if keeps the order of
// the rest.
ITreeDevice* TDeviceController::AdapterByIndex(std::size_t index) const {
    if (index >= FAdapterList.size()) {
        throw EItemNotFound("display entry " + std::to_string(index) + " out of range");
    }
    return AdapterByID(FAdapterList[index]->FID);
}

std::int32_t TDeviceController::SendCommand(std::int32_t AdapterId, std::int32_t DeviceID,
                                            const TStringBytes& command,
                                            const TOnDeviceAnswer& callback) {
    // An unknown id throws here, before anything is queued.
    return AdapterByID(AdapterId)->AddAsyncCommand(DeviceID, command, callback);
}

bool TDeviceController::HubExists(const std::string& hubName) const {
    // Both sides are lowered through QString, so the match ignores case beyond ASCII. It checks
    // every display entry, not only hubs.
    const QString wanted = QString::fromStdString(hubName).toLower();
    return std::any_of(FAdapterList.begin(), FAdapterList.end(), [&wanted](const auto& wrap) {
        return QString::fromStdString(wrap->FName).toLower() == wanted;
    });
}

bool TDeviceController::HubExists(const std::string& aHost, std::int32_t aPort,
                                  const std::string& aHubTypeName) const {
    return HubExists(HubDisplayName(aHubTypeName, aHost, aPort));
}

std::string TDeviceController::HubDisplayName(const std::string& aHubTypeName,
                                              const std::string& aHost, std::int32_t aPort) {
    // Type "Hub", host "box" and port 9000 give "Hub [box:9000]".
    return aHubTypeName + " [" + aHost + ":" + std::to_string(aPort) + "]";
}

// Each Add/Remove pair below only edits the matching listener list; the fan-out order is that
// list's order.
void TDeviceController::AddFindDeviceListener(const TOnAddNewElement& listener) {
    FFindDeviceCallback.Add(listener);
}
void TDeviceController::RemoveFindDeviceListener(const TOnAddNewElement& listener) {
    FFindDeviceCallback.Remove(listener);
}
void TDeviceController::AddLostDeviceListener(const TOnAddNewElement& listener) {
    FLostDeviceCallBack.Add(listener);
}
void TDeviceController::RemoveLostDeviceListener(const TOnAddNewElement& listener) {
    FLostDeviceCallBack.Remove(listener);
}
void TDeviceController::AddNewEventListener(const TOnDeviceEvent& listener) {
    FNewEventCallback.Add(listener);
}
void TDeviceController::RemoveNewEventListener(const TOnDeviceEvent& listener) {
    FNewEventCallback.Remove(listener);
}
void TDeviceController::AddUpdateListener(const TOnFullUpdateElement& listener) {
    FFullUpdateCallback.Add(listener);
}
void TDeviceController::RemoveUpdateListener(const TOnFullUpdateElement& listener) {
    FFullUpdateCallback.Remove(listener);
}
void TDeviceController::AddAddLineListener(const TOnLineUpdateEvent& listener) {
    FAddLineCallback.Add(listener);
}
void TDeviceController::RemoveAddLineListener(const TOnLineUpdateEvent& listener) {
    FAddLineCallback.Remove(listener);
}
void TDeviceController::AddRemoveLineListener(const TOnLineUpdateEvent& listener) {
    FRemoveLineCallback.Add(listener);
}
void TDeviceController::RemoveRemoveLineListener(const TOnLineUpdateEvent& listener) {
    FRemoveLineCallback.Remove(listener);
}
void TDeviceController::AddFastSearchEventCallback(const TOnFastSearchEvent& listener) {
    FFastSearchCallback.Add(listener);
}
void TDeviceController::RemoveFastSearchEventCallback(const TOnFastSearchEvent& listener) {
    FFastSearchCallback.Remove(listener);
}
void TDeviceController::AddAdapterErrCallback(const TOnAdapterErrorEvent& listener) {
    FAdapterErrCallback.Add(listener);
}
void TDeviceController::RemoveAdapterErrCallback(const TOnAdapterErrorEvent& listener) {
    FAdapterErrCallback.Remove(listener);
}
void TDeviceController::AddAdapterRemoveCallback(const TOnAdapterUpdateEvent& listener) {
    FAdapterUpdCallback.Add(listener);
}
void TDeviceController::RemoveAdapterRemoveCallback(const TOnAdapterUpdateEvent& listener) {
    FAdapterUpdCallback.Remove(listener);
}

TOnFullUpdateElement TDeviceController::UpdateParamHook() {
    // Copied into every element built: a copy that needs no allocation.
    return TOnFullUpdateElement::Bind<&TDeviceController::FullUpdate>(this);
}

void TDeviceController::FullUpdate(TDeviceElement* element) {
    FFullUpdateCallback.Fire(element);
}

// These handlers are what AddAdapter binds into each data source; each passes its arguments
// unchanged to every listener of its kind.
void TDeviceController::FindNewDevice(std::int32_t AdapterId, std::int32_t ID,
                                      std::int32_t deviceType, const std::string& deviceVersion,
                                      const std::string& path) {
    FFindDeviceCallback.Fire(AdapterId, ID, deviceType, deviceVersion, path);
}

void TDeviceController::LostDevice(std::int32_t AdapterId, std::int32_t ID, std::int32_t deviceType,
                                   const std::string& deviceVersion, const std::string& path) {
    FLostDeviceCallBack.Fire(AdapterId, ID, deviceType, deviceVersion, path);
}

void TDeviceController::NewEvent(std::int32_t AdapterId, const std::string& path,
                                 TDateTime datetime, const std::string& description,
                                 const TStringBytes& RAWData) {
    FNewEventCallback.Fire(AdapterId, path, datetime, description, RAWData);
}

void TDeviceController::AddLine(std::int32_t AdapterId, std::int32_t ID, const std::string& path) {
    FAddLineCallback.Fire(AdapterId, ID, path);
}

void TDeviceController::RemoveLine(std::int32_t AdapterId, std::int32_t ID,
                                   const std::string& path) {
    FRemoveLineCallback.Fire(AdapterId, ID, path);
}

void TDeviceController::FastSearch(std::int32_t AdapterId, std::int32_t ID, std::uint8_t CurrAddr,
                                   const std::string& path) {
    FFastSearchCallback.Fire(AdapterId, ID, CurrAddr, path);
}

void TDeviceController::AdapterError(std::int32_t aAdapterID, std::int32_t aErrID,
                                     const std::string& aError) {
    FAdapterErrCallback.Fire(aAdapterID, aErrID, aError);
}

// A selected node is dropped when node is the node itself or any of its ancestors. Example: with E
// under device D under data source S and F under another data source, dropping under S removes E
// and keeps F. The parent chains must still be valid while this runs.
void TDeviceController::DropSelectionUnder(const ITreeInterface* node) {
    std::erase_if(FSelectedList, [node](const ITreeInterface* selected) {
        for (const ITreeInterface* p = selected; p != nullptr; p = p->Parent()) {
            if (p == node) {
                return true;
            }
        }
        return false;
    });
}
