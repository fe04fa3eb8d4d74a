#pragma once
// ITreeDevice: a data source (the local serial lines, or one network hub). It holds the
// lines, reaches devices by their handle and raises its events once each; the controller
// fans them out to the windows.
//
// Concrete data sources that override the virtual AddEthernetLine should add
// `using ITreeDevice::AddEthernetLine;` to keep the "host:port" overload visible.

#include "core/CallBackInterfaces.h"
#include "core/LineTypes.h"
#include "core/TreeInterface.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class ITreeDevice : public ITreeInterface {
public:
    using TJson = nlohmann::ordered_json;

    explicit ITreeDevice(std::uint32_t treeID = 0, ITreeInterface* parent = nullptr);
    ~ITreeDevice() override;

    ETreeElementLevel level() const override { return TEL_Adapter; }

    virtual bool IsSupportedLineType(ELineType lineType) = 0;
    virtual bool IsSupportedProtocol(ELineType lineType, EProtocolType protocol) = 0;
    virtual bool IsSafeReadEvent(ELineType lineType, EProtocolType protocol);
    virtual bool IsSupportNoReadEvent(ELineType lineType, EProtocolType protocol);
    virtual bool IsSupportedBaudrateSetup(ELineType lineType, EProtocolType protocol);
    // Fills the list of baud rates the user may choose; false leaves it untouched.
    virtual bool FillBaudrateList(std::vector<std::string>& list);
    virtual TPresetLineList GetPresetLineList();
    virtual TPresetLineList GetAddLineList();
    virtual bool IntValueIsValid(std::int32_t value, ELineType lineType) = 0;
    virtual bool StringValueIsValid(const std::string& value, ELineType lineType) = 0;
    virtual bool AddPresetLine(std::uint32_t presetID, EProtocolType protocol, bool allowReadEvent);
    virtual bool AddComLine(std::uint32_t portNumber, EProtocolType protocol,
                            std::int32_t portBaudRate, bool allowReadEvent);
    virtual bool AddEthernetLine(const std::string& host, std::int32_t port, EProtocolType protocol,
                                 bool allowReadEvent);
    // Queues a command for the device with that handle; the answer goes to the callback
    // with the returned command number. Negative: not queued.
    virtual std::int32_t AddAsyncCommand(std::int32_t DeviceID, const TStringBytes& command,
                                         TOnDeviceAnswer callback) = 0;
    virtual void RemoveLine(std::uint32_t portNumber) = 0;
    virtual bool GetLineInfo(std::uint32_t lineID, TLineInfo& info) = 0;
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual EConnectState getConnectState();
    virtual EAdapterType adpterType() = 0;
    virtual bool saveParamToJson(TJson& obj) = 0;
    virtual bool loadParamFromJson(const TJson& obj) = 0;
    virtual bool saveLineToJson(TJson& lines) = 0;
    virtual bool loadLineFromJson(const TJson& lines) = 0;

    // "host:port": exactly one colon and a port that reads as a number >= 0; then the
    // virtual AddEthernetLine decides. Anything else is false without calling it.
    bool AddEthernetLine(const std::string& URI, EProtocolType protocol, bool allowReadEvent);

    // The adapter object of the saved configuration, or nothing when the data source
    // cannot describe itself.
    static std::optional<TJson> MakeJson(ITreeDevice& adapter);

    std::int32_t AdapterID() const { return FAdapterID; }

    const TOnAddNewElement& OnFindNewDevice() const { return FOnFindNewDevice; }
    void SetOnFindNewDevice(TOnAddNewElement value) { FOnFindNewDevice = std::move(value); }
    const TOnAddNewElement& OnLostDevice() const { return FOnLostDevice; }
    void SetOnLostDevice(TOnAddNewElement value) { FOnLostDevice = std::move(value); }
    const TOnDeviceEvent& OnNewEvent() const { return FOnNewEvent; }
    void SetOnNewEvent(TOnDeviceEvent value) { FOnNewEvent = std::move(value); }
    const TOnLineUpdateEvent& OnAddLine() const { return FOnAddLine; }
    void SetOnAddLine(TOnLineUpdateEvent value) { FOnAddLine = std::move(value); }
    const TOnLineUpdateEvent& OnModifyLine() const { return FOnModifyLine; }
    void SetOnModifyLine(TOnLineUpdateEvent value) { FOnModifyLine = std::move(value); }
    const TOnLineUpdateEvent& OnRemoveLine() const { return FOnRemoveLine; }
    void SetOnRemoveLine(TOnLineUpdateEvent value) { FOnRemoveLine = std::move(value); }
    const TOnFastSearchEvent& OnFastSearchEvent() const { return FOnFastSearchEvent; }
    void SetOnFastSearchEvent(TOnFastSearchEvent value) { FOnFastSearchEvent = std::move(value); }
    const TOnAdapterErrorEvent& OnAdapterError() const { return FOnAdapterError; }
    void SetOnAdapterError(TOnAdapterErrorEvent value) { FOnAdapterError = std::move(value); }

    // Event raisers for the concrete data sources and their lines; each does nothing when
    // its event is not set.
    void DoAddLine(std::int32_t lineID, const std::string& path);
    void DoRemoveLine(std::int32_t lineID, const std::string& path);
    void DoFindNewDevice(std::int32_t deviceID, std::int32_t deviceType,
                         const std::string& deviceVersion, const std::string& path);
    void DoLostDevice(std::int32_t deviceID, std::int32_t deviceType,
                      const std::string& deviceVersion, const std::string& path);
    void DoNewEvent(const std::string& path, TDateTime datetime, const std::string& description,
                    const TStringBytes& RAWData);
    void DoFastSearchEvent(std::int32_t lineID, std::uint8_t CurrAddr, const std::string& path);
    void DoAdapterError(std::int32_t errID, const std::string& text);

protected:
    std::int32_t FAdapterID = 0;
    TOnAddNewElement FOnFindNewDevice;
    TOnAddNewElement FOnLostDevice;
    TOnDeviceEvent FOnNewEvent;
    TOnLineUpdateEvent FOnAddLine;
    TOnLineUpdateEvent FOnModifyLine;
    TOnLineUpdateEvent FOnRemoveLine;
    TOnFastSearchEvent FOnFastSearchEvent;
    TOnAdapterErrorEvent FOnAdapterError;
};
