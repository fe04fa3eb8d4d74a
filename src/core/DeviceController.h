#pragma once
// TDeviceController: the one registry of data sources and the one switchboard of
// notifications. Data sources raise each event once; the controller passes it on to every
// listener of that kind in registration order. Windows and elements send commands to a
// device through it by data-source id and device handle, and share the user's selection
// of elements through it.

#include "core/CallBackInterfaces.h"
#include "core/TreeDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One entry of the display list: a data source as the windows show it.
class TAdapterTreeWrap {
public:
    TAdapterTreeWrap(std::int32_t id, std::string name);

    std::int32_t FID;
    std::string FName;
};

class TDeviceController {
public:
    using TAdapterList = std::vector<std::unique_ptr<TAdapterTreeWrap>>;
    using TAdapterMap = std::map<std::int32_t, std::unique_ptr<ITreeDevice>>;
    using TSelectedList = std::vector<ITreeInterface*>;

    // Tests make their own controllers; the program uses GetController.
    TDeviceController();
    ~TDeviceController();
    TDeviceController(const TDeviceController&) = delete;
    TDeviceController& operator=(const TDeviceController&) = delete;

    static TDeviceController& GetController();

    // Hands out the next tree id for a new data source.
    std::uint32_t GetFreeId();
    // Registers, wires and connects the data source. The pointer is emptied only when the
    // data source is taken: when its id is already registered the result is false and the
    // caller still owns it.
    bool AddAdapter(std::unique_ptr<ITreeDevice>& adapter);
    template <class T> bool AddAdapter(std::unique_ptr<T>& adapter) {
        std::unique_ptr<ITreeDevice> base(adapter.release());
        const bool taken = AddAdapter(base);
        adapter.reset(static_cast<T*>(base.release()));
        return taken;
    }
    // Disconnects the data source, tells the data-source-removed listeners and releases it.
    void deleteAdapter(std::int32_t ID);
    // Drops the selection and every data source (disconnected first); listeners stay.
    void clear();
    bool CanAddAdapter() const { return true; }
    // Throws EItemNotFound for an id that is not registered.
    ITreeDevice* AdapterByID(std::int32_t ID) const;
    // The data source of display entry index; throws EItemNotFound past the end.
    ITreeDevice* AdapterByIndex(std::size_t index) const;
    // AddAsyncCommand of data source AdapterId: a command number >= 0, or negative when
    // not queued. Throws EItemNotFound for an id that is not registered.
    std::int32_t SendCommand(std::int32_t AdapterId, std::int32_t DeviceID,
                             const TStringBytes& command, const TOnDeviceAnswer& callback);

    // The local lines as a saved configuration; false (and nothing written) when a data
    // source cannot describe itself or the file cannot be written. The file is replaced in
    // one step, so a failed write leaves the old one.
    bool SaveConfigToFile(const std::string& fileName);
    // Resets to the local data source without lines, then opens the saved lines. True
    // only when every adapter object and every line in it was loaded.
    bool LoadConfigFromFile(const std::string& fileName);

    // A display entry named so, compared without case.
    bool HubExists(const std::string& hubName) const;
    // The same for the display name a hub of that type gives itself.
    bool HubExists(const std::string& aHost, std::int32_t aPort,
                   const std::string& aHubTypeName) const;
    // "<type> [<host>:<port>]", the display name of a hub data source.
    static std::string HubDisplayName(const std::string& aHubTypeName, const std::string& aHost,
                                      std::int32_t aPort);

    const TAdapterList& AdapterList() const { return FAdapterList; }
    const TAdapterMap& AdapterMap() const { return FAdapterMap; }
    // The elements the user selected; never owned.
    TSelectedList& SelectedList() { return FSelectedList; }
    const TSelectedList& SelectedList() const { return FSelectedList; }

    void AddFindDeviceListener(const TOnAddNewElement& listener);
    void RemoveFindDeviceListener(const TOnAddNewElement& listener);
    void AddLostDeviceListener(const TOnAddNewElement& listener);
    void RemoveLostDeviceListener(const TOnAddNewElement& listener);
    void AddNewEventListener(const TOnDeviceEvent& listener);
    void RemoveNewEventListener(const TOnDeviceEvent& listener);
    void AddUpdateListener(const TOnFullUpdateElement& listener);
    void RemoveUpdateListener(const TOnFullUpdateElement& listener);
    void AddAddLineListener(const TOnLineUpdateEvent& listener);
    void RemoveAddLineListener(const TOnLineUpdateEvent& listener);
    void AddRemoveLineListener(const TOnLineUpdateEvent& listener);
    void RemoveRemoveLineListener(const TOnLineUpdateEvent& listener);
    void AddFastSearchEventCallback(const TOnFastSearchEvent& listener);
    void RemoveFastSearchEventCallback(const TOnFastSearchEvent& listener);
    void AddAdapterErrCallback(const TOnAdapterErrorEvent& listener);
    void RemoveAdapterErrCallback(const TOnAdapterErrorEvent& listener);
    void AddAdapterRemoveCallback(const TOnAdapterUpdateEvent& listener);
    void RemoveAdapterRemoveCallback(const TOnAdapterUpdateEvent& listener);

    // The element-updated fan-out. The device builder gives this hook to every element it
    // builds as the element's OnUpdate, so finished updates reach the update listeners.
    TOnFullUpdateElement UpdateParamHook();
    void FullUpdate(TDeviceElement* element);

private:
    // Selection emptied, every data source but 0 deleted, data source 0 cleared.
    void ResetToLocalDataSource();
    void FindNewDevice(std::int32_t AdapterId, std::int32_t ID, std::int32_t deviceType,
                       const std::string& deviceVersion, const std::string& path);
    void LostDevice(std::int32_t AdapterId, std::int32_t ID, std::int32_t deviceType,
                    const std::string& deviceVersion, const std::string& path);
    void NewEvent(std::int32_t AdapterId, const std::string& path, TDateTime datetime,
                  const std::string& description, const TStringBytes& RAWData);
    void AddLine(std::int32_t AdapterId, std::int32_t ID, const std::string& path);
    void RemoveLine(std::int32_t AdapterId, std::int32_t ID, const std::string& path);
    void FastSearch(std::int32_t AdapterId, std::int32_t ID, std::uint8_t CurrAddr,
                    const std::string& path);
    void AdapterError(std::int32_t aAdapterID, std::int32_t aErrID, const std::string& aError);
    void DropSelectionUnder(const ITreeInterface* node);

    TAdapterList FAdapterList;
    TAdapterMap FAdapterMap;
    TSelectedList FSelectedList;
    TListenerList<void(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                       const std::string&)>
        FFindDeviceCallback;
    TListenerList<void(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                       const std::string&)>
        FLostDeviceCallBack;
    TListenerList<void(std::int32_t, const std::string&, TDateTime, const std::string&,
                       const TStringBytes&)>
        FNewEventCallback;
    TListenerList<void(TDeviceElement*)> FFullUpdateCallback;
    TListenerList<void(std::int32_t, std::int32_t, const std::string&)> FAddLineCallback;
    TListenerList<void(std::int32_t, std::int32_t, const std::string&)> FRemoveLineCallback;
    // Kept for line-changed listeners; nothing adds to it or raises it.
    TListenerList<void(std::int32_t, std::int32_t, const std::string&)> FUpdateLineCallback;
    TListenerList<void(std::int32_t, std::int32_t, std::uint8_t, const std::string&)>
        FFastSearchCallback;
    TListenerList<void(std::int32_t, std::int32_t, const std::string&)> FAdapterErrCallback;
    TListenerList<void(std::int32_t, const std::string&)> FAdapterUpdCallback;
    std::uint32_t FFreeId = 0;
};

// The process-wide controller.
inline TDeviceController& GetController() {
    return TDeviceController::GetController();
}
